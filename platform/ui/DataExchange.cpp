/*
 * Moves values between dialog members and controls, with the CDataExchange choosing between a
 * binding, a loading and a saving pass. DDX_Control acts in the binding pass alone; the other
 * exchanges return at once there. Numbers travel through the string form of DDX_Text, so both
 * directions share one path to the window text. A number that does not parse or fit goes to Fail,
 * whose exception skips the exchanges after it, while members saved earlier in the pass keep their
 * new values.
 */
#include "platform/ui/DataExchange.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Wnd.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace {

std::wstring NumberMessage()
{
    return ActiveResourceLanguage() == LANG_ID_ENGLISH ? L"Please enter a number." : L"请输入一个数。";
}

std::wstring Trimmed(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b])))
        ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// The whole trimmed text must be a decimal number: " 12 " gives 12, but "12a" stops at the a and
// is refused.
bool ParseLong(const std::wstring& text, long long& out)
{
    const std::wstring t = Trimmed(text);
    if (t.empty())
        return false;
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow and leaves it alone on success, so an old error would spoil a
    // good number.
    errno = 0;
    out = std::wcstoll(t.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

} // namespace

CWnd* CDataExchange::Control(int id) const { return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr; }

// Does not return: callers store the parsed value only after their check, so the member keeps its
// old value.
void CDataExchange::Fail(int id, const std::wstring& message) const
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* c = Control(id))
        c->SetFocus();
    throw DataExchangeFailure();
}

void DDX_Text(CDataExchange* dx, int id, std::wstring& value)
{
    if (dx->Binding())
        return;
    HWND h = ::GetDlgItem(dx->m_pDlgWnd->GetSafeHwnd(), id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = ::GetWindowTextString(h);
    else
        ::SetWindowTextW(h, value.c_str());
}

template <class T>
static void NumberText(CDataExchange* dx, int id, T& value, long long lo, long long hi)
{
    if (dx->Binding())
        return;
    if (!dx->m_bSaveAndValidate) {
        std::wstring text = std::to_wstring(value);
        DDX_Text(dx, id, text);
        return;
    }
    std::wstring text;
    DDX_Text(dx, id, text);
    long long v = 0;
    // The limits keep the cast below from wrapping: 4294967296 fits a long long but is over
    // UINT32_MAX, so it is refused and does not become 0.
    if (!ParseLong(text, v) || v < lo || v > hi)
        dx->Fail(id, NumberMessage());
    value = static_cast<T>(v);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { NumberText(dx, id, value, INT32_MIN, INT32_MAX); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { NumberText(dx, id, value, 0, UINT32_MAX); }

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    if (dx->Binding())
        return;
    if (!dx->m_bSaveAndValidate) {
        wchar_t buf[64];
        // Fifteen significant digits show 0.1 as 0.1; seventeen would show 0.10000000000000001.
        std::swprintf(buf, 64, L"%.15g", value);
        std::wstring text = buf;
        DDX_Text(dx, id, text);
        return;
    }
    std::wstring text;
    DDX_Text(dx, id, text);
    // The whole text one finite number: "inf", "nan" and "1e999" are none.
    const std::optional<double> v = ParseDouble(text);
    if (!v || !std::isfinite(*v))
        dx->Fail(id, NumberMessage());
    value = *v;
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    if (dx->Binding())
        return;
    HWND h = ::GetDlgItem(dx->m_pDlgWnd->GetSafeHwnd(), id);
    if (!h)
        return;
    // An int carries the third state of a three-state box too: BST_INDETERMINATE is 2.
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

namespace {

// The low two bits are one number, not flags: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so both
// bits have to be compared.
bool IsDropList(const CComboBox& combo) { return (combo.GetStyle() & 0x3) == CBS_DROPDOWNLIST; }

// The item whose text is `text` exactly (a list that differs only in case is another text), or -1.
int ItemOfText(const CComboBox& combo, const std::wstring& text)
{
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetLBText(i) == text)
            return i;
    return -1;
}

}  // namespace

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    if (dx->Binding())
        return;
    // The cast gives null for a missing control and for one of another class; either way the
    // member is left alone.
    auto* combo = dynamic_cast<CComboBox*>(dx->Control(id));
    if (!combo)
        return;
    if (!dx->m_bSaveAndValidate) {
        combo->SetCurSel(index);
        return;
    }
    const int selected = combo->GetCurSel();
    if (selected >= 0 || !IsDropList(*combo))
        index = selected;
}

void DDX_CBString(CDataExchange* dx, int id, std::wstring& value)
{
    if (dx->Binding())
        return;
    auto* combo = dynamic_cast<CComboBox*>(dx->Control(id));
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate) {
        if (!IsDropList(*combo))
            value = combo->GetWindowText();
        else if (const int selected = combo->GetCurSel(); selected >= 0)
            value = combo->GetLBText(selected);
        return;
    }
    // The selection goes first, since changing it also changes an editable box's text; the value
    // written afterwards is what stays.
    combo->SetCurSel(ItemOfText(*combo, value));
    if (!IsDropList(*combo))
        combo->SetWindowText(value);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    if (dx->Binding())
        return;
    auto* list = dynamic_cast<CListBox*>(dx->Control(id));
    if (!list)
        return;
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (dx->Binding())
        dx->Bind(id, control);
}
