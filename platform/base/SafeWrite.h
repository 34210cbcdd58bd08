// Crash-safe rewrites and appends. Neither hides a failure.
#pragma once

#include "platform/base/ContentHash.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

#include <string>
#include <string_view>

struct FileStamp;

struct FileResult {
    bool ok = true;
    DWORD error = ERROR_SUCCESS;
    std::wstring message;  // e.g. "\Application Data\x.txt: No space left on device"
    // Set when the bytes are in place but could not be made durable (a failed
    // sync): the result is still a success, so nobody writes them twice.
    std::wstring warning;
    explicit operator bool() const { return ok; }
};

// Replaces the file with bytes: a temporary file in the same folder, write, fsync,
// rename over the file, fsync of the folder. On any failure the old file (or its
// absence) is left as it was and the temporary file is removed. A failed sync of
// the folder after the rename is only a warning: the file is replaced. Temporaries
// that crashed writers left in the folder are removed first. A file whose reader
// noted it (NoteFileRead) is replaced only while it still holds what was read or
// last written here; otherwise nothing is written and the result says so
// (ERROR_FILE_INVALID). The note then follows the new content.
FileResult SafeWriteFile(std::wstring_view devicePath, std::string_view bytes);

// A failure message ("path: step: reason") with the path on a line of its own and
// the rest on the next: a message box as wide as the screen holds each.
std::wstring MessageOnLines(std::wstring_view message);

// A name beside `path` for a copy of what could not be written there: the file's
// stem, `mark` and its extension (`extension` when it has none), numbered 2, 3, ...
// past copies already there ("Day.sog" -> "Day-edited.sog", "Day-edited2.sog").
std::wstring FreeNameBeside(std::wstring_view path, std::wstring_view mark, std::wstring_view extension);

// What a refused rewrite of a file the program keeps from its memory (settings,
// lists, templates) would have written goes into a copy beside the file, which
// stays as it was: FreeNameBeside(path, "-edited", extension). Later refusals of
// the same file in this run rewrite the same copy, so that it holds the latest,
// while it still holds what was kept there: a copy another program changed (or
// removed) meanwhile is left as it is, and a new copy is made.
// Returns the copy's path, "" when the copy could not be written either.
std::wstring KeepBytesBeside(std::wstring_view path, std::string_view bytes, std::wstring_view extension = {});

// The text of the box that says a save was refused: `said` (what could not be
// saved, and why), then where the changes are kept, or that they are lost when
// `copy` is empty.
std::wstring KeptBesideText(std::wstring_view said, std::wstring_view copy);

// The same safe replacement written in pieces, so that a large file is never
// held whole: Begin, any number of Write, then Commit. A write that fails is
// reported by Commit; a writer destroyed without Commit removes its temporary
// and leaves the old file (or its absence) as it was.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    FileResult Begin(std::wstring_view devicePath);
    // False once a write has failed (nothing more is written).
    bool Write(std::string_view bytes);
    // Commit replaces the file only while its size is still `size`, so that a
    // file another program grew meanwhile is never overwritten (ERROR_FILE_INVALID);
    // exists false: only while there is none.
    void ReplaceOnlyIfSize(bool exists, uint64_t size);
    FileResult Commit();
    // Everything written so far, hashed (for the stamp of the new file).
    const ContentHash& Written() const { return written_; }

private:
    void Abandon();

    std::wstring devicePath_;
    std::string host_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;  // errno of the first failed write
    ContentHash written_;
    bool guarded_ = false;
    bool guardExists_ = false;
    uint64_t guardSize_ = 0;
};

// Appends one record: when the file's last byte is not '\n' (a torn last line
// from an earlier crash) it first ends that line ("\r\n", or "\n" after a lone
// '\r'); then the whole
// record goes out in ONE write on an O_APPEND descriptor, then fsync. Creates
// the file when missing. A write that fails part-way is cut back, so the file
// either gains the whole record or stays as it was; a failed fsync after a
// complete write is a warning, the record being stored. Appenders of one process take turns, so one never
// mistakes another's unfinished record for a torn line. A stamp (or the file's
// note, see FileStamp.h) that still held before the append is carried past the
// bytes appended; one that did not is left as it was, so that a later rewrite
// sees the change. `lineEnd` is how the file ends its lines: what ends a torn
// one ("\r" in a file of CR line ends, where a last CR is a whole line end).
FileResult AppendRecord(std::wstring_view devicePath, std::string_view bytes, FileStamp* stamp = nullptr,
                        std::string_view lineEnd = "\r\n");

// Removes the temporaries of safe writes that crashed writers left in a folder
// (only names of that exact pattern whose writing process is gone).
void RemoveStaleTemporaries(std::wstring_view deviceFolder);
