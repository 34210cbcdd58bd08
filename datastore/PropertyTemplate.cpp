/*
 * Reads and writes attribute templates and plain option lists as text files, carrying along the
 * lines it could not use. Load cuts a file into rows and records what each one means as a tagged
 * title or option; Save builds the same tagged texts from the templates in memory and merges them
 * over those rows. Every successful read or write is reported to NoteFileRead, and both kinds of
 * file are written through Rewrite, which hands a refusal back to the caller.
 */
#include "datastore/PropertyTemplate.h"

#include <utility>

#include "datastore/FileLines.h"
#include "datastore/TextLines.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/FileStamp.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "shell/settings/ParamFile.h"

// Templates and option lists are settings: a file beyond the settings files' bound is
// not one, and is refused instead of filling the device's memory.
namespace {
constexpr std::wstring_view kTitleTag = L"[PROPERTY   TITLE]";
constexpr std::wstring_view kContentTag = L"[PROPERTY CONTENT]";
// ImportOptions counts each line it cuts against this, empty ones included; Load counts only the
// titles and options it takes.
constexpr int kMaxLines = 100000;
}  // namespace

void PropertyTemplate::AddOption(const std::wstring& option) {
    if (!option.empty()) m_Options.push_back(option);
}

std::wstring PropertyTemplate::GetOption(int index) const {
    if (index < 0 || index >= GetOptionCount()) return {};
    return m_Options[static_cast<size_t>(index)];
}

bool PropertyTemplate::ImportOptions(const std::wstring& path) {
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::string bytes;
    if (!ReadWholeFile(device, bytes, CParamFile::kMaxFileBytes)) return false;
    // What a rewrite of this file may go over.
    NoteFileRead(device, bytes);
    const std::wstring text = MbToWide(bytes);
    TextLineCutter cutter(text);
    std::wstring_view line;
    for (int n = 0; n < kMaxLines && cutter.Next(line); ++n) AddOption(std::wstring(CutAtLineEnd(line)));
    AddOption(std::wstring(cutter.Rest()));
    // True means the file was read, even when it added no option.
    return true;
}

namespace {
// A rewrite of a file the program keeps from its memory: a refusal says why, and
// with `keptIn` keeps the bytes beside the file.
bool Rewrite(const std::wstring& device, const std::string& bytes, std::wstring* reason, std::wstring* keptIn) {
    // Cleared before the write, so that after a success the caller does not find the place of an
    // earlier refusal.
    if (keptIn) keptIn->clear();
    const FileResult written = SafeWriteFile(device, bytes);
    if (written) {
        // What this program wrote is what a later rewrite may go over, as if read.
        NoteFileRead(device, bytes);
        return true;
    }
    if (reason) *reason = written.message;
    if (keptIn) *keptIn = KeepBytesBeside(device, bytes);
    return false;
}
}  // namespace

bool PropertyTemplate::ExportOptions(const std::wstring& path, std::wstring* reason, std::wstring* keptIn) const {
    if (m_Options.empty()) return false;
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::wstring text;
    for (const auto& option : m_Options) text += option + L"\r\n";
    return Rewrite(device, WideToMb(text), reason, keptIn);
}

PropertyTemplateList::PropertyTemplateList(const PropertyTemplateList& other) { *this = other; }

PropertyTemplateList& PropertyTemplateList::operator=(const PropertyTemplateList& other) {
    if (this == &other) return *this;
    // The copy is built aside, so a failed allocation in the loop leaves this list with its old
    // templates. Each template is duplicated, and editing one list does not reach the other.
    std::vector<std::unique_ptr<PropertyTemplate>> copy;
    copy.reserve(other.items_.size());
    for (const auto& item : other.items_) copy.push_back(std::make_unique<PropertyTemplate>(*item));
    items_ = std::move(copy);
    keptBefore_ = other.keptBefore_;
    keptAfter_ = other.keptAfter_;
    rows_ = other.rows_;
    rowMeanings_ = other.rowMeanings_;
    return *this;
}

void PropertyTemplateList::Add(std::unique_ptr<PropertyTemplate> item) {
    if (item) items_.push_back(std::move(item));
}

// The list keeps ownership. The pointer ends with RemoveAt, ClearTemplates or an assignment to the
// list, but survives MoveUp and MoveDown, which swap only the owning pointers.
PropertyTemplate* PropertyTemplateList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

bool PropertyTemplateList::MoveUp(int index) {
    if (index < 1 || index >= GetCount()) return false;
    std::swap(items_[static_cast<size_t>(index)], items_[static_cast<size_t>(index - 1)]);
    return true;
}

bool PropertyTemplateList::MoveDown(int index) {
    // With an empty list the bound is -1, so every index is refused.
    if (index < 0 || index >= GetCount() - 1) return false;
    std::swap(items_[static_cast<size_t>(index)], items_[static_cast<size_t>(index + 1)]);
    return true;
}

void PropertyTemplateList::RemoveAt(int index) {
    if (index >= 0 && index < GetCount()) items_.erase(items_.begin() + index);
}

