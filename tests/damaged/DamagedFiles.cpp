/*
 * Runs each row in a forked child and judges it from the parent. The child builds a device root in
 * a temporary folder, prepares it, writes the damaged file, marks the stored files, sets its
 * limits, and only then reads. Its verdict returns through a pipe, with two sizes the parent needs
 * to judge peak memory. RowsOf turns a kind into rows whose closures run later, inside the child.
 * The message helpers share one script of answered boxes and an index that hides the boxes raised
 * before the read.
 */
#include "tests/damaged/DamagedFiles.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Registry.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "resources/BuiltInResources.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Leaves out the address-space and peak-memory bounds, because a sanitizer's own memory would
// count against them. The CPU and wall-clock bounds stay.
#define PELAGOR_DAMAGED_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PELAGOR_DAMAGED_SANITIZED 1
#endif
#endif

namespace {

// CPU seconds a row may take: far beyond any sound read, short of a hang's patience.
constexpr rlim_t kCpuSeconds = 90;
#ifndef PELAGOR_DAMAGED_SANITIZED
// What a read may hold beyond three times its file, in resident memory...
constexpr uint64_t kResidentSlack = 96ull << 20;
// ...and in address space (threads' stacks and allocator arenas are reserved, not used).
constexpr uint64_t kAddressSlack = 768ull << 20;
#endif
// A child blocked without using CPU is ended after this long; ctest's own limit is longer.
constexpr unsigned kBackstopSeconds = 600;

// Made and dropped by RunInChild, so it exists only in the child and stays null in the parent.
std::unique_ptr<ScriptedMessageBoxes> g_boxes;
// Not owned. While set it takes the place of g_boxes, and it must stay alive as long as Said is
// asked.
ScriptedMessageBoxes* g_sayFrom = nullptr;
size_t g_saidFrom = 0;

ScriptedMessageBoxes* Sayer() { return g_sayFrom ? g_sayFrom : g_boxes.get(); }

uint64_t PageBytes() { return static_cast<uint64_t>(sysconf(_SC_PAGESIZE)); }

// Address-space and resident sizes of this process, in bytes.
void OwnSizes(uint64_t& address, uint64_t& resident)
{
    // Zeroed first, so a statm that cannot be opened yields 0. Its first two fields are the total
    // and resident sizes, counted in pages.
    address = resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> address >> resident;
    address *= PageBytes();
    resident *= PageBytes();
}

// The hash stays 0 for a file above 8 MB, which is then compared by size and modification time
// alone.
struct FileMark {
    uint64_t size = 0;
    int64_t mtime = 0;
    size_t hash = 0;
};

bool Uncounted(const std::string& name)
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    return name.rfind("Debug_", 0) == 0 || name.rfind(".pelagor-", 0) == 0;
}

// Every stored file below the device root, by host path.
std::map<std::string, FileMark> Snapshot(const std::string& root)
{
    std::map<std::string, FileMark> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || Uncounted(it->path().filename().string())) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0) continue;
        FileMark mark{static_cast<uint64_t>(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, 0};
        // The snapshot runs in the child whose peak is measured, so loading a 300 MB file here
        // would count against the row.
        if (mark.size <= (8u << 20)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            mark.hash = std::hash<std::string>{}(bytes.str());
        }
        files[it->path().string()] = mark;
    }
    return files;
}

std::string Changes(const std::map<std::string, FileMark>& before, const std::map<std::string, FileMark>& after,
                    const std::vector<std::string>& allowed)
{
    // An entry ending in '/' covers everything below that folder; any other entry must equal the
    // path exactly.
    auto isAllowed = [&](const std::string& path) {
        for (const std::string& a : allowed)
            if (path == a || (!a.empty() && a.back() == '/' && path.rfind(a, 0) == 0)) return true;
        return false;
    };
    std::string out;
    for (const auto& [path, mark] : after) {
        auto was = before.find(path);
        // The time counts as well as the content, so a file rewritten with the same bytes is still
        // reported.
        const bool changed = was == before.end() || was->second.size != mark.size ||
                             was->second.mtime != mark.mtime || was->second.hash != mark.hash;
        if (changed && !isAllowed(path)) out += (was == before.end() ? "made " : "changed ") + path + "\n";
    }
    for (const auto& [path, mark] : before)
        if (!after.count(path) && !isAllowed(path)) out += "removed " + path + "\n";
    return out;
}

std::string HostOf(const std::wstring& device)
{
    const auto host = ResolveHostPath(device);
    return host ? *host : std::string();
}

