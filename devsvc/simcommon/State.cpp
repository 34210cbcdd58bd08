/*
 * Keeps the simulated device's state as text files, one per group, with a name=value line for each
 * entry. Load and Save move a whole group between file and map, and every change is a load, an
 * edit and a save under StateMutex. Each access first makes sure that the chosen device root is
 * applied. The rest are helpers for the simulated drivers: list splitting, an inotify loop that
 * can be stopped, and interned texts for callers that need a lasting pointer.
 */
#include "State.h"

#include "OvtSdkSimulator.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace simstate {

namespace {
struct Root {
    std::mutex mutex;
    std::string chosen;  // explicit choice; empty: the default
    // The root last put into force. It differs from the chosen one only until the next EnsureRoot.
    std::string applied;
};
Root& TheRoot()
{
    static auto* r = new Root;  // outlives exit
    return *r;
}
}  // namespace

void EnsureRoot()
{
    Root& r = TheRoot();
    std::lock_guard lock(r.mutex);
    if (!r.chosen.empty() && r.applied != r.chosen) {
        SetDeviceRoot(r.chosen);
        r.applied = r.chosen;
    }
}

// Guards the group files within this program. Load and Save do not take it themselves: a caller
// that changes a group holds it around both. It is not recursive, so LoadGroup, GetValue and
// SetValue must not be called with it held.
std::mutex& StateMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

Values Load(const std::string& group)
{
    EnsureRoot();
    Values v;
    std::string text;
    // A group that cannot be read, such as one not yet written, is empty, so its readers fall back
    // to their defaults.
    if (!ReadWholeFile(std::wstring(kFolder) + L"\\" + Utf8ToWide(group) + L".txt", text, 1 << 20))
        return v;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Split at the first '=', so a value may contain more of them but a name cannot: "a=b=c"
        // gives "a" the value "b=c". If a name appears twice, the later line wins.
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        v[line.substr(0, eq)] = Utf8ToWide(line.substr(eq + 1));
    }
    return v;
}

bool Save(const std::string& group, const Values& values)
{
    EnsureRoot();
    // The parent folder comes first, since the second one cannot be made without it.
    for (const wchar_t* folder : {L"\\Windows", kFolder})
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(folder);
    // The file is rewritten from the map alone. Entries missing from the map are gone afterwards,
    // and so are the comment lines, which Load skips.
    std::string out;
    for (const auto& [name, value] : values)
        out += name + "=" + WideToUtf8(value) + "\n";
    return SafeWriteFile(std::wstring(kFolder) + L"\\" + Utf8ToWide(group) + L".txt", out).ok;
}

Values LoadGroup(const std::string& group)
{
    std::lock_guard lock(StateMutex());
    return Load(group);
}

std::wstring Get(const Values& v, const std::string& name, const std::wstring& fallback)
{
    auto it = v.find(name);
    return it == v.end() ? fallback : it->second;
}

long long GetInt(const Values& v, const std::string& name, long long fallback)
{
    auto it = v.find(name);
    if (it == v.end())
        return fallback;
    // A value that is no number gives the fallback, just as a missing one does.
    const auto out = ParseInt64(it->second);
    return out ? *out : fallback;
}

std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(separator, start);
        if (end == std::wstring::npos)
            end = text.size();
        // Empty pieces are dropped: "a,,b" split at ',' gives "a" and "b".
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Blocks the calling thread until stopFd has something to report or poll fails. The callback runs
// on this same thread, so a slow one holds up both further events and the stop.
void RunInotifyLoop(int inotifyFd, int stopFd, const std::function<void(const char* name, uint32_t mask)>& onEvent)
{
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the events, so a stop wins over changes still waiting to be read.
        if (fds[1].revents)
            return;
        const ssize_t n = read(inotifyFd, buffer, sizeof buffer);
        // One read can bring several events. A failed read gives -1, so the loop is skipped and
        // poll is asked again.
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
            // Events vary in size: the name follows the fixed part and len is its padded length.
            // An event without a name has len 0 and is not passed on.
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->len > 0)
                onEvent(ev->name, ev->mask);
        }
    }
}

}  // namespace simstate

namespace OvtSim {

void SetDeviceRoot(const std::string& hostPath)
{
    auto& r = simstate::TheRoot();
    {
        std::lock_guard lock(r.mutex);
        r.chosen = hostPath;
    }
    // Called after the block above has let go of the mutex, because EnsureRoot takes it again.
    simstate::EnsureRoot();
}

std::string DeviceRoot()
{
    simstate::EnsureRoot();
    return ::DeviceRoot();
}

std::optional<std::wstring> GetValue(const std::string& group, const std::string& name)
{
    std::lock_guard lock(simstate::StateMutex());
    const auto v = simstate::Load(group);
    auto it = v.find(name);
    // No value at all is kept apart from a stored empty text, which comes back as an empty string.
    if (it == v.end())
        return std::nullopt;
    return it->second;
}

bool SetValue(const std::string& group, const std::string& name, const std::wstring& value)
{
    // A group is one file of the device's state, named by letters: never a path.
    const bool plainGroup = !group.empty() && std::all_of(group.begin(), group.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    // A '=' in the name or a line break in either part would be read back as a different entry, or
    // as two.
    if (!plainGroup || name.empty() || name.find_first_of("=\n\r") != std::string::npos || value.find_first_of(L"\n\r") != std::wstring::npos)
        return false;
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(group);
    v[name] = value;
    return simstate::Save(group, v);
}

std::vector<std::pair<std::string, std::wstring>> Values(const std::string& group)
{
    std::lock_guard lock(simstate::StateMutex());
    const auto v = simstate::Load(group);
    return {v.begin(), v.end()};
}

}  // namespace OvtSim

namespace simstate {

namespace {
template <class Text>
const typename Text::value_type* InternIn(const Text& text)
{
    // Mutex and set exist once per text type and are never deleted. Nothing is erased, and a set
    // does not move its elements, so each returned pointer stays valid until the program ends.
    // Equal texts share one pointer.
    static auto* mutex = new std::mutex;
    static auto* texts = new std::set<Text>;
    std::lock_guard lock(*mutex);
    return texts->insert(text).first->c_str();
}
}  // namespace

const char* Intern(const std::string& text) { return InternIn(text); }
const wchar_t* Intern(const std::wstring& text) { return InternIn(text); }

}  // namespace simstate

extern "C" const char* ovtsim_DeviceRoot() { return simstate::Intern(OvtSim::DeviceRoot()); }
