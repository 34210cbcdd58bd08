/*
 * Reads a text file block by block, cuts it into lines, and carries lines over into a rewritten
 * file. Open finds the last LF, Next cuts lines out of buffer_ and calls Fill when no line end is
 * left in it, and TakeRest gives what follows the last end. A line too long to hold passes through
 * Drop and EndPlace and leaves only an offset, a length and a checksum. KeptLines and LineRewrite
 * later copy such lines with CopyPlacedLine, which compares the checksum. Once the new file is
 * committed, Rewritten (after WriteTo) or Moved (after LineRewrite) must point the places at it.
 */
#include "datastore/FileLines.h"

#include <algorithm>
#include <cstring>

#include "platform/base/LargePages.h"
#include "platform/base/Text.h"
#include "platform/base/TextRows.h"

namespace {
constexpr size_t kTailBlock = 64 * 1024;
// A line kept by place is copied in blocks of this size.
constexpr size_t kCopyBlock = 1 << 20;
}  // namespace

// The state carries over between calls, so adding "a" and then "b" gives the same value as adding
// "ab"; Drop relies on this to take a line in pieces.
void LineChecksum::Add(std::string_view bytes) {
    uint64_t h = value_;
    for (const char c : bytes) {
        // Without the cast a byte from 0x80 up could be sign-extended and change the upper bits of
        // the hash as well.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    value_ = h;
}

namespace {
std::wstring SystemError(DWORD error) { return ErrorText(error); }
}  // namespace

bool TextFileLines::Open(std::wstring_view devicePath) {
    if (!file_.Open(devicePath, CFile::modeRead | CFile::shareDenyNone)) {
        error_ = SystemError(GetLastError());
        return false;
    }
    fileSize_ = file_.GetLength();
    // Where the last LF lies decides how every line is cut, so find it first,
    // reading back from the end (a file of CR lines is read back to its start).
    std::string tail;
    // Stops at the first block from the end that has an LF. In a file of 100000 bytes whose last
    // LF is at offset 10, bytes 34464 to 99999 are read first, then 0 to 34463, and lastLf_
    // becomes 11.
    for (uint64_t end = fileSize_; end > 0 && lastLf_ == 0;) {
        const uint64_t from = end > kTailBlock ? end - kTailBlock : 0;
        tail.resize(static_cast<size_t>(end - from));
        // Cleared so that a short read for which the system reports no error is told apart and
        // given as ERROR_READ_FAULT.
        SetLastError(ERROR_SUCCESS);
        if (file_.Seek(static_cast<int64_t>(from), CFile::begin) != static_cast<int64_t>(from) ||
            file_.Read(tail.data(), static_cast<UINT>(tail.size())) != tail.size()) {
            error_ = SystemError(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT);
            return false;
        }
        if (const void* lf = memrchr(tail.data(), '\n', tail.size()))
            lastLf_ = from + static_cast<uint64_t>(static_cast<const char*>(lf) - tail.data()) + 1;
        end = from;
    }
    if (fileSize_ >= 3) {
        char mark[3] = {};
        file_.SeekToBegin();
        utf8_ = file_.Read(mark, 3) == 3 && std::string_view(mark, 3) == kUtf8ByteOrderMark;
    }
    // The searches above moved the file pointer, and Fill reads on from wherever it stands.
    file_.SeekToBegin();
    // A small file is read in one block of its own size: a block bigger than
    // the file would only touch fresh memory.
    blockBytes_ = static_cast<size_t>(std::min<uint64_t>(blockBytes_, std::max<uint64_t>(fileSize_ + 1, 4096)));
    // Room for one block behind an uncut piece of up to kTailBlock bytes; a longer piece may make
    // Fill reallocate.
    buffer_.reserve(blockBytes_ + kTailBlock);
    // The buffer is refilled block after block: back it now in one call.
    PrefaultForWriting(buffer_.data(), buffer_.capacity());
    return true;
}

bool TextFileLines::Fill() {
    if (ended_ || failed_) return false;
    if (stop_ && stop_->load(std::memory_order_relaxed)) {
        // Stopping counts as failing, so TakeRest does not pass off a half-read line as the end of
        // the file.
        stopped_ = failed_ = true;
        error_ = L"stopped";
        return false;
    }
    // Bytes already cut are removed and bufferAt_ moves by as much, so bufferAt_ + start_ stays
    // the same file offset. Views into buffer_, such as Bytes(), do not survive this.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        bufferAt_ += start_;
        start_ = 0;
    }
    const size_t have = buffer_.size();
    buffer_.resize(have + blockBytes_);
    // A read of 0 bytes means either the end or an error; only the last error, cleared beforehand,
    // tells which.
    SetLastError(ERROR_SUCCESS);
    const UINT n = file_.Read(buffer_.data() + have, static_cast<UINT>(blockBytes_));
    buffer_.resize(have + n);
    if (n == 0) {
        ended_ = true;
        failed_ = GetLastError() != ERROR_SUCCESS;
        if (failed_) error_ = SystemError(GetLastError());
        return false;
    }
    // Only the bytes just read are added; those before `have` were added when they came.
    content_.Add(std::string_view(buffer_.data() + have, n));
    if (onBlock_) onBlock_();
    return true;
}

