/*
 * Passes text messages between processes as files: Send writes a file into a folder, and one
 * background thread, woken by inotify, takes the files and calls the handlers. Listen starts that
 * thread with the first box and Unlisten ends it with the last. All shared state sits in one Post
 * under its mutex, which is not held while a handler runs, so handlers may call Listen and
 * Unlisten. Names starting with a dot mark files in transit and are not treated as messages.
 */
#include "Mailbox.h"

#include "State.h"

#include "platform/base/DeviceFs.h"

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace simmail {
namespace {

// Empty only when the device path has no host path. A failed creation is not reported here; it
// shows when Send cannot open its file or Listen cannot add its watch.
std::optional<fs::path> HostFolder(const std::wstring& folder, bool create)
{
    simstate::EnsureRoot();
    const auto host = ResolveHostPath(std::wstring(simstate::kFolder) + L"\\" + folder);
    if (!host)
        return std::nullopt;
    std::error_code ec;
    if (create)
        fs::create_directories(*host, ec);
    return fs::path(*host);
}

struct Box {
    fs::path folder;
    // inotify gives the same descriptor for the same folder, so two boxes on one folder share this
    // value.
    int wd = -1;
    std::function<void(const std::string&)> handler;
};

// A joinable 'thread' means that the loop is running and both descriptors are open. When the loop
// is ended, the thread and its descriptors are moved out together and the fields reset, so the
// next Listen can start afresh.
struct Post {
    std::mutex mutex;
    std::condition_variable idle;
    std::thread thread;
    std::thread::id threadId;
    int inotifyFd = -1;
    int stopFd = -1;
    std::map<uint64_t, Box> boxes;
    uint64_t next = 1;
    uint64_t running = 0;  // box whose handler runs now
    struct Ended {
        std::thread thread;
        int inotifyFd, stopFd;
    };
    std::vector<Ended> retired;  // ended from their own handler, not yet joined
};

// Joins ended threads (the caller's own is let go) and closes their descriptors.
void JoinRetired(std::vector<Post::Ended> ended)
{
    for (auto& e : ended) {
        // A thread cannot join itself, which would happen when a handler calls StopAll.
        if (e.thread.get_id() == std::this_thread::get_id())
            e.thread.detach();
        else
            e.thread.join();
        close(e.inotifyFd);
        close(e.stopFd);
    }
}
Post& P()
{
    static auto* p = new Post;  // outlives exit; StopAll ends the thread
    return *p;
}

// Names sort in sending order: the machine's monotonic time (one clock for every
// process, never stepped back), then process and a counter.
std::string NewName()
{
    static std::atomic<uint32_t> counter{0};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count();
    char name[80];
    // Zero padding makes text order equal number order: without it "10" would sort before "9". The
    // counter separates two messages of one process stamped with the same nanosecond.
    std::snprintf(name, sizeof name, "%020lld-%08d-%010u", static_cast<long long>(ns), static_cast<int>(getpid()),
                  counter.fetch_add(1));
    return name;
}

// Takes one message file; nullopt when another listener took it first.
std::optional<std::string> Take(const fs::path& file)
{
    const fs::path taken = file.parent_path() / ("." + file.filename().string() + ".taken");
    // The rename is atomic, so of several listeners racing for one file a single one succeeds and
    // the rest get an error. The leading dot then hides the file from Waiting while it is read.
    if (rename(file.c_str(), taken.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(taken, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    unlink(taken.c_str());
    return text.str();
}

std::vector<fs::path> Waiting(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list through 'ec'. The dot test skips the
    // ".new" files of Send and the ".taken" files of Take.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string()[0] != '.')
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The descriptors come as arguments because the fields in Post are reset, or belong to a newer
// thread, once this one has been told to end.
void Loop(Post* p, int inotifyFd, int stopFd)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop event is not read, so it stays signalled and the check after a handler sees it
        // too.
        if (fds[1].revents)
            return;
        // Reading only clears the notification. Events left over beyond the buffer make poll
        // return again, which costs one more scan.
        if (read(inotifyFd, buffer, sizeof buffer) <= 0)
            continue;
        // Whatever the events said, each box's folder is read in order.
        std::vector<uint64_t> ids;
        {
            std::lock_guard lock(p->mutex);
            for (const auto& [id, box] : p->boxes)
                ids.push_back(id);
        }
        for (uint64_t id : ids) {
            fs::path folder;
            {
                std::lock_guard lock(p->mutex);
                auto it = p->boxes.find(id);
                if (it == p->boxes.end())
                    continue;
                folder = it->second.folder;
            }
            for (const fs::path& file : Waiting(folder)) {
                std::function<void(const std::string&)> handler;
                {
                    std::lock_guard lock(p->mutex);
                    // The box is looked up again for each message, as an earlier handler may have
                    // removed it. Setting 'running' under the same lock means that Unlisten either
                    // erases the box before this point or sees its id and waits. The handler is
                    // copied so that it outlives its box.
                    auto it = p->boxes.find(id);
                    if (it == p->boxes.end())
                        break;
                    handler = it->second.handler;
                    p->running = id;
                }
                if (auto text = Take(file))
                    handler(*text);
                {
                    std::lock_guard lock(p->mutex);
                    p->running = 0;
                    p->idle.notify_all();
                }
                pollfd stop{stopFd, POLLIN, 0};
                if (poll(&stop, 1, 0) > 0)
                    return;  // ended from the handler: a fresh thread may serve the boxes now
            }
        }
    }
}

}  // namespace

bool Send(const std::wstring& folder, const std::string& text)
{
    const auto host = HostFolder(folder, true);
    if (!host)
        return false;
    const std::string name = NewName();
    const fs::path temp = *host / ("." + name + ".new");
    {
        // The inner block closes the stream, and so flushes it, before the rename makes the
        // message visible.
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out.good())
            return false;
    }
    return rename(temp.c_str(), (*host / name).c_str()) == 0;
}

uint64_t Listen(const std::wstring& folder, std::function<void(const std::string&)> handler)
{
    const auto host = HostFolder(folder, true);
    if (!host)
        return 0;
    Post& p = P();
    std::lock_guard lock(p.mutex);
    // Also true after the last box was removed, since the old thread was moved out; a new one then
    // starts with its own descriptors.
    if (!p.thread.joinable()) {
        p.inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        p.stopFd = eventfd(0, EFD_CLOEXEC);
        if (p.inotifyFd < 0 || p.stopFd < 0) {
            if (p.inotifyFd >= 0)
                close(p.inotifyFd);
            if (p.stopFd >= 0)
                close(p.stopFd);
            p.inotifyFd = p.stopFd = -1;
            return 0;
        }
        p.thread = std::thread(Loop, &p, p.inotifyFd, p.stopFd);
        p.threadId = p.thread.get_id();
    }
    // The watch is set before the waiting files are dropped, so a message arriving after that
    // sweep still raises an event. IN_MOVED_TO is what the rename in Send causes.
    const int wd = inotify_add_watch(p.inotifyFd, host->c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    if (wd < 0)
        return 0;
    for (const fs::path& file : Waiting(*host))
        Take(file);  // sent before anyone listened
    // Ids start at 1, which leaves 0 free for failure here and for "no handler running" in Post.
    const uint64_t id = p.next++;
    p.boxes[id] = Box{*host, wd, std::move(handler)};
    return id;
}

void Unlisten(uint64_t id)
{
    Post& p = P();
    std::thread ending;
    int inotifyFd = -1, stopFd = -1;
    {
        std::unique_lock lock(p.mutex);
        auto it = p.boxes.find(id);
        if (it == p.boxes.end())
            return;
        const int wd = it->second.wd;
        p.boxes.erase(it);
        bool shared = false;
        // The watch may go only when no other box uses it, or that box would stop hearing its
        // folder.
        for (const auto& [other, box] : p.boxes)
            shared = shared || box.wd == wd;
        if (!shared && p.inotifyFd >= 0)
            inotify_rm_watch(p.inotifyFd, wd);
        const bool onThread = std::this_thread::get_id() == p.threadId;
        // Waiting releases the mutex, which the loop needs to reset 'running'. On the loop's own
        // thread this would wait for itself forever.
        if (!onThread)
            p.idle.wait(lock, [&] { return p.running != id; });
        // The last box gone, the thread ends; from its own handler it is only
        // asked to, and StopAll joins it.
        if (!p.boxes.empty() || !p.thread.joinable())
            return;
        const uint64_t one = 1;
        if (write(p.stopFd, &one, sizeof one) < 0) {
            // An eventfd write only fails on overflow, which one write cannot reach.
        }
        if (onThread) {
            p.retired.push_back({std::move(p.thread), p.inotifyFd, p.stopFd});
        } else {
            ending = std::move(p.thread);
            inotifyFd = p.inotifyFd;
            stopFd = p.stopFd;
        }
        p.inotifyFd = p.stopFd = -1;
        p.threadId = {};
    }
    // Joined after the lock is released, because the loop may need the mutex to finish. The
    // descriptors are closed only once nothing polls them.
    if (ending.joinable()) {
        ending.join();
        close(inotifyFd);
        close(stopFd);
    }
}

std::vector<std::wstring> Subfolders(const std::wstring& folder)
{
    std::vector<std::wstring> out;
    const auto host = HostFolder(folder, false);
    if (!host)
        return out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(*host, ec))
        if (e.is_directory(ec))
            out.push_back(folder + L"\\" + e.path().filename().wstring());
    std::sort(out.begin(), out.end());
    return out;
}

bool RemoveFolder(const std::wstring& folder)
{
    const auto host = HostFolder(folder, false);
    std::error_code ec;
    // A folder that does not exist counts as removed: remove_all then returns 0, and only an error
    // gives -1.
    return host && fs::remove_all(*host, ec) != static_cast<std::uintmax_t>(-1);
}

// Clearing the boxes makes the loop stop before its next message. The threads are joined outside
// the lock, including those that Unlisten retired from a handler. A later Listen can start a new
// thread.
void StopAll()
{
    Post& p = P();
    std::vector<Post::Ended> ended;
    {
        std::lock_guard lock(p.mutex);
        if (p.thread.joinable()) {
            const uint64_t one = 1;
            if (write(p.stopFd, &one, sizeof one) < 0) {
                // An eventfd write only fails on overflow, which one write cannot reach.
            }
            ended.push_back({std::move(p.thread), p.inotifyFd, p.stopFd});
            p.inotifyFd = p.stopFd = -1;
            p.threadId = {};
        }
        ended.insert(ended.end(), std::make_move_iterator(p.retired.begin()), std::make_move_iterator(p.retired.end()));
        p.retired.clear();
        p.boxes.clear();
    }
    JoinRetired(std::move(ended));
}

}  // namespace simmail
