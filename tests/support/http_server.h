/*
 * Starts a Python script as a child process and learns its port from the first line the child
 * prints. The constructor returns only once that line has arrived, so Url can be used straight
 * away. Requests reads the log file named at construction, and the destructor ends the child and
 * waits for it.
 */
#pragma once
// A local HTTP server on loopback for one test (tests/support/http_server.py), serving the files
// of a folder; stopped with the object.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vaultine::testing {

class HttpServer {
  public:
    // `root` holds the files served; the request log is written to `log`.
    HttpServer(const std::string& script, const std::string& root, const std::string& log)
        : log_(log) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe, which is how the port number gets back
        // here.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv needs a writable char*, which a string literal cannot supply.
        std::string python = "python3";
        char* argv[] = {python.data(), const_cast<char*>(script.c_str()),
                        const_cast<char*>(root.c_str()), const_cast<char*>(log.c_str()), nullptr};
        // posix_spawnp returns the error number itself, with 0 for success.
        const int spawned = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            throw std::runtime_error("python3 cannot be started");
        }
        // The write end is closed in this process before reading, so a child that exits without
        // printing ends the loop instead of blocking it.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        // atoi gives 0 for empty or non-numeric text, so such a first line counts as a failed
        // start.
        port_ = std::atoi(line.c_str());
        if (port_ <= 0)
            throw std::runtime_error("the test server did not start");
    }
    ~HttpServer() {
        ::kill(pid_, SIGTERM);
        // Waiting after the signal reaps the child, so it has ended when the destructor returns.
        int status;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would signal and wait for the same process a second time.
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    // The path is appended as it stands, so it needs its own leading slash.
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The request lines so far ("GET /path RANGE").
    std::string Requests() const {
        // The log is read afresh on each call; if it cannot be opened the result is empty.
        std::ifstream in(log_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

  private:
    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace vaultine::testing
