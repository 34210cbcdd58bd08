// The table of damaged files: each row puts one file kind in one damaged form where
// the program reads it, runs the reading in a child process of its own under a
// memory bound (address space and peak resident size) and a CPU-time bound, and
// checks what the program said and that no stored file changed. A reader that hangs
// in a loop is stopped by the CPU bound, one that swells by the memory bound: no
// timed assertion, so a busy machine never fails a row.
//
// Adding rows: make DamagedRow values in a table file of this folder (see
// damaged_reader_rows.cpp for readers called directly, damaged_program_rows.cpp for
// files the program reads as it starts, damaged_screen_rows.cpp for files a person
// picks on screen) and list them with INSTANTIATE_DAMAGED_ROWS.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ScriptedMessageBoxes;

// The damaged forms every file kind is tried in.
enum class Damage { Empty, Truncated, Garbage, Huge, Utf16, LongLines, HugeCounts };
const char* DamageName(Damage how);
inline constexpr Damage kEveryDamage[] = {Damage::Empty,  Damage::Truncated, Damage::Garbage,   Damage::Huge,
                                          Damage::Utf16,  Damage::LongLines, Damage::HugeCounts};

// A huge file is this many zero bytes, sparse, so it costs no disk.
inline constexpr uint64_t kHugeFileBytes = 300ull << 20;

// The bytes of a sound file in a damaged form: cut in the middle of a line, 4 KB of
// seeded noise, as UTF-16 with its mark, with one line stretched to 1 MB. Huge and
// HugeCounts are the row's own (a sparse file, a count in the file's header).
std::string Damaged(const std::string& sound, Damage how);

struct DamagedRow {
    std::string kind;  // "coordinate system (.par)"
    std::string form;  // DamageName, or what the row's own bytes hold
    // The damaged file (device path) and its bytes; sparseBytes > 0 makes it that
    // many zero bytes instead.
    std::wstring file;
    std::function<std::string()> bytes;
    uint64_t sparseBytes = 0;
    // Writes the damaged file itself at its host path, in place of `bytes`: a file
    // too large to be made in memory first.
    std::function<void(const std::string& host)> write;
    // When set, the bound on the peak resident size beyond what the child held
    // before the read, in place of three times the file plus a little.
    uint64_t peakBytes = 0;
    // In the child, before the damaged file is written: lay out what it belongs to
    // (a project, a sound copy read once, the window).
    std::function<void()> prepare;
    // In the child: read the file as the program does; "" when all is as the row
    // expects, else what is wrong (the messages it expects said are checked here).
    std::function<std::string()> read;
    // In the child, after the read: leave (the program stopped). Optional.
    std::function<void()> finish;
    // Stored files a read may rewrite (device paths; a path ending in '\' covers a
    // folder). Diagnostic files and lock files are never counted.
    std::vector<std::wstring> mayChange;
    // Set when the row cannot pass until other work lands (the reason): it is then
    // reported as skipped with the reason instead of run (PELAGOR_DAMAGED_WAITING=1
    // in the environment runs it anyway).
    std::string waitsFor;
};

// A file kind, from which one row per damaged form is made.
struct DamagedKind {
    std::string kind;
    std::wstring file;
    // The sound bytes the forms damage; null: the file as `prepare` left it.
    std::function<std::string()> sound;
    // The kind's own huge counts (a count in its header); null: the kind has none.
    std::function<std::string()> hugeCounts;
    std::function<void()> prepare;
    // The row's read, told the form it reads.
    std::function<std::string(Damage)> read;
    std::function<void()> finish;
    std::vector<std::wstring> mayChange;
    // Set when the huge form waits for other work (see DamagedRow::waitsFor).
    std::string hugeWaitsFor;
};
std::vector<DamagedRow> RowsOf(const DamagedKind& kind);

// Named by kind and form in test output.
void PrintTo(const DamagedRow& row, std::ostream* out);

// Runs the row in a child process and reports what went wrong.
::testing::AssertionResult RunDamagedRow(const DamagedRow& row);

// For a row's read: the texts of the message boxes raised since the child started
// (or since the last ForgetSaid).
std::vector<std::wstring> Said();
void ForgetSaid();
// A driver that answers message boxes itself (UiTestDriver) takes them from the
// table's script: Said() then reads them from `boxes` (null: the table's own).
void SayFrom(ScriptedMessageBoxes* boxes);
// "" when some message holds `part`, else a line saying what was said instead.
std::string ExpectSaid(const std::wstring& part);
// "" when nothing was said since the last ForgetSaid, else what was.
std::string ExpectNothingSaid();
// "" when some message holds the file's name and, after it, `tail`.
std::string ExpectSaidAbout(const std::wstring& name, const std::wstring& tail);
// The text of string `id` after its first "%s" (where a message puts the file's name).
std::wstring TailOf(unsigned id);
// What follows the name when a huge file (kHugeFileBytes) is refused as larger than
// its kind's bound (the settings files' 16 MB unless told).
std::wstring TooLargeTail(unsigned boundMegabytes = 16);

// One gtest per row, named after its kind and form.
class DamagedFile : public ::testing::TestWithParam<DamagedRow> {};
std::string DamagedRowName(const ::testing::TestParamInfo<DamagedRow>& info);
#define INSTANTIATE_DAMAGED_ROWS(name, rows) \
    INSTANTIATE_TEST_SUITE_P(name, DamagedFile, ::testing::ValuesIn(rows), DamagedRowName)
