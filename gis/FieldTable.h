#pragma once
// Attribute schema, values and records. Names and texts are code-page-936
// bytes, as they stand in the .dbf.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelagor::gis {

enum FieldType : int { kFieldInt = 1, kFieldFloat = 2, kFieldString = 3, kFieldLogical = 4, kFieldDate = 5 };

class CFieldDef {
public:
    static constexpr size_t kMaxNameBytes = 10;
    CFieldDef(const std::string& name, const std::string& alias, int type, int width);
    const std::string& GetName() const { return name_; }
    const std::string& GetAlias() const { return alias_; }
    int GetType() const { return type_; }
    int GetWidth() const { return width_; }
    void SetAlias(const std::string& text);

private:
    std::string name_;
    std::string alias_;
    int type_;
    int width_;
};

class CFieldTable {
public:
    // Returns the new definition; its name is cut to 10 bytes.
    CFieldDef* AddField(const std::string& name, const std::string& alias, int type, int width);
    int GetCount() const { return static_cast<int>(fields_.size()); }
    const CFieldDef* GetAt(int i) const;
    const CFieldDef* Find(const std::string& name) const;
    int IndexOf(const std::string& name) const;
    void Clear();

private:
    std::vector<std::unique_ptr<CFieldDef>> fields_;
    std::map<std::string, CFieldDef*> byName_;
};

class CFieldValue {
public:
    enum Kind : int { kEmpty = 0, kInt = 1, kDouble = 2, kText = 3 };
    int GetValueType() const { return kind_; }
    bool IsEmpty() const { return kind_ == kEmpty; }
    int32_t GetInt() const { return kind_ == kInt ? int_ : 0; }
    double GetDouble() const { return kind_ == kDouble ? double_ : 0.0; }
    void SetInt(int32_t v);
    void SetDouble(double v);
    void SetText(const std::string& s);
    // The value as text: integers in decimal, doubles with 8 decimals, text as stored.
    const std::string& ToText();

private:
    Kind kind_ = kEmpty;
    int32_t int_ = 0;
    double double_ = 0.0;
    std::string text_;
};

class CFeatureRecord {
public:
    CFeatureRecord(int id, const CFieldTable* table);
    virtual ~CFeatureRecord() = default;
    int GetId() const { return id_; }
    const CFieldTable* GetFieldTable() const { return table_; }
    int GetValueCount() const { return static_cast<int>(values_.size()); }
    // Null beyond the record's slots (fields added after the record was made).
    CFieldValue* GetValue(int i);
    const CFieldValue* GetValue(int i) const;
    CFieldValue* GetValueByName(const std::string& name);

private:
    int id_;
    const CFieldTable* table_;
    std::vector<CFieldValue> values_;
};

}  // namespace pelagor::gis
