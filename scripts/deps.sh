# Installs the Debian 12 packages the game needs, only those that are missing.
# Sourced by scripts/play and scripts/test.
SPA_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core fonts-sil-andika
  librsvg2-dev libbox2d-dev libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev
  libspdlog-dev libcli11-dev googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth
)

spa_install_deps() {
  local missing=()
  for p in "${SPA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "Need root (or sudo) to install: ${missing[*]}" >&2; return 1; fi
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
}

spa_jobs() {
  local n
  n=$(nproc 2>/dev/null || echo 2)
  echo "$n"
}
