// Checks that a reader and its writer keep a file's meaning from the input to
// the first save: every row the reader took means the same after the save, and
// every row it did not take is in the saved file byte for byte. Shared by the
// fuzz targets (which trap) and the property tests (which report).
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/base/TextRows.h"
#include "shell/settings/ParamFile.h"

namespace roundtrip {

// Rows as the data-store readers cut them: a row ends at LF, or at CR once no
// LF is left in the rest; a CR before the LF is not part of it; the text after
// the last line end is a row of its own (torn).
inline std::vector<std::string_view> Rows(std::string_view bytes) {
    std::vector<std::string_view> rows;
    const size_t lastLf = bytes.rfind('\n');
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = lastLf != std::string_view::npos && start <= lastLf ? bytes.find('\n', start) : bytes.find('\r', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view row = bytes.substr(start, end - start);
        if (!row.empty() && row.back() == '\r' && end < bytes.size() && bytes[end] == '\n') row.remove_suffix(1);
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// Rows as the readers built on TextRows take them (templates, background
// lists): TextRows' rows, without the byte-order mark of a UTF-8 file's first
// row and, for a reader that drops it (dropLastCr), without a CR left at a
// row's end (a line ended CR CR LF).
inline std::vector<std::string_view> TextFileRows(std::string_view bytes, bool dropLastCr) {
    TextRows cut;
    cut.Cut(bytes);
    std::vector<std::string_view> rows;
    size_t at = 0;
    for (size_t i = 0; i < cut.Rows().size(); ++i) {
        const TextRow& r = cut.Rows()[i];
        std::string_view row = bytes.substr(std::min(at, bytes.size()), r.bytes.size());
        at += r.bytes.size() + r.end.size();
        if (i == 0 && cut.Utf8() && row.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
            row.remove_prefix(kUtf8ByteOrderMark.size());
        if (dropLastCr && !row.empty() && row.back() == '\r') row.remove_suffix(1);
        rows.push_back(row);
    }
    return rows;
}

// Rows as the settings reader cuts them: every CR and every LF ends one.
inline std::vector<std::string_view> SettingRows(std::string_view bytes, std::vector<bool>* ended = nullptr) {
    std::vector<std::string_view> rows;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        const bool isEnded = end != std::string_view::npos;
        if (!isEnded) end = bytes.size();
        if (end > start) {
            rows.push_back(bytes.substr(start, end - start));
            if (ended) ended->push_back(isEnded);
        }
        start = end + 1;
    }
    return rows;
}

inline bool IsBlank(std::string_view row) {
    for (char c : row)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

// Whether every row of `kept` is a whole row of `file` (cut by `cut`), counting repeats.
template <class Cut>
bool HoldsEveryRow(std::string_view file, const std::vector<std::string>& kept, Cut cut, std::string* missing = nullptr) {
    std::unordered_multiset<std::string_view> rows;
    for (std::string_view r : cut(file)) rows.insert(r);
    for (const std::string& k : kept) {
        auto it = rows.find(k);
        if (it == rows.end()) {
            if (missing) *missing = k;
            return false;
        }
        rows.erase(it);
    }
    return true;
}

// A settings key the program reads, with the kind it reads it as and, for a
// number an entry types, the range outside which it does not take it.
enum class Kind { Text, Int, Double };
struct Key {
    std::wstring name;
    Kind kind;
    std::optional<ValueRange> range = std::nullopt;
};

// The value of a key as the program takes it, as text at the written precision;
// empty optional when the program does not take it from this file.
inline bool ReadAs(const CParamFile& file, const Key& key, std::wstring& out) {
    switch (key.kind) {
        case Kind::Text: return file.ReadString(key.name, out);
        case Kind::Int: {
            int32_t v = 0;
            if (!(key.range ? file.ReadInt(key.name, v, *key.range) : file.ReadInt(key.name, v))) return false;
            out = FormatW(L"%d", v);
            return true;
        }
        case Kind::Double: {
            double v = 0;
            if (!(key.range ? file.ReadDouble(key.name, v, *key.range) : file.ReadDouble(key.name, v))) return false;
            out = FormatW(L"%.10f", v);
            return true;
        }
    }
    return false;
}

// The rows of a settings file from `input` to its first save `saved`: every
// row the settings reader did not take as a value of one of `keys` (other
// keys, a key's later rows, values that are not of the key's kind, text) is in
// the save byte for byte, and each value it took reads as the same value of
// its kind from the save, unless `checkValues` is false (the caller then
// compares what its object made of them: a value out of the object's range
// is replaced by the one it uses). `why` says what broke.
inline bool SettingsKept(std::string_view input, std::string_view saved, const std::vector<Key>& keys, std::string* why,
                         bool checkValues = true) {
    CParamFile in, out;
    in.LoadBytes(input);
    out.LoadBytes(saved);
    std::vector<bool> ended;
    const std::vector<std::string_view> rows = SettingRows(input, &ended);
    std::unordered_set<std::wstring> firstSeen;
    std::vector<std::string> mustKeep;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string_view row = rows[i];
        bool taken = false;
        if (row.front() == '[') {
            const std::wstring text = MbToWide(row);
            for (const Key& key : keys) {
                if (text.size() < key.name.size() + 2 || text.compare(1, key.name.size(), key.name) != 0 ||
                    text[key.name.size() + 1] != L']')
                    continue;
                std::wstring value;
                const bool first = firstSeen.insert(key.name).second;
                // The reader never takes a last row without a line end; a key
                // written puts its row in that one's place, once.
                if (first && !ended[i]) {
                    taken = true;
                    break;
                }
                taken = first && ReadAs(in, key, value);
                if (taken && checkValues) {
                    std::wstring again;
                    if (!ReadAs(out, key, again) || again != value) {
                        if (why) *why = "value changed: " + std::string(row);
                        return false;
                    }
                }
                break;
            }
        }
        if (!taken) mustKeep.emplace_back(row);
    }
    std::string missing;
    if (!HoldsEveryRow(saved, mustKeep, [](std::string_view f) { return SettingRows(f); }, &missing)) {
        if (why) *why = "row lost: " + missing;
        return false;
    }
    return true;
}

}  // namespace roundtrip
