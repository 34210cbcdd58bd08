// Window classes created by name: views of the splitter rows and the content
// frame, and custom controls named in dialog templates. A registry of factories,
// filled explicitly at start-up.
#pragma once

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>

class CWnd;

struct CRuntimeClass {
    const wchar_t* m_lpszClassName = nullptr;
    CWnd* (*m_pfnCreateObject)() = nullptr;
    // A new object (owned by the caller), or null.
    CWnd* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // A registered class by name (case-sensitive, as class names are), or null.
    static const CRuntimeClass* FromName(std::wstring_view name);
};

template <class T>
CRuntimeClass MakeRuntimeClass(const wchar_t* name)
{
    return CRuntimeClass{name, []() -> CWnd* { return new T; }};
}

// The class must outlive the program (a static). A name registered again is replaced.
void RegisterRuntimeClass(const CRuntimeClass& runtimeClass);

// The control object for a template's class name: the standard controls by
// their platform names, else a registered class; null when unknown.
std::unique_ptr<CWnd> CreateControlObject(std::wstring_view className);
