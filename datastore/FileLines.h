// Reading a multibyte (GBK) text file line by line in blocks, so that a large
// data file or coordinate library is never held whole, nor as wide text. Lines
// are cut as TextLineCutter cuts the whole text: a line ends at the first LF,
// or, once no LF is left in the rest of the file, at the first CR. Each line
// comes as its own bytes (to be kept byte for byte) and as wide text; a line
// longer than any record comes as bytes only, so a damaged file of one endless
// line costs its size twice at most, never four times over as wide text. A
// reader that keeps lines by place (KeepLongLinesInPlace) never holds such a
// line at all: it comes as its place in the file, and reading costs one block
// and one longest held line whatever the file holds.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ContentHash.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"

// Where a line lies in the file read, and a checksum of its bytes, so that a
// rewrite can copy it from there and tell when the file no longer holds it.
struct LinePlace {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t checksum = 0;
};

// A checksum of bytes given in any number of pieces (FNV-1a, 64 bits).
class LineChecksum {
public:
    void Add(std::string_view bytes);
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 14695981039346656037ull;
};

class TextFileLines {
public:
    // Far beyond any record the program writes (a data file's row with all its
    // properties is a few kilobytes): a longer line is damage or another
    // program's, never converted to text.
    static constexpr size_t kMaxTextBytes = 64 * 1024;
    explicit TextFileLines(size_t blockBytes = 1 << 20, size_t maxTextBytes = kMaxTextBytes)
        : blockBytes_(blockBytes), maxTextBytes_(maxTextBytes) {}
    TextFileLines(const TextFileLines&) = delete;
    TextFileLines& operator=(const TextFileLines&) = delete;

    // False when the file cannot be opened or read (Error() then says why).
    bool Open(std::wstring_view devicePath);
    // Reading gives up, as failed, once *stop is set (checked block by block).
    void StopWhen(const std::atomic<bool>* stop) { stop_ = stop; }
    // Runs after each block read (a test's look into a read under way).
    void OnEachBlock(std::function<void()> action) { onBlock_ = std::move(action); }
    bool Stopped() const { return stopped_; }
    // From now on a line longer than maxTextBytes is not held: TooLong() says
    // so, Bytes() is empty and Place() says where the line lies in the file
    // (without the CR that ends it before its LF), for its bytes to be copied
    // from there when the file is rewritten.
    void KeepLongLinesInPlace() { inPlace_ = true; }
    // The next line without its terminator; false when no terminated line is
    // left (or reading failed: Failed() says so).
    bool Next();
    // After Next() returned false: what followed the last terminator, if anything.
    bool TakeRest();
    bool Failed() const { return failed_; }
    // Why opening or reading failed (the system's words).
    const std::wstring& Error() const { return error_; }
    // Every byte read so far, in order: once the end was reached, the whole file.
    const ContentHash& Content() const { return content_; }
    // What ended the line last given: "\n", "\r\n" for a placed line whose CR
    // before the LF is not in its place, "\r" for a line after the file's last
    // LF, "" for the rest without any. A held line keeps a CR before its LF.
    std::string_view Terminator() const { return terminator_; }
    // How the file ends its lines, from the first line end read ("" before one).
    std::string_view FirstLineEnd() const { return firstLineEnd_; }

    std::string_view Bytes() const { return bytes_; }
    // A UTF-8 byte-order mark at the file's start makes it UTF-8 (else GBK). The
    // first line's Bytes() hold the mark; Mark() gives it for that line alone,
    // BytesAfterMark() the line without it, and Text() never holds it.
    bool Utf8() const { return utf8_; }
    std::string_view Mark() const;
    std::string_view BytesAfterMark() const { return bytes_.substr(Mark().size()); }
    // The wide text of the line, converted when first asked for; a CR before
    // its LF is part of it. Empty for a line too long to be converted (TooLong()).
    std::wstring_view Text() const;
    bool TooLong() const { return placed_ || bytes_.size() > maxTextBytes_; }
    // A line too long to be held (KeepLongLinesInPlace): where it lies.
    const LinePlace& Place() const { return place_; }
    // Whether the line is only blanks (see IsBlankLine), held or not.
    bool Blank() const;
    // The file's size when it was opened, for sizing what is read into.
    uint64_t FileSize() const { return fileSize_; }
    // How far into the file the lines handed out so far reach.
    uint64_t Offset() const { return bufferAt_ + start_; }

private:
    bool Fill();  // reads one more block behind what is buffered; false at the end
    // A line too long to hold: its next bytes are taken into its place and dropped.
    void Drop(size_t bytes);
    void EndPlace(bool dropCr);

    CFile file_;
    size_t blockBytes_;
    size_t maxTextBytes_;
    std::string buffer_;  // bytes read and not yet cut
    size_t start_ = 0;    // where the uncut bytes begin in buffer_
    uint64_t bufferAt_ = 0;   // file offset of buffer_[0]
    uint64_t lastLf_ = 0;     // file offset just past the file's last LF (0: none)
    uint64_t fileSize_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool inPlace_ = false;
    bool utf8_ = false;
    uint64_t lineAt_ = 0;     // where the line given begins in the file
    const std::atomic<bool>* stop_ = nullptr;
    std::function<void()> onBlock_;
    bool stopped_ = false;
    std::wstring error_;
    ContentHash content_;
    std::string_view terminator_;
    std::string_view firstLineEnd_;
    // The line being read is not held: placing_ while it is read, placed_ once
    // it came whole (place_, its checksum so far in checksum_, its last byte
    // held back in case it is the CR before the LF).
    bool placing_ = false;
    bool placed_ = false;
    bool placedBlank_ = true;
    LinePlace place_;
    LineChecksum checksum_;
    int heldBack_ = -1;
    std::string_view bytes_;
    mutable std::wstring text_;
    mutable bool converted_ = false;
};

