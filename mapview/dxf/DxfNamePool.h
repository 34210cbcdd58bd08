// One shared copy of every name a drawing uses (layers, line types, styles, markers).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class DxfNamePool {
public:
    const std::wstring* Intern(std::wstring name) { return &*names_.insert(std::move(name)).first; }
    // The name for a value's bytes; the text is converted once per distinct name.
    template <class Convert>
    const std::wstring* InternBytes(std::string_view bytes, Convert&& convert)
    {
        if (last_ && bytes == lastBytes_) return last_;
        lastBytes_.assign(bytes);
        auto [it, added] = byBytes_.try_emplace(lastBytes_, nullptr);
        if (added) it->second = Intern(convert());
        last_ = it->second;
        return last_;
    }
    const std::wstring* Empty()
    {
        if (!empty_) empty_ = Intern(std::wstring());
        return empty_;
    }
    const std::wstring* ByLayer()
    {
        if (!byLayer_) byLayer_ = Intern(L"BYLAYER");
        return byLayer_;
    }
    void Clear()
    {
        names_.clear();
        byBytes_.clear();
        last_ = empty_ = byLayer_ = nullptr;
    }

private:
    std::unordered_set<std::wstring> names_;
    std::unordered_map<std::string, const std::wstring*> byBytes_;
    std::string lastBytes_;
    const std::wstring* last_ = nullptr;
    const std::wstring* empty_ = nullptr;
    const std::wstring* byLayer_ = nullptr;
};
