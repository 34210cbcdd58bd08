// Reading a multibyte (GBK) text file line by line in blocks, so that a large
// data file or coordinate library is never held whole, nor as wide text. Lines
// are cut as TextLineCutter cuts the whole text: a line ends at the first LF,
// or, once no LF is left in the rest of the file, at the first CR. Each line
// comes as its own bytes (to be kept byte for byte) and as wide text; a line
// longer than any record comes as bytes only, so a damaged file of one endless
// line costs its size twice at most, never four times over as wide text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"

class TextFileLines {
public:
    static constexpr size_t kMaxTextBytes = 64 * 1024;
    explicit TextFileLines(size_t blockBytes = 1 << 20, size_t maxTextBytes = kMaxTextBytes)
        : blockBytes_(blockBytes), maxTextBytes_(maxTextBytes) {}
    TextFileLines(const TextFileLines&) = delete;
    TextFileLines& operator=(const TextFileLines&) = delete;

    // False when the file cannot be opened or read.
    bool Open(std::wstring_view devicePath);
    // The next line without its terminator; false when no terminated line is
    // left (or reading failed: Failed() says so).
    bool Next();
    // After Next() returned false: what followed the last terminator, if anything.
    bool TakeRest();
    bool Failed() const { return failed_; }

    std::string_view Bytes() const { return bytes_; }
    // The wide text of the line, converted when first asked for; a CR before
    // its LF is part of it. Empty for a line too long to be converted (TooLong()).
    std::wstring_view Text() const;
    bool TooLong() const { return bytes_.size() > maxTextBytes_; }
    // The file's size when it was opened, for sizing what is read into.
    uint64_t FileSize() const { return fileSize_; }

private:
    bool Fill();  // reads one more block behind what is buffered; false at the end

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

// Writes back, byte for byte and each with CRLF, the lines a reader kept
// without parsing them: `kept` holds them one after another, `ends` where each
// ends.
void WriteKeptLines(SafeFileWriter& writer, std::string_view kept, const std::vector<size_t>& ends);

// The same kept lines as text, one string each, for a caller to show.
std::vector<std::wstring> KeptLinesAsText(std::string_view kept, const std::vector<size_t>& ends);
// And as their bytes.
std::vector<std::string> KeptLinesAsBytes(std::string_view kept, const std::vector<size_t>& ends);
