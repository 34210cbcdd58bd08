// A small text file's rows as they lie, so that a rewrite gives back every row it
// does not mean to change byte for byte: each row's bytes and what ends it, the
// file's encoding (UTF-8 after a byte-order mark, else GBK) and its own line end,
// which the rows it gains take too.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TextRow {
    std::string bytes;  // without what ends it (a CR before an LF ends it too)
    std::string end;    // "\r\n", "\n", "\r", or "" for a last row without any
};

class TextRows {
public:
    // Cuts rows as every reader of the program's text files does: up to the
    // file's last LF a row ends at LF (a CR before it included), after it at CR.
    void Cut(std::string_view fileBytes);
    const std::vector<TextRow>& Rows() const { return rows_; }
    bool Utf8() const { return utf8_; }
    // The line end the file uses (its first), "\r\n" for a file without one.
    std::string_view LineEnd() const { return lineEnd_; }
    std::wstring Decode(std::string_view bytes) const;
    std::string Encode(std::wstring_view text) const;

    // The file anew: its rows in order, each row an entry (isEntry) paired in
    // order with the entries given; a pair is kept as it stands when `same`
    // says the row already holds the entry, else the entry is written in its
    // place. Entries beyond the file's go after its last entry row (at the end
    // when it has none, before a last row without a line end); entry rows
    // beyond the entries are left out; every other row stays as it is.
    std::string Merge(const std::vector<bool>& isEntry, const std::vector<std::wstring>& entries,
                      const std::function<bool(size_t row, size_t entry)>& same) const;

private:
    std::vector<TextRow> rows_;
    bool utf8_ = false;
    std::string lineEnd_ = "\r\n";
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
