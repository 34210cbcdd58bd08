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
    int holds = 0;  // Watch calls not yet let go of
};

// A watch thread asked to end, joined once nobody waits for it.
struct Ending {
    std::thread thread;
    int inotifyFd = -1;
    int stopFd = -1;
};

struct Watcher {
    std::mutex mutex;  // the entries and their counts seen, start and stop
    std::map<std::pair<std::string, std::string>, Entry> entries;
    std::thread thread;
    int inotifyFd = -1;
    int stopFd = -1;
    std::vector<Ending> retired;  // asked to end, not yet joined
};
thread_local bool t_onWatchThread = false;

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
    auto it = w.entries.find({group, counter});
    if (it != w.entries.end()) {
        it->second.holds++;
        return true;
    }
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
            t_onWatchThread = true;
            simstate::RunInotifyLoop(inotifyFd, stopFd, [self](const char* name, uint32_t) { Check(self, name); });
        });
    }
    Entry e{group, counter, simstate::GetInt(simstate::LoadGroup(group), counter, 0), std::move(told), 1};
    w.entries.emplace(std::make_pair(group, counter), std::move(e));
    return true;
}

namespace {

// Under the watcher's lock: asks the running watch thread to end and takes it,
// with its descriptors, out of the watcher (a later Watch starts a fresh one).
void TakeThreadLocked(Watcher& w, std::vector<Ending>& out)
{
    if (!w.thread.joinable())
        return;
    const uint64_t one = 1;
    if (write(w.stopFd, &one, sizeof one) < 0) {
        // An eventfd write only fails on overflow, which one write cannot reach.
    }
    out.push_back({std::move(w.thread), w.inotifyFd, w.stopFd});
    w.inotifyFd = w.stopFd = -1;
}

// Outside the lock (the watch thread takes it for every change): joins the ended
// threads and closes their descriptors once they have gone.
void Join(std::vector<Ending>& ending)
{
    for (Ending& e : ending) {
        if (e.thread.get_id() == std::this_thread::get_id()) {
            e.thread.detach();  // the process is ending on the watch thread itself
            continue;
        }
        e.thread.join();
        CloseFds(e.inotifyFd, e.stopFd);
    }
}

}  // namespace

void Unwatch(const std::string& group, const std::string& counter, bool mayJoin)
{
    Watcher& w = TheWatcher();
    std::vector<Ending> ending;
    {
        std::lock_guard lock(w.mutex);
        auto it = w.entries.find({group, counter});
        if (it == w.entries.end() || --it->second.holds > 0)
            return;
        w.entries.erase(it);
        if (w.entries.empty())
            TakeThreadLocked(w, w.retired);
        // The watch thread itself, or one it waits for, cannot join it: it ends
        // once the told in progress returns, and a later caller joins it.
        if (!mayJoin || t_onWatchThread)
            return;
        ending.swap(w.retired);
    }
    Join(ending);
}

void StopAll()
{
    Watcher& w = TheWatcher();
    std::vector<Ending> ending;
    {
        std::lock_guard lock(w.mutex);
        w.entries.clear();
        TakeThreadLocked(w, w.retired);
        ending.swap(w.retired);
    }
    Join(ending);
}

}  // namespace simwatch
