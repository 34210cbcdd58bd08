#include "shell/helpers/PointName.h"

namespace {

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Adds one to a run of decimal digits, keeping its width unless it overflows.
std::wstring IncrementDigits(std::wstring digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != L'9') {
            ++digits[i];
            return digits;
        }
        digits[i] = L'0';
    }
    return L"1" + digits;
}

}  // namespace

std::wstring NextPointName(const std::wstring& name) {
    if (name.empty()) return L"0";
    const wchar_t last = name.back();
    // 'z' and 'Z' have no next letter; they fall through to the number rule.
    if ((last >= L'a' && last <= L'y') || (last >= L'A' && last <= L'Y')) {
        std::wstring next = name;
        ++next.back();
        return next;
    }
    std::wstring stem = name;
    std::wstring suffix;
    if (last == L'#') {
        stem.pop_back();
        suffix = L"#";
    }
    size_t runStart = stem.size();
    while (runStart > 0 && IsAsciiDigit(stem[runStart - 1])) --runStart;
    if (runStart == stem.size()) return stem + L"0" + suffix;
    return stem.substr(0, runStart) + IncrementDigits(stem.substr(runStart)) + suffix;
}