void WriteRowFile(const DamagedRow& row)
{
    const std::string host = HostOf(row.file);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    // A row's own writer wins over sparseBytes, and sparseBytes over bytes. With none of them set
    // the file is left empty.
    if (row.write) {
        row.write(host);
    } else if (row.sparseBytes > 0) {
        // resize_file needs an existing file. The temporary stream closes at the end of this
        // statement, and growing the empty file then leaves a hole that reads as zeros.
        std::ofstream(host, std::ios::binary | std::ios::trunc).flush();
        std::filesystem::resize_file(host, row.sparseBytes);
    } else {
        // The bytes first: they may be made from the sound file being replaced.
        const std::string bytes = row.bytes ? row.bytes() : std::string();
        std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    }
}

// The child: everything of the row, then its verdict on the pipe ("" when sound).
std::string RunInChild(const DamagedRow& row, uint64_t& residentBefore, uint64_t& fileBytes)
{
    // mkdtemp fills in the X's in place, hence a writable array. Each child gets a folder of its
    // own.
    char pattern[] = "/tmp/pelagor_damaged_XXXXXX";
    if (!mkdtemp(pattern)) return "no temporary folder";
    const std::string root = pattern;
    // Removes the folder on an early return or an exception too. The error_code form keeps
    // remove_all from throwing out of the destructor.
    struct Cleanup {
        std::string root;
        ~Cleanup()
        {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } cleanup{root};
    if (!SetDeviceRoot(root)) return "no device root";
    RegistryReloadForTest();
    PlatformClock::UseManualClock(1765500000000);  // 2025-12-12 00:40 UTC
    PlatformClock::UseFixedTimeZone(480);
    RegisterBuiltInResources();
    g_boxes = std::make_unique<ScriptedMessageBoxes>();
    for (int i = 0; i < 500; ++i) g_boxes->Answer(IDOK);
    // Must come before WriteRowFile, since the damaged bytes may be made from the file that
    // prepare leaves.
    if (row.prepare) row.prepare();
    WriteRowFile(row);
    std::vector<std::string> allowed;
    for (const std::wstring& w : row.mayChange) {
        // The trailing backslash is cut before the path is resolved and comes back as '/', the
        // folder mark that Changes looks for. An entry must not be empty, as back() is called on
        // it.
        std::string h = HostOf(w.back() == L'\\' ? w.substr(0, w.size() - 1) : w);
        if (w.back() == L'\\') h += "/";
        allowed.push_back(h);
    }
    // Taken after the damage is written, so that write is not reported. The damaged file itself is
    // in the snapshot: a read that rewrites it needs it listed in mayChange.
    const auto before = Snapshot(root);
    ForgetSaid();

    fileBytes = row.sparseBytes > 0 ? row.sparseBytes : std::filesystem::file_size(HostOf(row.file));
    uint64_t address = 0;
    OwnSizes(address, residentBefore);
#ifndef PELAGOR_DAMAGED_SANITIZED
    // Added to what is already mapped. A 300 MB file allows 3 * 300 + 768 = 1668 MB more.
    const rlimit space{address + 3 * fileBytes + kAddressSlack, address + 3 * fileBytes + kAddressSlack};
    setrlimit(RLIMIT_AS, &space);
#endif
    // Passing the soft limit raises SIGXCPU; ten CPU seconds later the hard limit kills with
    // SIGKILL. Describe reads both as the same bound.
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 10};
    setrlimit(RLIMIT_CPU, &cpu);

    std::string verdict = row.read ? row.read() : std::string();
    // Compared before finish runs, so files written while the program stops are not held against
    // the read.
    const std::string changed = Changes(before, Snapshot(root), allowed);
    if (!changed.empty()) verdict += "stored files changed:\n" + changed;
    if (row.finish) row.finish();
    g_sayFrom = nullptr;
    g_boxes.reset();
    return verdict;
}

