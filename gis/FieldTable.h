#pragma once
// Attribute schema, values and records. Names and texts are code-page-936
// bytes, as they stand in the .dbf.
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/LargePages.h"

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

class CFieldValue;

// The attribute rows of a dataset read from a .dbf, kept as the file's own
// bytes: a record's values are made from its row only when first asked for,
// so a large layer holds about the .dbf's size instead of a value per field.
class CDbfRows {
public:
    struct Field {
        int type;
        size_t offset;  // within the row (after the deletion flag)
        size_t width;
    };
    CDbfRows(std::vector<Field> fields, size_t rowWidth) : fields_(std::move(fields)), rowWidth_(rowWidth) {}
    // Appends rowWidth bytes; returns the row's number.
    uint32_t Append(const char* row);
    // Room for this many rows in all, so that appending them copies nothing.
    void Reserve(size_t rows) { bytes_.reserve(rows * rowWidth_); }
    // Gives back spare room when it is more than a quarter of it.
    void ShrinkToFit() {
        if (bytes_.capacity() - bytes_.size() > bytes_.capacity() / 4) bytes_.shrink_to_fit();
    }
    // Values of the row's fields, as many as both hold.
    void Fill(uint32_t row, CFieldValue* values, size_t count) const;
    // One field's value; false when the row or the field is not there.
    bool FillOne(uint32_t row, size_t field, CFieldValue& value) const;

private:
    // A field reaching past the row is never read: its value stays empty.
    bool Fits(const Field& f) const { return f.offset <= rowWidth_ && f.width <= rowWidth_ - f.offset; }

    std::vector<Field> fields_;
    size_t rowWidth_;
    // A large layer's rows run to tens of megabytes: in large pages.
    std::pmr::vector<char> bytes_{LargePages()};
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
    // The rows the dataset's records were read from, if any.
    void SetRows(std::shared_ptr<const CDbfRows> rows) { rows_ = std::move(rows); }
    const CDbfRows* GetRows() const { return rows_.get(); }

private:
    std::shared_ptr<const CDbfRows> rows_;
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
    int GetValueCount() const { return slots_; }
    // Null beyond the record's slots (fields added after the record was made).
    CFieldValue* GetValue(int i);
    const CFieldValue* GetValue(int i) const;
    CFieldValue* GetValueByName(const std::string& name);
    // The value's text (CFieldValue::ToText) without making the record's
    // values: labels read one field of many features.
    std::string GetValueText(int i) const;
    // The values come from this row of the table's rows when first asked for.
    void SetRow(uint32_t row) {
        row_ = static_cast<int32_t>(row);
        values_.reset();
    }

private:
    void MakeValues() const;

    int id_;
    int slots_;
    const CFieldTable* table_;
    // Made on first use (drawing a label, picking, writing): most features of
    // a large background are never asked.
    mutable std::unique_ptr<CFieldValue[]> values_;
    int32_t row_ = -1;
};

}  // namespace pelagor::gis