std::string_view TextFileLines::Mark() const {
    // lineAt_ is not set for a line kept by place, hence the test of placed_. It is also 0 before
    // the first line, when bytes_ is empty and the comparison fails.
    return utf8_ && lineAt_ == 0 && !placed_ && bytes_.substr(0, 3) == kUtf8ByteOrderMark ? bytes_.substr(0, 3)
                                                                                       : std::string_view();
}

std::wstring_view TextFileLines::Text() const {
    if (converted_) return text_;
    // Set before the work, so an empty result is remembered too; each new line resets it.
    converted_ = true;
    if (TooLong()) {
        text_.clear();
        return text_;
    }
    const std::string_view bytes = BytesAfterMark();
    text_.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            // The first byte outside ASCII discards what was widened so far and converts the whole
            // line, since characters may span several bytes.
            text_ = utf8_ ? Utf8ToWide(bytes) : MbToWide(bytes);
            return text_;
        }
        text_[i] = static_cast<wchar_t>(c);
    }
    return text_;
}

// The bytes of a placed line are gone by now, so Drop gathered the answer piece by piece.
bool TextFileLines::Blank() const { return placed_ ? placedBlank_ : IsBlankLine(bytes_); }

void TextFileLines::Drop(size_t bytes) {
    if (bytes == 0) return;
    const std::string_view piece(buffer_.data() + start_, bytes);
    // The first piece of a line opens its place; later pieces only extend it.
    if (!placing_) {
        placing_ = true;
        place_ = LinePlace{bufferAt_ + start_, 0, 0};
        checksum_ = LineChecksum();
        placedBlank_ = true;
        heldBack_ = -1;
    }
    // More bytes follow, so the byte held back was not the line's last and now enters the
    // checksum. With pieces "ab" and CR, "a" is added first, then "b", and the CR is held: the
    // length is 3 until EndPlace drops the CR and makes it 2.
    if (heldBack_ >= 0) {
        const char c = static_cast<char>(heldBack_);
        checksum_.Add(std::string_view(&c, 1));
    }
    checksum_.Add(piece.substr(0, bytes - 1));
    heldBack_ = static_cast<unsigned char>(piece.back());
    placedBlank_ = placedBlank_ && IsBlankLine(piece);
    place_.length += bytes;
    start_ += bytes;
}

void TextFileLines::EndPlace(bool dropCr) {
    // A CR before the LF belongs to the line end: it leaves the length and never enters the
    // checksum, so the copied bytes and the checksum cover the same range. Any other held byte is
    // part of the line.
    if (heldBack_ == '\r' && dropCr) {
        --place_.length;
    } else if (heldBack_ >= 0) {
        const char c = static_cast<char>(heldBack_);
        checksum_.Add(std::string_view(&c, 1));
    }
    place_.checksum = checksum_.Value();
    // Left empty when no CR was dropped; Next then fills in the LF or CR it found, while for
    // TakeRest empty is the answer.
    terminator_ = heldBack_ == '\r' && dropCr ? "\r\n" : "";
    heldBack_ = -1;
    placing_ = false;
    placed_ = true;
    bytes_ = {};
    converted_ = false;
}

