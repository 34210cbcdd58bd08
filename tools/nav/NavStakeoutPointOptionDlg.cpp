/*
 * Fills the form from m_option and writes it back only once every check on the typed range has
 * passed. OnInitDialog keeps the stored range beside its rounded text, so OnOK can tell an edited
 * entry from one left alone. Each failed check shows its own message, puts the focus back on the
 * range box and leaves the dialog open.
 */
#include "tools/nav/NavStakeoutPointOptionDlg.h"

#include <cmath>
#include <cwctype>

#include "platform/base/Format.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/DataExchange.h"
#include "shell/helpers/ValueRange.h"

namespace {
constexpr UINT kStrRangeEmpty = 508;
constexpr UINT kStrRangeTooSmall = 509;
constexpr UINT kStrTip = 164;
constexpr UINT kStrRangeNotNumber = 8252;

// A text with no number in front is no range, unless it is the unit alone
// ("m"), which reads as a range of 0.
bool NoNumber(const std::wstring& text)
{
    if (ReadTypedNumber(text).kind != TypedNumber::kNone)
        return false;
    return text != L"m" && text != L"M";
}
}  // namespace

void CNavStakeoutPointOptionDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_CBString(dx, kRange, m_strRange);
    DDX_CBIndex(dx, kFollow, m_nFollow);
    DDX_CBIndex(dx, kTrack, m_nTrack);
    DDX_CBIndex(dx, kSelect, m_nSelect);
}

BOOL CNavStakeoutPointOptionDlg::OnInitDialog()
{
    // A stored 1.256 is shown as "1.26m", and OK without an edit yields 1.256 again. The members
    // are set before the base call, whose data exchange fills the controls from them.
    m_strRange = FormatW(L"%.2fm", m_option.dPromptRange);
    m_shownRange = {m_option.dPromptRange, m_strRange};
    m_nFollow = m_option.nFrom;
    m_nTrack = m_option.nShowTrack;
    m_nSelect = m_option.nSelectPoint;
    CContentDialog::OnInitDialog();
    return TRUE;
}

double CNavStakeoutPointOptionDlg::ReadRange(const std::wstring& text)
{
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.c_str(), &end);
    return end == text.c_str() || !std::isfinite(value) ? 0.0 : value;
}

void CNavStakeoutPointOptionDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // Compared before the leading blanks are erased below, because that changes m_strRange.
    const bool untouched = m_shownRange.Untouched(m_strRange);
    // Tested ahead of ReadRange, which turns a non-finite value into 0 and would have it reported
    // as too small.
    if (IsNonFiniteEntry(m_strRange)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(IDS_NUMBER_NOT_FINITE), LoadStringW(kStrTip), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(kRange));
        return;
    }
    size_t start = 0;
    while (start < m_strRange.size() && std::iswspace(m_strRange[start])) ++start;
    m_strRange.erase(0, start);
    if (m_strRange.empty()) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrRangeEmpty), LoadStringW(kStrTip), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(kRange));
        return;
    }
    if (!untouched && NoNumber(Trimmed(m_strRange))) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrRangeNotNumber), LoadStringW(kStrTip), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(kRange));
        return;
    }
    const double range = untouched ? m_shownRange.stored : ReadRange(m_strRange);
    // A lone "m" passes NoNumber, reads as 0 and is refused here. The negated test also refuses
    // NaN, and a stored range below 0.01 fails even when untouched.
    if (!(range >= 0.01)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrRangeTooSmall), LoadStringW(kStrTip), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(kRange));
        return;
    }
    // A stored range left alone is not held to the distance limits, only to the minimum above.
    if (!untouched && !InRange(Quantity::kDistance, range)) {
        MessageBoxW(GetSafeHwnd(), RangeWarning(Quantity::kDistance), LoadStringW(kStrTip), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(kRange));
        return;
    }
    m_option.nFrom = m_nFollow;
    m_option.nShowTrack = m_nTrack;
    m_option.nSelectPoint = m_nSelect;
    m_option.dPromptRange = range;
    EndDialog(IDOK);
}
