#include "gis/FieldTable.h"

#include <cstdio>

#include "gis/Cp936Cut.h"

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
    : id_(id), table_(table), values_(table ? static_cast<size_t>(table->GetCount()) : 0) {}

CFieldValue* CFeatureRecord::GetValue(int i) {
    if (i < 0 || static_cast<size_t>(i) >= values_.size()) return nullptr;
    return &values_[i];
}

const CFieldValue* CFeatureRecord::GetValue(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= values_.size()) return nullptr;
    return &values_[i];
}

CFieldValue* CFeatureRecord::GetValueByName(const std::string& name) {
    return table_ ? GetValue(table_->IndexOf(name)) : nullptr;
}

}  // namespace pelagor::gis
