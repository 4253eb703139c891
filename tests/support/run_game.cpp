/*
 * Starts the game as a child process wired to three pipes, and turns what it prints into data a
 * test can check. runScript puts the headless driver arguments in front of the caller's and hands
 * the script to runGame, which spawns the binary, pumps all three pipes from one poll loop and
 * then reaps the child. The GameRun it returns holds raw text; lines() parses that text afresh on
 * every call. TempDir supplies a data folder that lives as long as the object.
 */
#include "support/run_game.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>

extern char** environ;

namespace spa::test {

std::vector<nlohmann::json> GameRun::lines() const {
    std::vector<nlohmann::json> parsed;
    std::size_t start = 0;
    while (start < out.size()) {
        auto end = out.find('\n', start);
        // The last line may lack a newline. For "a\n\nb" the passes cover "a", an empty line that
        // is skipped, then "b" up to size 4, and start becomes 5, which ends the loop.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        if (!line.empty()) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            parsed.push_back(j.is_discarded() ? nlohmann::json(line) : j);
        }
        start = end + 1;
    }
    return parsed;
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The pid separates test processes running at once, the counter separates objects within one
    // process, and the random number avoids a folder left behind under a reused pid.
    path_ = std::filesystem::temp_directory_path() /
            ("spa-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

GameRun runGame(const std::vector<std::string>& args, const std::string& input) {
    GameRun run;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) return run;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    // These run in the child after the dup2 steps. A copy of inPipe[1] left open there would keep
    // the child from ever seeing end of input.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&fa, fd);
    std::vector<std::string> argv{SPA_GAME_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers refer into argv's strings, so argv must stay unchanged until the spawn returns.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, SPA_GAME_EXE, &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held outPipe[1] or errPipe[1], its reads would never reach end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        run.err = std::string("spawn failed: ") + std::strerror(rc);
        return run;
    }
    // Feed the input and drain both outputs together so neither side blocks.
    std::size_t written = 0;
    // A blocking write of a long script could stall here while the child waits for its output to
    // be drained.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    bool inOpen = true, outOpen = true, errOpen = true;
    if (input.empty()) {
        close(inPipe[1]);
        inOpen = false;
    }
    char buf[65536];
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
        if (inOpen) fds[n++] = {inPipe[1], POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), 120000) <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inPipe[1]) {
                const ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size()) {
                    close(inPipe[1]);
                    inOpen = false;
                }
                continue;
            }
            const ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r <= 0) {
                close(fds[i].fd);
                (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
            } else {
                (fds[i].fd == outPipe[0] ? run.out : run.err).append(buf, static_cast<std::size_t>(r));
            }
        }
    }
    if (inOpen) close(inPipe[1]);
    if (outOpen) close(outPipe[0]);
    if (errOpen) close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 11 is reported as 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

GameRun runScript(const std::string& script, const std::filesystem::path& dataDir, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--headless", "--data-dir", dataDir.string(), "--content", SPA_SOURCE_CONTENT,
                                  "--script", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runGame(args, script);
}

}  // namespace spa::test
