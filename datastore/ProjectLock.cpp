/*
 * Takes a non-blocking advisory lock on a file in the project's real folder, creating it when
 * needed. Take fills a fresh object with the open descriptor and the file's device and inode;
 * InstallAs then moves it into the held lock, or drops it when the held one already covers that
 * project.
 */
#include "datastore/ProjectLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/base/DeviceFs.h"

namespace {
constexpr const char* kLockName = "/.pelagor-project.lock";
}  // namespace

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        dev_ = other.dev_;
        ino_ = other.ino_;
        reused_ = other.reused_;
        // Left set, this would let the source's destructor close the descriptor now owned here and
        // end the lock.
        other.fd_ = -1;
        other.reused_ = false;
    }
    return *this;
}

void ProjectLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor ends the lock
    fd_ = -1;
    reused_ = false;
}

void ProjectLock::InstallAs(ProjectLock& held) {
    if (reused_)
        Release();  // the held lock stays; this descriptor never locked anything
    else
        held = std::move(*this);
}

bool ProjectLock::SameProjectAs(const ProjectLock& other) const {
    // Device and inode identify the file itself, so two paths to one folder compare equal; an
    // object without a descriptor matches nothing.
    return fd_ >= 0 && other.fd_ >= 0 && dev_ == other.dev_ && ino_ == other.ino_;
}

ProjectLock::Outcome ProjectLock::Take(const std::wstring& deviceFolder, const ProjectLock& held) {
    Release();
    const auto host = ResolveHostPath(deviceFolder);
    char real[PATH_MAX];
    if (!host || !::realpath(host->c_str(), real)) return Outcome::kUnavailable;
    const int fd = ::open((std::string(real) + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd < 0) return Outcome::kUnavailable;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Outcome::kUnavailable;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    // A second lock of this program on the same file would refuse itself.
    if (SameProjectAs(held)) {
        reused_ = true;
        return Outcome::kTaken;
    }
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for its owner.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Release();
        return errno == EWOULDBLOCK ? Outcome::kHeldElsewhere : Outcome::kUnavailable;
    }
    return Outcome::kTaken;
}
