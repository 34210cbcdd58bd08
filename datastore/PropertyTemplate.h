// Attribute templates: one extended property a surveyor fills in for stored
// records (its title and the values offered for it), kept per project in a
// ".pm" file, and the plain option lists (".txt", one value per line).
#pragma once
#include <memory>

#include "platform/base/TextRows.h"
#include <string>
#include <vector>

class PropertyTemplate {
public:
    std::wstring strTitle;
    std::wstring strContent;  // working value of the screens; never stored in the file

    int GetOptionCount() const { return static_cast<int>(m_Options.size()); }
    void ClearOptions() { m_Options.clear(); }
    // Empty texts are never added.
    void AddOption(const std::wstring& option);
    // Empty text when the index is out of range.
    std::wstring GetOption(int index) const;
    const std::vector<std::wstring>& Options() const { return m_Options; }

    // Appends the non-empty lines of a text file to the options (nothing is cleared).
    bool ImportOptions(const std::wstring& path);
    // Writes the options, one per line; false without options (the file is left alone).
    // A refused write says why in *reason; with `keptIn` the options are the
    // program's own list and a refusal keeps them beside the file (*keptIn says
    // where, "" when nowhere).
    bool ExportOptions(const std::wstring& path, std::wstring* reason = nullptr, std::wstring* keptIn = nullptr) const;

private:
    std::vector<std::wstring> m_Options;
};

// The project's ordered list of templates. The list owns its templates.
class PropertyTemplateList {
public:
    PropertyTemplateList() = default;
    PropertyTemplateList(const PropertyTemplateList& other);
    PropertyTemplateList& operator=(const PropertyTemplateList& other);
    PropertyTemplateList(PropertyTemplateList&&) noexcept = default;
    PropertyTemplateList& operator=(PropertyTemplateList&&) noexcept = default;

    void Add(std::unique_ptr<PropertyTemplate> item);  // null is ignored
    PropertyTemplate* GetAt(int index) const;          // null when out of range
    int GetCount() const { return static_cast<int>(items_.size()); }
    bool MoveUp(int index);
    bool MoveDown(int index);
    void RemoveAt(int index);
    // The templates go; lines kept from the file stay for the next save.
    void ClearTemplates() { items_.clear(); }
    void FreeStorage() {
        items_.clear();
        keptBefore_.clear();
        keptAfter_.clear();
        rows_ = TextRows();
        rowMeanings_.clear();
    }

    // Appends the templates of a ".pm" file to those already held. Lines that
    // belong to no template (before the first title, holding a stray CR, too
    // long for a value, past the file's bound of lines) are kept as their bytes.
    bool Load(const std::wstring& path);
    // Rewrites the ".pm" file safely. Over the rows of the file last read, every
    // row keeps its place and bytes but for the template rows that changed
    // (kept lines stay where they were; rows it gains take its line ends and
    // encoding); a list read from no file writes its templates. An empty list
    // writes no template, so templates the user deleted do not come back at
    // the next open. A refusal says why in *reason, and with `keptIn` keeps the
    // templates beside the file (*keptIn says where, "" when nowhere).
    bool Save(const std::wstring& path, std::wstring* reason = nullptr, std::wstring* keptIn = nullptr) const;
    // The kept lines, as their bytes, in the order they are written back.
    std::vector<std::string> KeptLines() const;

private:
    std::vector<std::unique_ptr<PropertyTemplate>> items_;
    std::vector<std::string> keptBefore_;
    std::vector<std::string> keptAfter_;
    // The file last read, row by row, and what each of its template rows says
    // (a title or an option, tagged; empty for a row of no template).
    TextRows rows_;
    std::vector<std::wstring> rowMeanings_;
};
