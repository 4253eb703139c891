# Shared by memory-growth and memory-hour (sourced, not run): the game under a driver script
# fed through a pipe, resident memory sampled at points where the game has answered a query
# (so a sample belongs to the step it is labelled with, not to wherever the game had got to),
# and the slope of the samples over the second half of the run.

# game_start GAME WORK: the game reads commands from fd 3 and answers on fd 4; sets game_pid.
game_start() {
  mkfifo "$2/in" "$2/out"
  "$1" --headless --script "$2/in" --data-dir "$2/data" >"$2/out" 2>"$2/err" &
  game_pid=$!
  exec 4<"$2/out" 3>"$2/in"
}

# game_sync: asks the game which scene it is in and waits for the answer (at most 300 s);
# prints the scene. An error line on the way is kept in game_errors. Fails when the game died.
game_errors=0
game_sync() {
  echo "scene" >&3
  local line
  while IFS= read -r -t 300 -u 4 line; do
    case $line in
      '{"scene"'*) line=${line#*:\"}; echo "${line%\"\}}"; return 0 ;;
      *'"error"'*) game_errors=$((game_errors + 1)); echo "$line" >&2 ;;
    esac
  done
  return 1
}

game_rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$game_pid/status" 2>/dev/null; }

# game_stop: quits the game and waits for it; returns its exit code.
game_stop() {
  echo "quit" >&3
  exec 3>&-
  cat <&4 >/dev/null
  exec 4<&-
  wait "$game_pid"
}

# rss_slope NAME UNIT LIMIT FILE: FILE holds "x rss_kib" lines; prints the first, last and peak
# RSS and the slope over the second half in KiB per UNIT; fails when the slope is above LIMIT
# (a negative LIMIT reports only). Now and then one sample sits 5-15 MB off the others (a
# scene's textures freed a frame later, an allocator arena not yet given back) and the next is
# back: each sample is first replaced by the median of it and its two neighbours, and the slope
# is the median of the slopes between every two of those (Theil-Sen), which a lone sample off
# the line cannot swing, while growth moves every pair.
rss_slope() {
  local n slope
  n=$(wc -l <"$4")
  ((n >= 4)) || { echo "$1: too few samples"; return 1; }
  # The filtered samples' pairwise slopes over the second half, sorted, then their median.
  slope=$(awk '
    function med3(a, b, c) { return a > b ? (b > c ? b : (a > c ? c : a)) : (a > c ? a : (b > c ? c : b)) }
    { x[NR] = $1; y[NR] = $2 }
    END {
      for (i = 1; i <= NR; i++) f[i] = (i == 1 || i == NR) ? y[i] : med3(y[i - 1], y[i], y[i + 1])
      for (i = int(NR / 2); i <= NR; i++)
        for (j = i + 1; j <= NR; j++)
          if (x[j] != x[i]) printf "%.6f\n", (f[j] - f[i]) / (x[j] - x[i])
    }' "$4" | sort -g | awk '{ s[NR] = $1 } END { print NR % 2 ? s[(NR + 1) / 2] : (s[NR / 2] + s[NR / 2 + 1]) / 2 }')
  awk -v name="$1" -v unit="$2" -v limit="$3" -v slope="$slope" '
    { y[NR] = $2; if ($2 > peak) peak = $2 }
    END {
      printf "RSS %d KiB at the first sample, %d KiB at the last, %d KiB at the peak; slope over the second half %.2f KiB per %s\n", y[1], y[NR], peak, slope, unit
      exit (limit >= 0 && slope + 0 > limit ? 1 : 0)
    }' "$4"
}
