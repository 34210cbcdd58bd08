// Attribute templates: one extended property a surveyor fills in for stored
// records (its title and the values offered for it), kept per project in a
// ".pm" file, and the plain option lists (".txt", one value per line).
#pragma once
#include <memory>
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
    bool ExportOptions(const std::wstring& path) const;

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
    void FreeStorage() { items_.clear(); }

    // Appends the templates of a ".pm" file to those already held.
    bool Load(const std::wstring& path);
    // Rewrites the ".pm" file safely. An empty list writes an empty file, so
    // templates the user deleted do not come back at the next open.
    bool Save(const std::wstring& path) const;

private:
    std::vector<std::unique_ptr<PropertyTemplate>> items_;
};
