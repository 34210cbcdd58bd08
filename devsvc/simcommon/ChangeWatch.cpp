#include "ChangeWatch.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace simwatch {
namespace {

struct Entry {
    std::string group;
    std::string counter;
    long long seen = 0;
    Told told;
};

struct Watcher {
    std::mutex mutex;  // the entries and their counts seen, start and stop
    std::map<std::pair<std::string, std::string>, Entry> entries;
    std::thread thread;
    int inotifyFd = -1;
    int stopFd = -1;
};
Watcher& TheWatcher()
{
    static auto* w = new Watcher;  // outlives exit; StopAll ends the thread
    return *w;
}

void CloseFds(int& inotifyFd, int& stopFd)
{
    if (inotifyFd >= 0)
        close(inotifyFd);
    if (stopFd >= 0)
        close(stopFd);
    inotifyFd = stopFd = -1;
}

// On the watch thread, for the file of a group that changed.
void Check(Watcher* w, const std::string& file)
{
    struct Due {
        Told told;
        simstate::Values values;
        long long seen, count;
    };
    std::vector<Due> due;
    {
        std::lock_guard lock(w->mutex);
        for (auto& [key, e] : w->entries) {
            if (e.group + ".txt" != file)
                continue;
            simstate::Values v = simstate::LoadGroup(e.group);
            const long long count = simstate::GetInt(v, e.counter, 0);
            if (count == e.seen)
                continue;
            due.push_back({e.told, std::move(v), e.seen, count});
            e.seen = count;
        }
    }
    // Outside the lock: a listener told here may well make a change of its own.
    for (const Due& d : due)
        d.told(d.values, d.seen, d.count);
}

}  // namespace

Outcome Change(const std::string& group, const std::string& counter,
               const std::function<bool(simstate::Values& values, long long count)>& edit)
{
    Watcher& w = TheWatcher();
    std::lock_guard watch(w.mutex);
    std::lock_guard state(simstate::StateMutex());
    simstate::Values v = simstate::Load(group);
    const long long count = simstate::GetInt(v, counter, 0) + 1;
    if (!edit(v, count))
        return Outcome::Declined;
    v[counter] = std::to_wstring(count);
    if (!simstate::Save(group, v))
        return Outcome::NotSaved;
    auto it = w.entries.find({group, counter});
    if (it != w.entries.end())
        it->second.seen = count;
    return Outcome::Changed;
}

bool Watch(const std::string& group, const std::string& counter, Told told)
{
    Watcher& w = TheWatcher();
    std::lock_guard lock(w.mutex);
    if (w.entries.count({group, counter}))
        return true;
    if (!w.thread.joinable()) {
        simstate::EnsureRoot();
        for (const wchar_t* folder : {L"\\Windows", simstate::kFolder})
            if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
                CreateDirectoryW(folder);
        const auto folder = ResolveHostPath(simstate::kFolder);
        w.inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        w.stopFd = eventfd(0, EFD_CLOEXEC);
        if (!folder || w.inotifyFd < 0 || w.stopFd < 0 ||
            inotify_add_watch(w.inotifyFd, folder->c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            CloseFds(w.inotifyFd, w.stopFd);
            return false;
        }
        Watcher* self = &w;
        w.thread = std::thread([self, inotifyFd = w.inotifyFd, stopFd = w.stopFd] {
            simstate::RunInotifyLoop(inotifyFd, stopFd, [self](const char* name, uint32_t) { Check(self, name); });
        });
    }
    Entry e{group, counter, simstate::GetInt(simstate::LoadGroup(group), counter, 0), std::move(told)};
    w.entries.emplace(std::make_pair(group, counter), std::move(e));
    return true;
}

// Ends the watch thread when none is left to tell (or when all must go).
static void Stop(Watcher& w, const std::function<bool()>& when)
{
    std::thread ending;
    int inotifyFd = -1, stopFd = -1;  // the ending thread's, closed once it has gone
    {
        std::lock_guard lock(w.mutex);
        if (!when() || !w.thread.joinable())
            return;
        const uint64_t one = 1;
        if (write(w.stopFd, &one, sizeof one) < 0) {
            // An eventfd write only fails on overflow, which one write cannot reach.
        }
        ending = std::move(w.thread);
        std::swap(inotifyFd, w.inotifyFd);
        std::swap(stopFd, w.stopFd);
    }
    ending.join();  // outside the lock: the watch thread takes it for every change
    CloseFds(inotifyFd, stopFd);
}

void Unwatch(const std::string& group, const std::string& counter)
{
    Watcher& w = TheWatcher();
    Stop(w, [&] {
        w.entries.erase({group, counter});
        return w.entries.empty();
    });
}

void StopAll()
{
    Watcher& w = TheWatcher();
    Stop(w, [&] {
        w.entries.clear();
        return true;
    });
}

}  // namespace simwatch
