/*
 * Checks a sound file's header, records the call and hands the file to a replaceable player.
 * sndPlaySoundW tests the file first, then under one mutex appends the record and copies the
 * current player, and runs that copy after the lock is gone. The mutex guards both the record list
 * and the player slot, so code that touches either must hold it.
 */
#include "platform/ui/Sound.h"

#include "platform/base/DeviceFs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

std::mutex g_mutex;
std::vector<PlayedSound> g_played;

bool IsWav(std::wstring_view path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    // Twelve bytes reach the end of the WAVE tag at offset 8; the four size bytes between the tags
    // are not compared, and a shorter file fails here.
    char head[12];
    if (file.Read(head, sizeof head) != sizeof head)
        return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

bool RunAplay(const std::string& hostPath, bool wait)
{
    // Looked up once per process; later calls reuse the answer.
    static const bool present = [] {
        for (const char* dir : {"/usr/bin/aplay", "/bin/aplay", "/usr/local/bin/aplay"})
            if (access(dir, X_OK) == 0)
                return true;
        return false;
    }();
    if (!present)
        return false;
    pid_t pid = 0;
    const char* argv[] = {"aplay", "-q", hostPath.c_str(), nullptr};
    if (posix_spawnp(&pid, "aplay", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    if (wait) {
        int status = 0;
        waitpid(pid, &status, 0);
    } else {
        // Reap the player when it ends, without holding anyone up.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    }
    return true;
}

HostSoundPlayer& Player()
{
    static HostSoundPlayer player = RunAplay;
    return player;
}

} // namespace

BOOL sndPlaySoundW(LPCWSTR devicePath, UINT flags)
{
    const std::wstring path = devicePath ? devicePath : L"";
    const bool wav = !path.empty() && IsWav(path);
    HostSoundPlayer player;
    {
        // The lock ends before the player runs, or a synchronous sound would block PlayedSounds
        // until it finished.
        std::lock_guard lock(g_mutex);
        g_played.push_back(PlayedSound{path, flags, wav});
        player = Player();
    }
    if (!wav)
        return FALSE;
    // The player's result is ignored, so TRUE means the file passed the check, not that it was
    // heard.
    if (player)
        if (auto host = ResolveHostPath(path))
            player(*host, (flags & SND_ASYNC) == 0);
    return TRUE;
}

std::vector<PlayedSound> PlayedSounds()
{
    std::lock_guard lock(g_mutex);
    return g_played;
}

void ClearPlayedSounds()
{
    std::lock_guard lock(g_mutex);
    g_played.clear();
}

HostSoundPlayer SetHostSoundPlayer(HostSoundPlayer player)
{
    std::lock_guard lock(g_mutex);
    HostSoundPlayer old = std::move(Player());
    Player() = std::move(player);
    return old;
}
