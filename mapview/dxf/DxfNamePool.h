// One shared copy of every name a drawing uses (layers, line types, styles, markers).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

class DxfNamePool {
public:
    const std::wstring* Intern(std::wstring name) { return &*names_.insert(std::move(name)).first; }
    const std::wstring* Empty() { return Intern(std::wstring()); }
    void Clear() { names_.clear(); }

private:
    std::unordered_set<std::wstring> names_;
};