// The bytes of a line before the first CR, then before the first LF (as
// CutAtLineEnd cuts its text).
std::string_view CutBytesAtLineEnd(std::string_view line);

// Whether a line's text would be empty once trimmed of blanks, told from its
// bytes (no byte of a multibyte character is an ASCII blank).
bool IsBlankLine(std::string_view bytes);

// The lines a reader kept without parsing them, in the order read: the bytes of
// each, or for a line too long to hold (TextFileLines::TooLong in place) its
// place in the file read. A rewrite of that file copies such a line from the
// old file as it writes the new one, and the places then follow the line into
// the new file; appending to the file moves no place.
class KeptLines {
public:
    void Clear();
    bool Empty() const { return ends_.empty(); }
    // Forgets every line kept after the first `count`.
    void Truncate(size_t count);
    size_t Count() const { return ends_.size(); }
    void Keep(std::string_view bytes);
    // A line of `file` too long to hold, where that file holds it.
    void KeepPlace(std::wstring_view file, const LinePlace& place);

    // Writes every kept line, each with CRLF, into `writer` that rewrites the
    // file, `writtenBefore` bytes being already written. A line kept by place is
    // copied from the file it was read from, which must still hold it there
    // unchanged; if not, nothing more is written and the result says why (the
    // rewrite must then be given up, or it would lose that line).
    FileResult WriteTo(SafeFileWriter& writer, uint64_t writtenBefore);
    // After the rewrite WriteTo wrote into was committed as `file`: the lines
    // kept by place lie there now.
    void Rewritten(std::wstring_view file);
    // After a rewrite that copied the lines kept by place, in their order, to
    // these offsets of `file`.
    void Moved(std::wstring_view file, const std::vector<uint64_t>& offsets);
    size_t PlacedCount() const { return placed_.size(); }

    // The lines held (not those kept by place), each with CRLF.
    void WriteHeldTo(SafeFileWriter& writer) const;

    // Each line's bytes (a line kept by place read back from its file, so only
    // for a caller that means to hold it) and as text.
    std::vector<std::string> AsBytes() const;
    std::vector<std::wstring> AsText() const;

private:
    struct Placed {
        size_t line;  // which kept line
        std::wstring file;
        LinePlace place;
    };
    std::string bytes_;
    std::vector<size_t> ends_;  // a placed line ends where the line before it does
    std::vector<Placed> placed_;
    std::vector<uint64_t> movedTo_;  // their offsets in the file WriteTo wrote
};

// Copies a line kept by place from its file into `writer`, in blocks of `block`,
// checking that the file still holds it there; if not, the result says why.
FileResult CopyPlacedLine(SafeFileWriter& writer, std::wstring_view file, const LinePlace& place, std::string& block);

// How a text file of records writes its lines: its encoding (UTF-8 after a
// byte-order mark, else GBK) and its line end, as the file read has them, so
// that lines it gains read as its own do.
struct TextForm {
    bool utf8 = false;
    std::string lineEnd = "\r\n";
    // A line the writer ends with CR LF, in this form.
    std::string Encode(std::wstring_view line) const;
    // The same line written in place of a row of the file (its bytes, without
    // mark or line end) that the reader took as `readAs` (the writer's own line
    // for what it read there): each comma-ended field that is what it was keeps
    // the row's bytes, so a change of one field leaves every other one as the
    // file held it (another program's way of writing a number, bytes the file's
    // code page cannot give back); the fields changed are written in this form.
    std::string EncodeOver(std::wstring_view line, std::wstring_view readAs, std::string_view row) const;
};
// The form of the file at a path as it stands (the writer's own for a file
// that is not there or has no line end yet).
TextForm TextFormOf(std::wstring_view devicePath);

// The rewrite of a file read line by line (TextFileLines): what is put goes out
// in blocks, and a line is copied as the file held it, a line kept by place from
// the file read. Where those lines land is noted, for KeptLines::Moved.
class LineRewrite {
public:
    LineRewrite(SafeFileWriter& writer, std::wstring file) : writer_(writer), file_(std::move(file)) {}
    void Put(std::string_view bytes);
    // The line `lines` gave last, with what ended it; fails (saying why) when a
    // line kept by place is no longer in the file read.
    FileResult Copy(const TextFileLines& lines);
    void Flush();
    // The bytes put last end no line: what follows must end it first.
    bool EndsInsideALine() const { return endsInsideALine_; }
    const std::vector<uint64_t>& PlacedAt() const { return placedAt_; }

private:
    SafeFileWriter& writer_;
    std::wstring file_;
    std::string out_;
    std::string block_;
    uint64_t written_ = 0;
    bool endsInsideALine_ = false;
    std::vector<uint64_t> placedAt_;
};