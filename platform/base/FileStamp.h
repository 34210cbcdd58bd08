// What the program knows of a file it read or wrote, so that a rewrite can tell
// whether anyone else changed the file since: its size and a hash of all its
// bytes. A rewrite writes only over the file it read; one that finds the file
// changed is refused (ERROR_FILE_INVALID) and loses neither side.
//
// Two ways to hold a stamp:
// - the owner of what was read keeps one (the data file's store, the coordinate
//   library) and hands it to its rewrite and its appends;
// - a file read whole and rewritten whole (settings, templates, background lists)
//   is noted here by its reader (NoteFileRead); SafeWriteFile then checks and
//   renews the note by itself, and AppendRecord renews it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/ContentHash.h"
#include "platform/base/SafeWrite.h"

struct FileStamp {
    bool known = false;   // a read or write of this program stands behind it
    bool exists = false;  // the file was there
    ContentHash content;  // every byte of it, in order (its length is the size)
};

// The stamp of a file whose whole content just went through `content`.
FileStamp StampOf(const ContentHash& content);
// The stamp of a file as it stands now (reads it whole; a missing file is one
// that does not exist).
FileStamp StampFileNow(std::wstring_view devicePath);
// Whether the file still holds what the stamp says (an unknown stamp: yes).
// Reads the whole file when its size agrees.
bool FileStillAsStamped(std::wstring_view devicePath, const FileStamp& stamp);
// Whether the file's size still is the stamp's: the cheap half of the check.
bool FileSizeAsStamped(std::wstring_view devicePath, const FileStamp& stamp);
// The refusal of a rewrite over a changed file, naming it.
FileResult ChangedSinceRead(std::wstring_view devicePath);

// The shared notes of files read whole. A note is kept by host path; noting the
// same file again replaces it (what was read now is what is held).
void NoteFileRead(std::wstring_view devicePath, std::string_view bytes);
void NoteFileRead(std::wstring_view devicePath, const ContentHash& content);
void ForgetFileRead(std::wstring_view devicePath);
// Notes a file found not there: a rewrite then goes only where no file came meanwhile.
void NoteFileAbsent(std::wstring_view devicePath);
// The note of a file, or an unknown stamp.
FileStamp NotedStamp(std::wstring_view devicePath);
// Replaces the note of a file that has one (after this program wrote it).
void RenewNote(std::wstring_view devicePath, const FileStamp& stamp);
