/*
 * Decides by a non-blocking file lock whether this process is the first on its folder, and carries
 * wake-ups through a named pipe beside the lock file. The first process keeps both open and can
 * start a thread that turns bytes from the pipe into window messages; a later one writes a byte
 * and gives up. Acquire must come before ListenForWakeUps, which starts no thread without the
 * pipe. A second, private pipe tells the thread to end.
 */
#include "shell/app/SingleInstance.h"

#include "platform/core/MessageQueue.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kLockName = "/.pelagor-instance.lock";
constexpr const char* kFifoName = "/.pelagor-instance.wake";
}  // namespace

SingleInstance::~SingleInstance()
{
    // The thread polls fifoFd_, so it must have ended before that descriptor is closed.
    StopListening();
    if (fifoFd_ >= 0)
        ::close(fifoFd_);
    if (lockFd_ >= 0)
        ::close(lockFd_);  // releases the lock
}

SingleInstance::Result SingleInstance::Acquire(const std::string& hostFolder, std::string* error)
{
    const std::string lockPath = hostFolder + kLockName;
    const std::string fifoPath = hostFolder + kFifoName;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = "cannot open " + lockPath + ": " + std::strerror(errno);
        return Result::kError;
    }
    // The kernel drops the lock when its holder ends, even by a crash, so a lock file left on disk
    // does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // Another program holds the root: knock and leave. A knock that finds no
        // reader (the other program is still starting) is simply lost.
        const int w = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) {
            const char knock = 'w';
            [[maybe_unused]] ssize_t n = ::write(w, &knock, 1);
            ::close(w);
        }
        return Result::kOtherRunning;
    }
    lockFd_ = fd;
    struct stat st{};
    // Anything else under this name must go, or mkfifo would fail with EEXIST, which is accepted
    // below as an existing pipe.
    if (::lstat(fifoPath.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode))
        ::unlink(fifoPath.c_str());
    if (::mkfifo(fifoPath.c_str(), 0600) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot make " + fifoPath + ": " + std::strerror(errno);
        return Result::kFirst;  // the lock holds; only the wake-up is missing
    }
    // Read-write, so the channel never reports end of file between knocks.
    fifoFd_ = ::open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return Result::kFirst;
}

void SingleInstance::ListenForWakeUps(HWND hwnd, UINT msg)
{
    StopListening();
    if (fifoFd_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    const int fifo = fifoFd_;
    const int stop = stopPipe_[0];
    listener_ = std::thread([fifo, stop, hwnd, msg] {
        for (;;) {
            pollfd fds[2] = {{fifo, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN) {
                char buf[64];
                bool knocked = false;
                // Reads until the non-blocking pipe is empty, so several knocks waiting together
                // post one message.
                while (::read(fifo, buf, sizeof buf) > 0)
                    knocked = true;
                if (knocked)
                    ::PostMessageW(hwnd, msg, 0, 0);
            }
        }
    });
}

void SingleInstance::StopListening()
{
    if (listener_.joinable()) {
        const char c = 's';
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
        // The byte just written wakes the poll; the pipe's ends are closed only after the join,
        // while nobody polls them.
        listener_.join();
    }
    for (int& p : stopPipe_) {
        if (p >= 0)
            ::close(p);
        p = -1;
    }
}
