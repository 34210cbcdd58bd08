// One writer per project: an advisory lock on a file in the project folder,
// held while the project is open. Any path to the folder (another device
// root, one nested in this one) meets the same lock.
#pragma once
#include <sys/types.h>

#include <string>

class ProjectLock {
public:
    enum class Outcome { kTaken, kHeldElsewhere, kUnavailable };

    ProjectLock() = default;
    ~ProjectLock() { Release(); }
    ProjectLock(ProjectLock&& other) noexcept { *this = std::move(other); }
    ProjectLock& operator=(ProjectLock&& other) noexcept;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Locks the project in the device folder. `held` is the lock this program
    // holds now: reopening that same project keeps it. kUnavailable: the lock
    // file cannot be made (a read-only card), and the project opens unlocked.
    Outcome Take(const std::wstring& deviceFolder, const ProjectLock& held);
    bool Holds() const { return fd_ >= 0; }
    bool SameProjectAs(const ProjectLock& other) const;
    // Becomes the held lock once the project is open.
    void InstallAs(ProjectLock& held);
    void Release();

private:
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool reused_ = false;  // the held lock covers this project already
};