std::string Describe(int status)
{
    if (WIFSIGNALED(status)) {
        const int s = WTERMSIG(status);
        if (s == SIGXCPU || s == SIGKILL) return "stopped by the CPU-time bound (a hang?)";
        if (s == SIGALRM) return "blocked beyond the backstop without using CPU (a hang?)";
        return std::string("died of signal ") + strsignal(s) + " (an allocation beyond the memory bound aborts)";
    }
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

const char* DamageName(Damage how)
{
    switch (how) {
    case Damage::Empty: return "empty";
    case Damage::Truncated: return "truncated";
    case Damage::Garbage: return "garbage";
    case Damage::Huge: return "huge";
    case Damage::Utf16: return "utf16";
    case Damage::LongLines: return "long_lines";
    case Damage::HugeCounts: return "huge_counts";
    }
    return "?";
}

// Huge and HugeCounts come back unchanged, since their damage is made by the row and not from the
// sound bytes.
std::string Damaged(const std::string& sound, Damage how)
{
    switch (how) {
    case Damage::Empty: return {};
    case Damage::Truncated: {
        // In the middle of the line that holds the middle byte.
        size_t cut = sound.size() / 2;
        const size_t lineEnd = sound.find('\n', cut);
        const size_t lineStart = sound.rfind('\n', cut);
        if (lineEnd != std::string::npos && lineStart != std::string::npos) cut = (lineStart + lineEnd) / 2 + 1;
        return sound.substr(0, cut);
    }
    case Damage::Garbage: {
        // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
        std::mt19937 noise(44);
        std::string bytes(4096, '\0');
        for (char& c : bytes) c = static_cast<char>(noise() & 0xFF);
        return bytes;
    }
    case Damage::Utf16: {
        std::string bytes = "\xff\xfe";
        // Each byte is widened with a zero byte and not transcoded, so the result is true UTF-16
        // only for ASCII text.
        for (char c : sound) bytes += std::string{c, '\0'};
        return bytes;
    }
    case Damage::LongLines: {
        // The first line's text grows to 1 MB.
        std::string bytes = sound;
        // Inserting before the line ending keeps it and the later lines intact. Text without a
        // line ending grows at its end.
        const size_t end = bytes.find_first_of("\r\n");
        bytes.insert(end == std::string::npos ? bytes.size() : end, std::string(1 << 20, '7'));
        return bytes;
    }
    case Damage::Huge:
    case Damage::HugeCounts: break;
    }
    return sound;
}

std::vector<std::wstring> Said()
{
    std::vector<std::wstring> texts;
    if (!Sayer()) return texts;
    const auto boxes = Sayer()->Boxes();
    for (size_t i = g_saidFrom; i < boxes.size(); ++i) texts.push_back(boxes[i].text);
    return texts;
}

void ForgetSaid() { g_saidFrom = Sayer() ? Sayer()->Boxes().size() : 0; }

void SayFrom(ScriptedMessageBoxes* boxes)
{
    // The index restarts at 0, so boxes already recorded in the given script count as said.
    g_sayFrom = boxes;
    g_saidFrom = 0;
    if (boxes)
        for (int i = 0; i < 500; ++i) boxes->Answer(IDOK);
}

std::string ExpectSaid(const std::wstring& part)
{
    std::string all;
    for (const std::wstring& text : Said()) {
        if (text.find(part) != std::wstring::npos) return {};
        all += "  \"" + WideToUtf8(text) + "\"\n";
    }
    return "expected a message holding \"" + WideToUtf8(part) + "\"; said:\n" + (all.empty() ? "  nothing\n" : all);
}

std::string ExpectNothingSaid()
{
    std::string all;
    for (const std::wstring& text : Said()) all += "  \"" + WideToUtf8(text) + "\"\n";
    return all.empty() ? std::string() : "expected no message; said:\n" + all;
}

// Only the first place where the name occurs is tried, with the tail anywhere after it. The
// closing ExpectSaid cannot match, since a text holding the joined string would have passed above;
// it only words the failure.
std::string ExpectSaidAbout(const std::wstring& name, const std::wstring& tail)
{
    for (const std::wstring& said : Said()) {
        const size_t at = said.find(name);
        if (at != std::wstring::npos && said.find(tail, at + name.size()) != std::wstring::npos) return {};
    }
    return ExpectSaid(name + L" ... " + tail);
}

std::wstring TailOf(unsigned id)
{
    const std::wstring text = LoadStringW(id);
    const size_t slot = text.find(L"%s");
    return slot == std::wstring::npos ? text : text.substr(slot + 2);
}

// The text left by TailOf must still hold two %s slots, filled here in order. The literal 300 has
// to follow kHugeFileBytes if that changes.
std::wstring TooLargeTail(unsigned boundMegabytes)
{
    // The file's size and the bound, in whole megabytes.
    return FormatW(TailOf(8405).c_str(), L"300\u00a0MB", FormatW(L"%u\u00a0MB", boundMegabytes).c_str());
}

::testing::AssertionResult RunDamagedRow(const DamagedRow& row)
{
    int channel[2];
    if (pipe(channel) != 0) return ::testing::AssertionFailure() << "no pipe";
    // Output still buffered would be copied into the child by fork and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return ::testing::AssertionFailure() << "no child process";
    if (child == 0) {
        close(channel[0]);
        // Set before any of the row's work, so it covers preparation as well as the read. It
        // counts elapsed time, which catches a child that sleeps and never reaches the CPU bound.
        alarm(kBackstopSeconds);
        // Few allocator arenas: threads then reserve little address space.
        mallopt(M_ARENA_MAX, 2);
        uint64_t residentBefore = 0, fileBytes = 0;
        std::string verdict;
        // A standard exception, bad_alloc included, becomes the verdict, so the child still exits
        // with 0 and the parent can show the reason.
        try {
            verdict = RunInChild(row, residentBefore, fileBytes);
        } catch (const std::exception& e) {
            verdict = std::string("threw: ") + e.what();
        }
        // The newline is sent even with an empty verdict, which lets the parent tell a sound row
        // from a child that said nothing.
        const std::string report = std::to_string(residentBefore) + " " + std::to_string(fileBytes) + "\n" + verdict;
        // A write to a pipe may take only part of the data, so it goes on from where the last one
        // ended.
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = write(channel[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(channel[1]);
        // Skips the exit handlers and static destructors that the child inherited from the test
        // program.
        _exit(0);
    }
    // With this end left open the read loop below would never see the end of the pipe.
    close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    // Waits only after the pipe is drained, as a child with a long report would block in write.
    // wait4 gives the usage of this child alone, so another row's peak cannot mix in.
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << row.kind << ", " << row.form << ": " << Describe(status);
    const size_t newline = report.find('\n');
    if (newline == std::string::npos)
        return ::testing::AssertionFailure() << row.kind << ", " << row.form << ": the child said nothing";
    uint64_t residentBefore = 0, fileBytes = 0;
    std::istringstream(report.substr(0, newline)) >> residentBefore >> fileBytes;
    const std::string verdict = report.substr(newline + 1);
    if (!verdict.empty()) return ::testing::AssertionFailure() << row.kind << ", " << row.form << ":\n" << verdict;
#ifndef PELAGOR_DAMAGED_SANITIZED
    const uint64_t peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    // Linux gives ru_maxrss in kilobytes, over the child's whole life, preparation included. A 300
    // MB file may take 3 * 300 + 96 = 996 MB beyond the size before reading.
    if (peak > residentBefore + (row.peakBytes > 0 ? row.peakBytes : 3 * fileBytes + kResidentSlack))
        return ::testing::AssertionFailure() << row.kind << ", " << row.form << ": peak memory " << (peak >> 20)
                                             << " MB for a file of " << (fileBytes >> 20) << " MB (" << (residentBefore >> 20)
                                             << " MB before reading)";
#endif
    return ::testing::AssertionSuccess();
}

std::vector<DamagedRow> RowsOf(const DamagedKind& kind)
{
    std::vector<DamagedRow> rows;
    for (Damage how : kEveryDamage) {
        if (how == Damage::HugeCounts && !kind.hugeCounts) continue;
        DamagedRow row;
        row.kind = kind.kind;
        row.form = DamageName(how);
        row.file = kind.file;
        if (how == Damage::Huge) {
            row.sparseBytes = kHugeFileBytes;
            row.waitsFor = kind.hugeWaitsFor;
        }
        // Captures a copy of the kind, as the call comes later in the child. Only there does
        // HostOf lead to the file that prepare left.
        row.bytes = [kind, how] {
            if (how == Damage::HugeCounts) return kind.hugeCounts();
            if (kind.sound) return Damaged(kind.sound(), how);
            std::ifstream in(HostOf(kind.file), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            return Damaged(bytes.str(), how);
        };
        row.prepare = kind.prepare;
        // A kind must set read: this wrapper is never null itself, so RunInChild would call it and
        // an empty function would throw.
        row.read = [read = kind.read, how] { return read(how); };
        row.finish = kind.finish;
        row.mayChange = kind.mayChange;
        rows.push_back(row);
    }
    return rows;
}

void PrintTo(const DamagedRow& row, std::ostream* out) { *out << row.kind << ", " << row.form; }

// gtest accepts only letters, digits and underscores here, and names must be unique. "coordinate
// system (.par)" with "huge" gives "coordinate_system___par__huge", so kinds that differ only in
// punctuation would clash.
std::string DamagedRowName(const ::testing::TestParamInfo<DamagedRow>& info)
{
    std::string name = info.param.kind + "_" + info.param.form;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Only the variable's presence is tested, so setting it to 0 also runs the waiting rows.
TEST_P(DamagedFile, IsSaidBoundedAndChangesNothingStored)
{
    // PELAGOR_DAMAGED_WAITING=1 runs them anyway, to see whether the work they wait for is done.
    if (!GetParam().waitsFor.empty() && !std::getenv("PELAGOR_DAMAGED_WAITING"))
        GTEST_SKIP() << "waits for " << GetParam().waitsFor;
    EXPECT_TRUE(RunDamagedRow(GetParam()));
}
