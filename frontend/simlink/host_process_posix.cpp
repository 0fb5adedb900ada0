// SPDX-License-Identifier: MIT
// The host process on POSIX: posix_spawn with two pipes, poll for the deadlines.
#include "frontend/simlink/host_output.h"
#include "frontend/simlink/host_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {
struct Relay;
}

class HostProcess::Impl {
  public:
    pid_t pid = -1;
    std::shared_ptr<Relay> relay;
    int toHost = -1;
    int fromHost = -1;
    bool timedOut = false;

    void closePipes() {
        if (toHost >= 0)
            ::close(toHost);
        if (fromHost >= 0)
            ::close(fromHost);
        toHost = fromHost = -1;
    }

    // Waits for fd to be ready until the deadline; false on timeout (timedOut set).
    bool wait(int fd, short events, Deadline deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                return false;
            }
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
    }
};

namespace {

// This process's environment with the settings replaced or added.
std::vector<std::string> environmentWith(const std::vector<std::string> &settings) {
    std::vector<std::string> result;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string &setting : settings)
            replaced = replaced || setting.compare(0, name.size(), name) == 0;
        if (!replaced)
            result.push_back(text);
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

std::vector<char *> pointersTo(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// What the host writes for a person (the library's own printing, Wine's complaints among it)
// goes on to our standard error and to the user's copy, and the last of it is kept for the
// message when the host ends.
// Our standard error may be a pipe that nobody reads: then the text is dropped rather than
// left to fill the host's pipe, which would stop the library in its next write.
struct Relay {
    std::mutex mutex;
    int fd = -1;
    HostOutputTail tail;

    // Takes in what is there now without waiting; false once the host's end is closed.
    bool takeLocked() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return true;
            if (n <= 0)
                return false;
            pollfd out{STDERR_FILENO, POLLOUT, 0};
            if (::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) &&
                ::write(STDERR_FILENO, buffer, static_cast<std::size_t>(n)) < 0) {
                // Nowhere to put it: the text is dropped, as it would be with no standard error.
            }
            tail.take(buffer, static_cast<std::size_t>(n));
        }
    }

    void run() {
        for (;;) {
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, -1) < 0 && errno != EINTR)
                break;
            std::lock_guard lock(mutex);
            if (!takeLocked())
                break;
        }
        std::lock_guard lock(mutex);
        ::close(fd);
        fd = -1;
    }

    std::string lastWords() {
        std::lock_guard lock(mutex);
        if (fd >= 0)
            takeLocked();
        return tail.text();
    }
};

} // namespace

bool runToEnd(const std::vector<std::string> &argv, const std::vector<std::string> &environment) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentWith(environment);
    // It may leave a daemon behind (Wine's server does): none of our streams go with it, or
    // whoever reads them would wait for the daemon's end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    pid_t pid = -1;
    const int error = args.empty() ? ENOENT
                                   : posix_spawn(&pid, args[0].c_str(), &actions, nullptr,
                                                 pointersTo(args).data(), pointersTo(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HostProcess::HostProcess() : impl_(std::make_unique<Impl>()) {}

HostProcess::~HostProcess() {
    stop();
}

bool HostProcess::start(const std::vector<std::string> &argv,
                        const std::vector<std::string> &environment, std::string &why) {
    stop();
    impl_->timedOut = false;
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The host's messages for a person are relayed to our standard error rather than handed
    // it: the services Wine starts for the host inherit the host's, and outlive it by a
    // minute, and whoever reads our standard error would wait for them.
    int relay[2] = {-1, -1};
    if (::pipe2(relay, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, relay[1], 2);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentWith(environment);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointersTo(args).data(),
                                  pointersTo(env).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (relay[1] >= 0) {
        ::close(relay[1]);
        if (error == 0) {
            ::fcntl(relay[0], F_SETFL, ::fcntl(relay[0], F_GETFL) | O_NONBLOCK);
            impl_->relay = std::make_shared<Relay>();
            impl_->relay->fd = relay[0];
            std::thread([relay = impl_->relay] { relay->run(); }).detach();
        } else {
            ::close(relay[0]);
        }
    }
    if (error != 0) {
        why = std::string(argv[0]) + ": " + std::strerror(error);
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    impl_->pid = pid;
    impl_->toHost = in[1];
    impl_->fromHost = out[0];
    ::fcntl(impl_->toHost, F_SETFL, ::fcntl(impl_->toHost, F_GETFL) | O_NONBLOCK);
    return true;
}

bool HostProcess::write(const void *data, std::size_t size, Deadline deadline) {
    if (impl_->toHost < 0)
        return false;
    // A host that is gone must not take the front end with it through SIGPIPE: the signal is
    // blocked for this thread while writing and a pending one is taken back.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const auto *p = static_cast<const char *>(data);
    bool ok = true;
    while (size > 0) {
        const ssize_t n = ::write(impl_->toHost, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!impl_->wait(impl_->toHost, POLLOUT, deadline)) {
                ok = false;
                break;
            }
        } else {
            ok = false;
            break;
        }
    }
    if (!ok && errno == EPIPE) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

bool HostProcess::read(void *data, std::size_t size, Deadline deadline) {
    auto *p = static_cast<char *>(data);
    while (size > 0) {
        if (impl_->fromHost < 0 || !impl_->wait(impl_->fromHost, POLLIN, deadline))
            return false;
        const ssize_t n = ::read(impl_->fromHost, p, size);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool HostProcess::readable(Deadline deadline) {
    if (impl_->fromHost < 0)
        return true;
    const bool before = impl_->timedOut;
    const bool ready = impl_->wait(impl_->fromHost, POLLIN, deadline);
    impl_->timedOut = before;
    return ready;
}

bool HostProcess::timedOut() const {
    return impl_->timedOut;
}

std::string HostProcess::stop(bool force) {
    if (impl_->pid < 0)
        return {};
    impl_->closePipes();
    if (force)
        ::kill(impl_->pid, SIGKILL);
    int status = 0;
    pid_t done = 0;
    // A host whose pipe closed ends by itself at once; give it a moment before the kill.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while ((done = ::waitpid(impl_->pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::string how;
    if (done == 0 && !force) {
        ::kill(impl_->pid, SIGKILL);
        ::waitpid(impl_->pid, &status, 0);
        how = "did not end and was stopped";
    } else if (done == 0) {
        ::waitpid(impl_->pid, &status, 0);
        how = "was stopped";
    } else if (done < 0) {
        how = "ended";
    } else if (WIFEXITED(status)) {
        how = "exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        how = "was killed by signal " + std::to_string(WTERMSIG(status));
    }
    impl_->pid = -1;
    return how;
}

bool HostProcess::running() const {
    return impl_->pid >= 0;
}

std::string HostProcess::lastWords() const {
    return impl_->relay ? impl_->relay->lastWords() : std::string();
}

long HostProcess::processId() const {
    return impl_->pid;
}

void HostProcess::kill(long processId) {
    if (processId > 0)
        ::kill(static_cast<pid_t>(processId), SIGKILL);
}