bool PropertyTemplateList::Load(const std::wstring& path) {
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::string file;
    if (!ReadWholeFile(device, file, CParamFile::kMaxFileBytes)) return false;
    TextRows rows;
    rows.Cut(file);

    // Templates and kept lines are gathered in locals and joined to the list only after the last
    // row has been read.
    std::vector<std::unique_ptr<PropertyTemplate>> items;
    std::vector<std::string> before, after;
    // One text per row, at the row's own index. It stays empty for blank and kept rows, which is
    // how Save tells them from template rows.
    std::vector<std::wstring> meanings(rows.Rows().size());
    // Starts null even when the list already holds templates: rows before this file's first title
    // are kept as bytes and do not join a template from an earlier load.
    PropertyTemplate* current = nullptr;
    int given = 0;  // titles and options read; each is one line when written back
    for (size_t i = 0; i < rows.Rows().size(); ++i) {
        std::string_view bytes = rows.Rows()[i].bytes;
        // Left in place, the mark would stand before a title on the first row and keep it from
        // matching its tag.
        if (i == 0 && rows.Utf8()) bytes.remove_prefix(kUtf8ByteOrderMark.size());
        // One CR at the end belongs to the line end. With it gone, a CR found below lies inside
        // the line.
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        if (IsBlankLine(bytes)) continue;
        // From here on each row that is not blank is kept unread, titles too, so options beyond
        // the bound cannot fall to the wrong template.
        if (given >= kMaxLines) {
            after.emplace_back(bytes);
            continue;
        }
        // A CR inside a line would cut what follows it off a value.
        if (bytes.size() > TextFileLines::kMaxTextBytes || bytes.find('\r') != std::string_view::npos) {
            before.emplace_back(bytes);
            continue;
        }
        const std::wstring line = Trimmed(rows.Decode(bytes));
        const std::wstring_view view(line);
        if (view.substr(0, kTitleTag.size()) == kTitleTag) {
            // A template saved without a title: its options stay its own and
            // never join the template before it.
            auto item = std::make_unique<PropertyTemplate>();
            item->strTitle = Trimmed(view.substr(kTitleTag.size()));
            // Built the same way as the entries in Save, because the two are compared as whole
            // texts. A row "[PROPERTY   TITLE]  Pipe " means "[PROPERTY   TITLE]Pipe", which is
            // what an unchanged template gives back.
            meanings[i] = std::wstring(kTitleTag) + item->strTitle;
            current = item.get();
            items.push_back(std::move(item));
            ++given;
            continue;
        }
        if (!current) {
            before.emplace_back(bytes);
            continue;
        }
        // After a title, a row without the content tag is an option too, taken whole.
        const bool tagged = line.size() > kContentTag.size() && view.substr(0, kContentTag.size()) == kContentTag;
        const std::wstring option = tagged ? Trimmed(view.substr(kContentTag.size())) : line;
        if (option.empty()) {
            before.emplace_back(bytes);
            continue;
        }
        // The tag is added even when the row has none: a bare row "Steel" means "[PROPERTY
        // CONTENT]Steel", so it still matches the entry Save builds for that option.
        meanings[i] = std::wstring(kContentTag) + option;
        current->AddOption(option);
        ++given;
    }
    for (auto& item : items) items_.push_back(std::move(item));
    for (auto& line : before) keptBefore_.push_back(std::move(line));
    for (auto& line : after) keptAfter_.push_back(std::move(line));
    // Templates add up over several loads, but rows and meanings are replaced, and always
    // together, since a meaning is found by its row's index.
    rows_ = std::move(rows);
    rowMeanings_ = std::move(meanings);
    // What a rewrite of this file may go over.
    NoteFileRead(device, file);
    return true;
}

std::vector<std::string> PropertyTemplateList::KeptLines() const {
    std::vector<std::string> all = keptBefore_;
    all.insert(all.end(), keptAfter_.begin(), keptAfter_.end());
    return all;
}

bool PropertyTemplateList::Save(const std::wstring& path, std::wstring* reason, std::wstring* keptIn) const {
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::vector<std::wstring> entries;
    for (const auto& item : items_) {
        // The tag is written even for an empty title: Load needs it to keep this template's
        // options apart from the one before.
        entries.push_back(std::wstring(kTitleTag) + item->strTitle);
        for (const auto& option : item->Options()) entries.push_back(std::wstring(kContentTag) + option);
    }
    std::string bytes;
    // With no rows to merge over, the file is written from scratch with CR LF ends. Kept lines go
    // out as raw bytes around the templates, while only the template texts are converted from wide
    // characters.
    if (rows_.Rows().empty()) {
        for (const auto& line : keptBefore_) bytes += line + "\r\n";
        for (const std::wstring& entry : entries) bytes += WideToMb(entry + L"\r\n");
        for (const auto& line : keptAfter_) bytes += line + "\r\n";
    } else {
        // Blank and kept rows are marked as no entry; the others are compared with the new entries
        // by their exact text. If the options "Steel" and "PVC" were read and the second is now
        // "PE", the row of "Steel" still equals its entry, while the row of "PVC" equals none.
        std::vector<bool> isEntry(rowMeanings_.size());
        for (size_t i = 0; i < rowMeanings_.size(); ++i) isEntry[i] = !rowMeanings_[i].empty();
        bytes = rows_.Merge(isEntry, entries, [&](size_t row, size_t entry) { return rowMeanings_[row] == entries[entry]; });
    }
    return Rewrite(device, bytes, reason, keptIn);
}
