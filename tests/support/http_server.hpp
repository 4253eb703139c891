// A real HTTP server on 127.0.0.1 for tests of the game's web requests (cpp-httplib), on a
// port the system picks, started by the test that needs it and stopped when it goes. Handlers
// that hold a connection open (a trickling answer) watch stopping() so the server stops at
// once. Also a listener that accepts connections into its backlog and never answers.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace spa::test {

class HttpServer {
public:
    HttpServer() {
        port_ = server.bind_to_any_port("127.0.0.1");
        // One request a connection: a kept-alive connection would hold stop() for seconds.
        server.set_keep_alive_max_count(1);
        // Enough threads that slow answers (a trickle, a flood) never queue the quick ones,
        // on a two-core machine too (the library's default pool follows the core count).
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        // A thread writing to a client that has gone (a flood the client cut off) or waiting
        // for one that sends nothing is freed within a second.
        server.set_read_timeout(1, 0);
        server.set_write_timeout(1, 0);
        server.set_keep_alive_timeout(1);
        server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
        });
    }
    ~HttpServer() { stop(); }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes are added on `server` before start().
    void start() {
        thread_ = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }
    bool stopping() const { return stopping_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Answers logged so far for a path (counted when the answer is written).
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    // Sleeps up to `ms` milliseconds, less when the server is stopping; false when it is.
    bool nap(int ms) const {
        for (int t = 0; t < ms && !stopping_; t += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !stopping_;
    }

    httplib::Server server;

private:
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};

// Accepts TCP connections (the kernel does, into the backlog) and never reads or answers.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace spa::test