bool TextFileLines::Next() {
    placed_ = false;
    // A long line spans many blocks: each block is searched once, and a line
    // not held is dropped block by block as it is searched.
    size_t searched = 0;
    for (;;) {
        const char* rest = buffer_.data() + start_;
        const size_t size = buffer_.size() - start_;
        // Up to the file's last LF lines end at LF; after it, at CR.
        const uint64_t lineAt = placing_ ? place_.offset : bufferAt_ + start_;
        // In "a", CR, "b", LF, "c", CR, "d" lastLf_ is 4: the first line is "a", CR, "b", the
        // second is "c" ended by CR, and "d" is left for TakeRest.
        const char end = lineAt < lastLf_ ? '\n' : '\r';
        if (const void* at = std::memchr(rest + searched, end, size - searched)) {
            const size_t length = static_cast<size_t>(static_cast<const char*>(at) - rest);
            // Once pieces were dropped the line must finish by place, however short its remainder.
            // If the LF opens a new block, Drop gets 0 bytes and the CR held from the block before
            // is still judged rightly.
            if (inPlace_ && (placing_ || length > maxTextBytes_)) {
                Drop(length);
                ++start_;
                EndPlace(end == '\n');
                if (terminator_.empty()) terminator_ = end == '\n' ? "\n" : "\r";
                if (firstLineEnd_.empty()) firstLineEnd_ = terminator_;
                return true;
            }
            // A view into buffer_, so it has to be used or copied before the next call to Next or
            // TakeRest.
            bytes_ = std::string_view(rest, length);
            // A held line keeps its CR in bytes_, so terminator_ is only LF below, and the file's
            // CR LF has to be recognised here from the line's last byte.
            if (firstLineEnd_.empty())
                firstLineEnd_ = end == '\r' ? "\r" : length > 0 && rest[length - 1] == '\r' ? "\r\n" : "\n";
            lineAt_ = bufferAt_ + start_;
            start_ += length + 1;
            converted_ = false;
            terminator_ = end == '\n' ? "\n" : "\r";
            return true;
        }
        // Counted from start_, so the position still holds after Fill has moved the uncut bytes to
        // the front of the buffer.
        searched = size;
        if (inPlace_ && (placing_ || size > maxTextBytes_)) {
            Drop(size);
            searched = 0;
        }
        if (!Fill()) return false;
    }
}

bool TextFileLines::TakeRest() {
    placed_ = false;
    for (;;) {
        // Keeps the memory limit here too, as long as blocks still come.
        if (inPlace_ && (placing_ || buffer_.size() - start_ > maxTextBytes_)) Drop(buffer_.size() - start_);
        if (!Fill()) break;
    }
    if (failed_) return false;
    if (placing_) {
        EndPlace(false);
        return true;
    }
    // The file ended exactly at a line end, so there is no further line, not even an empty one.
    if (start_ >= buffer_.size()) return false;
    terminator_ = "";
    lineAt_ = bufferAt_ + start_;
    bytes_ = std::string_view(buffer_.data() + start_, buffer_.size() - start_);
    start_ = buffer_.size();
    converted_ = false;
    return true;
}

