#include "datastore/FileLines.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Text.h"

namespace {
constexpr size_t kTailBlock = 64 * 1024;
}  // namespace

bool TextFileLines::Open(std::wstring_view devicePath) {
    if (!file_.Open(devicePath, CFile::modeRead | CFile::shareDenyNone)) return false;
    fileSize_ = file_.GetLength();
    // Where the last LF lies decides how every line is cut, so find it first,
    // reading back from the end (a file of CR lines is read back to its start).
    std::string tail;
    for (uint64_t end = fileSize_; end > 0 && lastLf_ == 0;) {
        const uint64_t from = end > kTailBlock ? end - kTailBlock : 0;
        tail.resize(static_cast<size_t>(end - from));
        SetLastError(ERROR_SUCCESS);
        if (file_.Seek(static_cast<int64_t>(from), CFile::begin) != static_cast<int64_t>(from)) return false;
        if (file_.Read(tail.data(), static_cast<UINT>(tail.size())) != tail.size()) return false;
        if (const void* lf = memrchr(tail.data(), '\n', tail.size()))
            lastLf_ = from + static_cast<uint64_t>(static_cast<const char*>(lf) - tail.data()) + 1;
        end = from;
    }
    file_.SeekToBegin();
    // A small file is read in one block of its own size: a block bigger than
    // the file would only touch fresh memory.
    blockBytes_ = static_cast<size_t>(std::min<uint64_t>(blockBytes_, std::max<uint64_t>(fileSize_ + 1, 4096)));
    buffer_.reserve(blockBytes_ + kTailBlock);
    return true;
}

bool TextFileLines::Fill() {
    if (ended_ || failed_) return false;
    if (start_ > 0) {
        buffer_.erase(0, start_);
        bufferAt_ += start_;
        start_ = 0;
    }
    const size_t have = buffer_.size();
    buffer_.resize(have + blockBytes_);
    SetLastError(ERROR_SUCCESS);
    const UINT n = file_.Read(buffer_.data() + have, static_cast<UINT>(blockBytes_));
    buffer_.resize(have + n);
    if (n == 0) {
        ended_ = true;
        failed_ = GetLastError() != ERROR_SUCCESS;
        return false;
    }
    return true;
}

std::wstring_view TextFileLines::Text() const {
    if (converted_) return text_;
    converted_ = true;
    if (TooLong()) {
        text_.clear();
        return text_;
    }
    text_.resize(bytes_.size());
    for (size_t i = 0; i < bytes_.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes_[i]);
        if (c >= 0x80) {
            text_ = MbToWide(bytes_);
            return text_;
        }
        text_[i] = static_cast<wchar_t>(c);
    }
    return text_;
}

bool TextFileLines::Next() {
    // A long line spans many blocks: each block is searched once.
    size_t searched = 0;
    for (;;) {
        const char* rest = buffer_.data() + start_;
        const size_t size = buffer_.size() - start_;
        // Up to the file's last LF lines end at LF; after it, at CR.
        const char end = bufferAt_ + start_ < lastLf_ ? '\n' : '\r';
        if (const void* at = std::memchr(rest + searched, end, size - searched)) {
            const size_t length = static_cast<size_t>(static_cast<const char*>(at) - rest);
            bytes_ = std::string_view(rest, length);
            start_ += length + 1;
            converted_ = false;
            return true;
        }
        searched = size;
        if (!Fill()) return false;
    }
}

bool TextFileLines::TakeRest() {
    while (Fill()) {
    }
    if (failed_ || start_ >= buffer_.size()) return false;
    bytes_ = std::string_view(buffer_.data() + start_, buffer_.size() - start_);
    start_ = buffer_.size();
    converted_ = false;
    return true;
}

bool IsBlankLine(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

std::string_view CutBytesAtLineEnd(std::string_view line) {
    line = line.substr(0, line.find('\r'));
    return line.substr(0, line.find('\n'));
}

void WriteKeptLines(SafeFileWriter& writer, std::string_view kept, const std::vector<size_t>& ends)
{
    size_t begin = 0;
    for (size_t end : ends) {
        writer.Write(kept.substr(begin, end - begin));
        writer.Write("\r\n");
        begin = end;
    }
}

std::vector<std::wstring> KeptLinesAsText(std::string_view kept, const std::vector<size_t>& ends)
{
    std::vector<std::wstring> out;
    out.reserve(ends.size());
    size_t begin = 0;
    for (size_t end : ends) {
        out.push_back(MbToWide(kept.substr(begin, end - begin)));
        begin = end;
    }
    return out;
}

std::vector<std::string> KeptLinesAsBytes(std::string_view kept, const std::vector<size_t>& ends)
{
    std::vector<std::string> out;
    out.reserve(ends.size());
    size_t begin = 0;
    for (size_t end : ends) {
        out.emplace_back(kept.substr(begin, end - begin));
        begin = end;
    }
    return out;
}
