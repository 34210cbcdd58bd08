/*
 * Splits a file's bytes into rows with their line ends and puts them together again around a
 * changed list of entries. Cut must run first: it sets the rows, the encoding and the line end
 * that Decode, Encode and Merge rely on. A byte-order mark stays in the first row's bytes; Decode
 * drops it, Encode never adds one, and Merge takes care that it is not lost or doubled.
 */
#include "platform/base/TextRows.h"

#include "platform/base/Text.h"

void TextRows::Cut(std::string_view bytes)
{
    rows_.clear();
    utf8_ = bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
    const size_t lastLf = bytes.rfind('\n');
    size_t start = 0;
    while (start < bytes.size()) {
        // In "a\rb\r\nc\rd" the last LF is at 4, so the first row is "a\rb" with its CR kept as
        // content; after it CR ends "c", and "d" is left without an end.
        const bool beforeLastLf = lastLf != std::string_view::npos && start <= lastLf;
        const size_t at = bytes.find(beforeLastLf ? '\n' : '\r', start);
        TextRow row;
        if (at == std::string_view::npos) {
            row.bytes = bytes.substr(start);
            rows_.push_back(std::move(row));
            break;
        }
        size_t length = at - start;
        // length > 0 keeps the look back inside this row, also when the file starts with an LF.
        if (beforeLastLf && length > 0 && bytes[at - 1] == '\r') {
            --length;
            row.end = "\r\n";
        } else {
            row.end = std::string(1, bytes[at]);
        }
        row.bytes = bytes.substr(start, length);
        rows_.push_back(std::move(row));
        start = at + 1;
    }
    lineEnd_ = "\r\n";
    for (const TextRow& r : rows_)
        if (!r.end.empty()) {
            lineEnd_ = r.end;
            break;
        }
}

std::wstring TextRows::Decode(std::string_view bytes) const
{
    if (utf8_) {
        if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
        return Utf8ToWide(bytes);
    }
    return MbToWide(bytes);
}

std::string TextRows::Encode(std::wstring_view text) const { return utf8_ ? WideToUtf8(text) : WideToMb(text); }

std::string TextRows::Merge(const std::vector<bool>& isEntry, const std::vector<std::wstring>& entries,
                            const std::function<bool(size_t row, size_t entry)>& same) const
{
    // rows_.size() stands for "no entry row".
    size_t lastEntryRow = rows_.size();
    for (size_t i = 0; i < rows_.size() && i < isEntry.size(); ++i)
        if (isEntry[i])
            lastEntryRow = i;
    std::string out;
    // A mark that stood on a row written anew stays at the file's start.
    const bool markOnEntry = utf8_ && !rows_.empty() && !isEntry.empty() && isEntry[0];
    if (markOnEntry)
        out += kUtf8ByteOrderMark;
    size_t next = 0;  // the next entry to place
    // Places all entries still left. A second call finds none and adds nothing, so it can be
    // called wherever they might belong.
    auto rest = [&] {
        // Rows go after a row without a line end only once it has one.
        if (next < entries.size() && !out.empty() && out.back() != '\n' && out.back() != '\r')
            out += lineEnd_;
        for (; next < entries.size(); ++next) {
            out += Encode(entries[next]);
            out += lineEnd_;
        }
    };
    const bool unendedLast = !rows_.empty() && rows_.back().end.empty();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TextRow& row = rows_[i];
        if (i < isEntry.size() && isEntry[i]) {
            if (next < entries.size()) {
                if (same(i, next)) {
                    // The mark is already in out, so it is cut from the row here.
                    out += markOnEntry && i == 0 ? row.bytes.substr(kUtf8ByteOrderMark.size()) : row.bytes;
                    out += row.end;
                } else {
                    // A rewritten row takes the file's line end, while a kept one has its own,
                    // even if that differs.
                    out += Encode(entries[next]);
                    out += lineEnd_;
                }
                ++next;
            }
            if (i == lastEntryRow)
                rest();
            continue;
        }
        // Without entry rows, new ones go before an unended last row: "a\r\n", "b" and the entry
        // "x" give "a\r\n", "x\r\n", "b".
        if (lastEntryRow == rows_.size() && i + 1 == rows_.size() && unendedLast)
            rest();
        out += row.bytes;
        out += row.end;
    }
    // Still has work to do when there are no entry rows and the last row is ended, or when the
    // file has no rows.
    rest();
    return out;
}
