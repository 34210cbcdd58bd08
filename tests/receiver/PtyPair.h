// A pty for serial port tests: the test holds the master side, the port under
// test opens the other end by path.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

class PtyPair {
public:
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0)
            return;
        path_ = name;
        termios t{};
        const int slave = ::open(name, O_RDWR | O_NOCTTY);
        if (slave >= 0 && tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        if (slave >= 0) ::close(slave);
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    bool Send(const std::vector<uint8_t>& bytes) const
    {
        return master_ >= 0 && ::write(master_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // Hangs the line up as a pulled USB adapter does: TIOCVHANGUP where allowed
    // (it needs privileges), else by closing the master, which hangs up the
    // other end the same way. True when the pty itself lives on.
    bool HangUp()
    {
        const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const bool done = fd >= 0 && ioctl(fd, TIOCVHANGUP) == 0;
        if (fd >= 0) ::close(fd);
        if (!done) CloseMaster();
        return done;
    }
    void CloseMaster()
    {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string path_;
};
