#include "datastore/PropertyTemplate.h"

#include <utility>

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
    std::wstring text;
    if (!ReadTextFile(device, text, CParamFile::kMaxFileBytes)) return false;

    PropertyTemplate* current = nullptr;
    auto addOption = [&current](std::wstring option) {
        if (current) current->AddOption(Trim(option));
    };
    TextLineCutter cutter(text);
    std::wstring_view raw;
    for (int n = 0; n < kMaxLines && cutter.Next(raw); ++n) {
        std::wstring line = Trimmed(CutAtLineEnd(raw));
        if (line.empty()) continue;
        if (line == kTitleTag) {
            // A template saved without a title: its options stay its own and
            // never join the template before it.
            auto item = std::make_unique<PropertyTemplate>();
            current = item.get();
            items_.push_back(std::move(item));
        } else if (line.size() <= kTitleTag.size()) {
            addOption(line);
        } else if (std::wstring_view(line).substr(0, kTitleTag.size()) == kTitleTag) {
            std::wstring title = Trimmed(std::wstring_view(line).substr(kTitleTag.size()));
            if (title.empty()) continue;
            auto item = std::make_unique<PropertyTemplate>();
            item->strTitle = title;
            current = item.get();
            items_.push_back(std::move(item));
        } else if (std::wstring_view(line).substr(0, kContentTag.size()) == kContentTag) {
            addOption(std::wstring(std::wstring_view(line).substr(kContentTag.size())));
        } else {
            addOption(line);
        }
    }
    addOption(std::wstring(cutter.Rest()));
    return true;
}

bool PropertyTemplateList::Save(const std::wstring& path) const {
    std::wstring device = Trimmed(path);
    if (device.empty()) return false;
    std::wstring text;
    for (const auto& item : items_) {
        text += std::wstring(kTitleTag) + item->strTitle + L"\r\n";
        for (const auto& option : item->Options()) text += std::wstring(kContentTag) + option + L"\r\n";
    }
    return static_cast<bool>(SafeWriteFile(device, WideToMb(text)));
}
