#include "datastore/PropertyTemplate.h"

#include <utility>

#include "datastore/FileLines.h"
#include "datastore/TextLines.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "shell/settings/ParamFile.h"

// Templates and option lists are settings: a file beyond the settings files' bound is
// not one, and is refused instead of filling the device's memory.
namespace {
constexpr std::wstring_view kTitleTag = L"[PROPERTY   TITLE]";
constexpr std::wstring_view kContentTag = L"[PROPERTY CONTENT]";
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
    std::wstring text;
    if (!ReadTextFile(device, text, CParamFile::kMaxFileBytes)) return false;
    TextLineCutter cutter(text);
    std::wstring_view line;
    for (int n = 0; n < kMaxLines && cutter.Next(line); ++n) AddOption(std::wstring(CutAtLineEnd(line)));
    AddOption(std::wstring(cutter.Rest()));
    return true;
}

bool PropertyTemplate::ExportOptions(const std::wstring& path) const {
    if (m_Options.empty()) return false;
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::wstring text;
    for (const auto& option : m_Options) text += option + L"\r\n";
    return static_cast<bool>(SafeWriteFile(device, WideToMb(text)));
}

PropertyTemplateList::PropertyTemplateList(const PropertyTemplateList& other) { *this = other; }

PropertyTemplateList& PropertyTemplateList::operator=(const PropertyTemplateList& other) {
    if (this == &other) return *this;
    std::vector<std::unique_ptr<PropertyTemplate>> copy;
    copy.reserve(other.items_.size());
    for (const auto& item : other.items_) copy.push_back(std::make_unique<PropertyTemplate>(*item));
    items_ = std::move(copy);
    keptBefore_ = other.keptBefore_;
    keptAfter_ = other.keptAfter_;
    return *this;
}

void PropertyTemplateList::Add(std::unique_ptr<PropertyTemplate> item) {
    if (item) items_.push_back(std::move(item));
}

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
    TextFileLines lines;
    if (!lines.Open(device) || lines.FileSize() > CParamFile::kMaxFileBytes) return false;

    std::vector<std::unique_ptr<PropertyTemplate>> items;
    std::vector<std::string> before, after;
    PropertyTemplate* current = nullptr;
    int given = 0;  // titles and options read; each is one line when written back
    auto take = [&](std::string_view bytes) {
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        if (IsBlankLine(bytes)) return;
        // A CR inside a line would cut what follows it off a value.
        if (given >= kMaxLines) {
            after.emplace_back(bytes);
            return;
        }
        if (lines.TooLong() || bytes.find('\r') != std::string_view::npos) {
            before.emplace_back(bytes);
            return;
        }
        const std::wstring line = Trimmed(MbToWide(bytes));
        const std::wstring_view view(line);
        if (view.substr(0, kTitleTag.size()) == kTitleTag) {
            // A template saved without a title: its options stay its own and
            // never join the template before it.
            auto item = std::make_unique<PropertyTemplate>();
            item->strTitle = Trimmed(view.substr(kTitleTag.size()));
            current = item.get();
            items.push_back(std::move(item));
            ++given;
            return;
        }
        if (!current) {
            before.emplace_back(bytes);
            return;
        }
        const bool tagged = line.size() > kContentTag.size() && view.substr(0, kContentTag.size()) == kContentTag;
        const std::wstring option = tagged ? Trimmed(view.substr(kContentTag.size())) : line;
        if (option.empty()) {
            before.emplace_back(bytes);
            return;
        }
        current->AddOption(option);
        ++given;
    };
    while (lines.Next()) take(lines.Bytes());
    if (lines.TakeRest()) take(lines.Bytes());
    if (lines.Failed()) return false;
    for (auto& item : items) items_.push_back(std::move(item));
    for (auto& line : before) keptBefore_.push_back(std::move(line));
    for (auto& line : after) keptAfter_.push_back(std::move(line));
    return true;
}

std::vector<std::string> PropertyTemplateList::KeptLines() const {
    std::vector<std::string> all = keptBefore_;
    all.insert(all.end(), keptAfter_.begin(), keptAfter_.end());
    return all;
}

bool PropertyTemplateList::Save(const std::wstring& path) const {
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::string bytes;
    for (const auto& line : keptBefore_) bytes += line + "\r\n";
    std::wstring text;
    for (const auto& item : items_) {
        text += std::wstring(kTitleTag) + item->strTitle + L"\r\n";
        for (const auto& option : item->Options()) text += std::wstring(kContentTag) + option + L"\r\n";
    }
    bytes += WideToMb(text);
    for (const auto& line : keptAfter_) bytes += line + "\r\n";
    return static_cast<bool>(SafeWriteFile(device, bytes));
}