bool IsBlankLine(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

std::string_view CutBytesAtLineEnd(std::string_view line) {
    // find gives npos when there is no CR, and substr then takes the whole line.
    line = line.substr(0, line.find('\r'));
    return line.substr(0, line.find('\n'));
}

void KeptLines::Clear() {
    bytes_.clear();
    ends_.clear();
    placed_.clear();
    movedTo_.clear();
}

void KeptLines::Truncate(size_t count) {
    if (count >= ends_.size()) return;
    ends_.resize(count);
    // Cut back to the end of the last line left. After "ab", a placed line and "cde", ends_ is 2,
    // 2, 5; Truncate(2) leaves 2 bytes and the placed line.
    bytes_.resize(ends_.empty() ? 0 : ends_.back());
    while (!placed_.empty() && placed_.back().line >= count) placed_.pop_back();
    // The offsets pair with placed_ by index, so they are void once lines are dropped.
    movedTo_.clear();
}

void KeptLines::Keep(std::string_view bytes) {
    bytes_.append(bytes);
    ends_.push_back(bytes_.size());
}

void KeptLines::KeepPlace(std::wstring_view file, const LinePlace& place) {
    // The index is taken before ends_ grows, so it is that of this very line; placed_ thus stays
    // sorted by line, which Truncate and the loops that write lines out rely on.
    placed_.push_back(Placed{ends_.size(), std::wstring(file), place});
    ends_.push_back(bytes_.size());
}

namespace {

FileResult CopyFailure(std::wstring_view file, const LinePlace& place, const char* what) {
    FileResult r;
    r.ok = false;
    r.error = ERROR_READ_FAULT;
    r.message = std::wstring(file) + L": " + Utf8ToWide(std::string(what)) + L" (a line of " +
                std::to_wstring(place.length) + L" bytes at byte " + std::to_wstring(place.offset) +
                L" kept from it); the file was not rewritten";
    // The thread's last error is set as well, so it agrees with the result whichever step failed.
    SetLastError(r.error);
    return r;
}

}  // namespace

FileResult CopyPlacedLine(SafeFileWriter& writer, std::wstring_view file, const LinePlace& place, std::string& block) {
    CFile from;
    if (!from.Open(file, CFile::modeRead | CFile::shareDenyNone))
        return CopyFailure(file, place, "the file read is gone");
    // Only a shorter file is refused here; one that has grown by appending still holds the line at
    // its offset.
    if (from.GetLength() < place.offset + place.length) return CopyFailure(file, place, "the file read was cut short");
    if (from.Seek(static_cast<int64_t>(place.offset), CFile::begin) != static_cast<int64_t>(place.offset))
        return CopyFailure(file, place, "the file read cannot be read");
    LineChecksum checksum;
    // A line of 2.5 MB goes out as two full blocks and a half one; `block` belongs to the caller,
    // so its memory serves for the next line too.
    for (uint64_t left = place.length; left > 0;) {
        block.resize(static_cast<size_t>(std::min<uint64_t>(left, kCopyBlock)));
        if (from.Read(block.data(), static_cast<UINT>(block.size())) != block.size())
            return CopyFailure(file, place, "the file read cannot be read");
        checksum.Add(block);
        writer.Write(block);
        left -= block.size();
    }
    // The checksum is known only after the bytes went to the writer, so on this failure the output
    // already holds the wrong line and must be abandoned.
    if (checksum.Value() != place.checksum) return CopyFailure(file, place, "the file read changed since it was read");
    return {};
}

void KeptLines::WriteHeldTo(SafeFileWriter& writer) const {
    size_t begin = 0;
    auto placed = placed_.begin();
    for (size_t i = 0; i < ends_.size(); ++i) {
        if (placed != placed_.end() && placed->line == i) {
            // A placed line gets no CR LF either, so it leaves no empty line behind.
            ++placed;
        } else {
            writer.Write(std::string_view(bytes_).substr(begin, ends_[i] - begin));
            writer.Write("\r\n");
        }
        begin = ends_[i];
    }
}

FileResult KeptLines::WriteTo(SafeFileWriter& writer, uint64_t writtenBefore) {
    movedTo_.clear();
    uint64_t at = writtenBefore;
    std::string block;
    size_t begin = 0;
    auto placed = placed_.begin();
    for (size_t i = 0; i < ends_.size(); ++i) {
        if (placed != placed_.end() && placed->line == i) {
            // Taken before the copy, as the offset where the line begins. With writtenBefore 100
            // and a held line of 5 bytes ahead, that is 100 + 5 + 2 = 107.
            movedTo_.push_back(at);
            FileResult copied = CopyPlacedLine(writer, placed->file, placed->place, block);
            if (!copied) return copied;
            at += placed->place.length;
            ++placed;
        } else {
            writer.Write(std::string_view(bytes_).substr(begin, ends_[i] - begin));
            at += ends_[i] - begin;
        }
        writer.Write("\r\n");
        at += 2;
        begin = ends_[i];
    }
    return {};
}

void KeptLines::Moved(std::wstring_view file, const std::vector<uint64_t>& offsets) {
    // Offsets match placed lines by order. Length and checksum stay, since the bytes copied are
    // the same.
    for (size_t i = 0; i < placed_.size() && i < offsets.size(); ++i) {
        placed_[i].file = file;
        placed_[i].place.offset = offsets[i];
    }
    movedTo_.clear();
}

void KeptLines::Rewritten(std::wstring_view file) {
    for (size_t i = 0; i < placed_.size() && i < movedTo_.size(); ++i) {
        placed_[i].file = file;
        placed_[i].place.offset = movedTo_[i];
    }
    // Used up: a second call without another WriteTo changes nothing.
    movedTo_.clear();
}

std::vector<std::string> KeptLines::AsBytes() const {
    std::vector<std::string> out;
    out.reserve(ends_.size());
    size_t begin = 0;
    auto placed = placed_.begin();
    for (size_t i = 0; i < ends_.size(); ++i) {
        if (placed != placed_.end() && placed->line == i) {
            std::string line(static_cast<size_t>(placed->place.length), '\0');
            CFile from;
            if (!from.Open(placed->file, CFile::modeRead | CFile::shareDenyNone) ||
                from.Seek(static_cast<int64_t>(placed->place.offset), CFile::begin) !=
                    static_cast<int64_t>(placed->place.offset) ||
                from.Read(line.data(), static_cast<UINT>(line.size())) != line.size())
                line.clear();
            out.push_back(std::move(line));
            ++placed;
        } else {
            out.emplace_back(std::string_view(bytes_).substr(begin, ends_[i] - begin));
        }
        begin = ends_[i];
    }
    return out;
}

std::vector<std::wstring> KeptLines::AsText() const {
    std::vector<std::wstring> out;
    for (const std::string& line : AsBytes()) out.push_back(MbToWide(line));
    return out;
}

std::string TextForm::Encode(std::wstring_view line) const {
    std::string bytes = utf8 ? WideToUtf8(line) : WideToMb(line);
    // Only a CR LF at the very end is replaced, after encoding: with lineEnd LF, "a,b" and CR LF
    // becomes "a,b" and LF. Text without it passes unchanged, which lets EncodeOver encode single
    // fields.
    if (lineEnd != "\r\n" && bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
        bytes.replace(bytes.size() - 2, 2, lineEnd);
    return bytes;
}

namespace {
// The comma-ended fields of a line, and what follows the last comma.
template <class Char>
std::vector<std::basic_string_view<Char>> CommaFields(std::basic_string_view<Char> line) {
    std::vector<std::basic_string_view<Char>> fields;
    size_t start = 0;
    for (size_t comma = line.find(Char(',')); comma != line.npos; comma = line.find(Char(','), start)) {
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    // Added even when empty, so n commas always give n + 1 fields: "a,b," gives "a", "b" and "".
    fields.push_back(line.substr(start));
    return fields;
}

std::wstring_view WithoutCrLf(std::wstring_view line) {
    if (line.ends_with(L"\r\n")) line.remove_suffix(2);
    return line;
}
}  // namespace

std::string TextForm::EncodeOver(std::wstring_view line, std::wstring_view readAs, std::string_view row) const {
    const bool ended = line.ends_with(L"\r\n");
    const auto fields = CommaFields(WithoutCrLf(line));
    const auto was = CommaFields(WithoutCrLf(readAs));
    // The raw row can be split at the comma byte because neither GBK nor UTF-8 uses it inside a
    // longer character.
    const auto bytes = CommaFields(row);
    // A row whose fields are not those it was read as is no guide: the line as written.
    if (was.size() != bytes.size()) return Encode(line);
    std::string out;
    out.reserve(row.size() + 16);
    for (size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) out += ',';
        // The text after the last comma, in either line, is encoded anew even if equal. With
        // readAs "1,2.50,x", row "1,2.5,x" and line "1,2.50,y" the result is "1,2.5,y": the row's
        // own 2.5 survives.
        const bool commaEnded = k + 1 < fields.size() && k + 1 < was.size();
        if (commaEnded && fields[k] == was[k])
            out.append(bytes[k]);
        else
            out += Encode(fields[k]);
    }
    if (ended) out += lineEnd;
    return out;
}

TextForm TextFormOf(std::wstring_view devicePath) {
    TextForm form;
    TextFileLines lines(64 * 1024);
    if (!lines.Open(devicePath)) return form;
    form.utf8 = lines.Utf8();
    // Must precede Next, so that a first line of any length is passed over without being held.
    lines.KeepLongLinesInPlace();
    if (lines.Next()) form.lineEnd = std::string(lines.FirstLineEnd());
    return form;
}

namespace {
constexpr size_t kRewriteBlock = 1 << 20;
}  // namespace

void LineRewrite::Put(std::string_view bytes) {
    // Leaves endsInsideALine_ as it was, which matters when Copy puts the empty terminator of an
    // unended last line.
    if (bytes.empty()) return;
    out_.append(bytes);
    endsInsideALine_ = bytes.back() != '\n' && bytes.back() != '\r';
    if (out_.size() >= kRewriteBlock) Flush();
}

// Bytes below the block size wait in out_ and leave it only here, so the last Put or Copy needs a
// Flush after it.
void LineRewrite::Flush() {
    writer_.Write(out_);
    written_ += out_.size();
    out_.clear();
}

FileResult LineRewrite::Copy(const TextFileLines& lines) {
    // Place() describes the line only if the reader keeps long lines in place, so that mode is a
    // precondition for lines over its limit.
    if (lines.TooLong()) {
        // CopyPlacedLine writes past out_ straight to the writer. Pending bytes must go first, or
        // the lines would change order and written_ would not be this line's offset.
        Flush();
        placedAt_.push_back(written_);
        const FileResult copied = CopyPlacedLine(writer_, file_, lines.Place(), block_);
        if (!copied) return copied;
        written_ += lines.Place().length;
        endsInsideALine_ = true;
    } else {
        // These bytes include a byte-order mark and any CR before the LF, so with the terminator
        // the line goes out as it was read.
        Put(lines.Bytes());
    }
    Put(lines.Terminator());
    return {};
}
