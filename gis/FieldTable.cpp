/*
 * Keeps the attribute columns of a dataset and turns raw .dbf row bytes into typed values on
 * demand. A record holds a bare pointer to its table, so the table must outlive it. SetRow ties a
 * record to a row number, and the first GetValue parses that row into the record's own array.
 * GetValueText parses one field into a temporary while that array does not exist; afterwards it
 * reads the array, so edits show up in the text.
 */
#include "gis/FieldTable.h"

#include <cstdio>
#include <cstring>

#include "gis/Cp936Cut.h"
#include "platform/base/Format.h"

namespace pelagor::gis {

namespace {
std::string CutAlias(const std::string& text) {
    // An alias holds up to 11 bytes; longer text keeps its first 10.
    return text.size() >= 12 ? Cp936Cut(text, 10) : text;
}
}  // namespace

CFieldDef::CFieldDef(const std::string& name, const std::string& alias, int type, int width)
    : name_(Cp936Cut(name, kMaxNameBytes)), alias_(CutAlias(alias)), type_(type), width_(width) {}

void CFieldDef::SetAlias(const std::string& text) { alias_ = CutAlias(text); }

CFieldDef* CFieldTable::AddField(const std::string& name, const std::string& alias, int type, int width) {
    fields_.push_back(std::make_unique<CFieldDef>(name, alias, type, width));
    CFieldDef* def = fields_.back().get();
    // Keys are the cut names, so a longer spelling finds nothing. On a duplicate name emplace
    // keeps the earlier entry, which agrees with IndexOf returning the first match.
    byName_.emplace(def->GetName(), def);
    return def;
}

const CFieldDef* CFieldTable::GetAt(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= fields_.size()) return nullptr;
    return fields_[i].get();
}

const CFieldDef* CFieldTable::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

int CFieldTable::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->GetName() == name) return static_cast<int>(i);
    return -1;
}

void CFieldTable::Clear() {
    // The map holds bare pointers into fields_, so it goes first. Pointers from AddField, GetAt or
    // Find are dead after this.
    byName_.clear();
    fields_.clear();
}

void CFieldValue::SetInt(int32_t v) {
    kind_ = kInt;
    int_ = v;
    text_.clear();
}

void CFieldValue::SetDouble(double v) {
    kind_ = kDouble;
    double_ = v;
    text_.clear();
}

void CFieldValue::SetText(const std::string& s) {
    kind_ = kText;
    text_ = s;
}

const std::string& CFieldValue::ToText() {
    // The longest finite double takes 309 digits, a sign, a point and 8 decimals: 319 characters,
    // which fit.
    char buf[400];
    if (kind_ == kInt) {
        std::snprintf(buf, sizeof buf, "%d", int_);
        text_ = buf;
    } else if (kind_ == kDouble) {
        std::snprintf(buf, sizeof buf, "%.8f", double_);
        text_ = buf;
    } else if (kind_ == kEmpty) {
        text_.clear();
    }
    return text_;
}

CFeatureRecord::CFeatureRecord(int id, const CFieldTable* table)
    : id_(id), slots_(table ? table->GetCount() : 0), table_(table) {}

void CFeatureRecord::MakeValues() const {
    if (values_ || slots_ == 0) return;
    values_ = std::make_unique<CFieldValue[]>(static_cast<size_t>(slots_));
    const CDbfRows* rows = table_ ? table_->GetRows() : nullptr;
    // row_ is -1 until SetRow; such a record starts with empty values.
    if (rows && row_ >= 0) rows->Fill(static_cast<uint32_t>(row_), values_.get(), static_cast<size_t>(slots_));
}

CFieldValue* CFeatureRecord::GetValue(int i) {
    if (i < 0 || i >= slots_) return nullptr;
    MakeValues();
    return &values_[static_cast<size_t>(i)];
}

const CFieldValue* CFeatureRecord::GetValue(int i) const {
    if (i < 0 || i >= slots_) return nullptr;
    MakeValues();
    return &values_[static_cast<size_t>(i)];
}

CFieldValue* CFeatureRecord::GetValueByName(const std::string& name) {
    return table_ ? GetValue(table_->IndexOf(name)) : nullptr;
}

namespace {

// dBASE writes a numeric NULL as blanks, some writers as asterisks.
bool IsNullNumber(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '*') return false;
    return true;
}

}  // namespace

uint32_t CDbfRows::Append(const char* row) {
    // The row count before the insert is the new row's number: 300 bytes at width 100 give 3.
    const uint32_t n = rowWidth_ ? static_cast<uint32_t>(bytes_.size() / rowWidth_) : 0;
    bytes_.insert(bytes_.end(), row, row + rowWidth_);
    return n;
}

namespace {

void ParseField(const char* p, const CDbfRows::Field& fd, std::string& text, CFieldValue& v) {
    // A full field has no terminator, so the search stops at its width; a NUL inside ends it
    // earlier.
    size_t n = strnlen(p, fd.width);
    switch (fd.type) {
        case kFieldInt:
            if (!IsNullNumber(p, n)) v.SetInt(AtoI(std::string(p, n).c_str()));
            break;
        case kFieldFloat:
            if (!IsNullNumber(p, n)) v.SetDouble(AtoF(std::string(p, n).c_str()));
            break;
        case kFieldLogical: {
            // Other characters, such as '?' or a blank, leave the value empty rather than false.
            const char c = n ? p[0] : ' ';
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') v.SetInt(1);
            else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') v.SetInt(0);
            break;
        }
        // Dates and types not listed above come through as text. A field of blanks becomes an
        // empty text, not an empty value.
        default:
            while (n > 0 && p[n - 1] == ' ') --n;  // dBASE pads text with blanks
            text.assign(p, n);
            v.SetText(text);
            break;
    }
}

}  // namespace

void CDbfRows::Fill(uint32_t row, CFieldValue* values, size_t count) const {
    // Counted in 64 bits so that row + 1 cannot wrap. Row 2 at width 100 needs 300 bytes; with
    // fewer, the values stay as they were.
    if ((uint64_t(row) + 1) * rowWidth_ > bytes_.size()) return;
    const char* rec = bytes_.data() + size_t(row) * rowWidth_;
    std::string text;
    for (size_t i = 0; i < fields_.size() && i < count; ++i)
        if (Fits(fields_[i])) ParseField(rec + fields_[i].offset, fields_[i], text, values[i]);
}

bool CDbfRows::FillOne(uint32_t row, size_t field, CFieldValue& value) const {
    if ((uint64_t(row) + 1) * rowWidth_ > bytes_.size() || field >= fields_.size() || !Fits(fields_[field]))
        return false;
    std::string text;
    ParseField(bytes_.data() + size_t(row) * rowWidth_ + fields_[field].offset, fields_[field], text, value);
    return true;
}

std::string CFeatureRecord::GetValueText(int i) const {
    if (i < 0 || i >= slots_) return {};
    const CDbfRows* rows = table_ ? table_->GetRows() : nullptr;
    if (!values_ && rows && row_ >= 0) {
        CFieldValue v;
        // The result can be ignored: if the row or field is absent, v stays empty and so does its
        // text.
        rows->FillOne(static_cast<uint32_t>(row_), static_cast<size_t>(i), v);
        return v.ToText();
    }
    MakeValues();
    return values_[static_cast<size_t>(i)].ToText();
}

}  // namespace pelagor::gis
