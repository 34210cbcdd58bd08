/*
 * Shows one record's fields for editing or deletion and checks them, without touching the record
 * itself. OnInitDialog moves the caller's values into the controls, and the caller takes them back
 * after OK. m_nAction steers the rest: EnableInputs greys the fields for a deletion, and OnOK then
 * asks a question instead of checking the texts. The members lag behind the controls until
 * UpdateData(TRUE), so each handler calls it before using an entry.
 */
#include "datascreens/browse/RecordLookoverEditDlg.h"

#include "datascreens/NameRules.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"
#include "shell/helpers/ValueRange.h"

#include <algorithm>

namespace {
constexpr UINT kStrBadAntenna = 1901;
constexpr UINT kStrCommaOrLineBreak = 6851;
constexpr UINT kStrDeleteRecord = 8201;
constexpr UINT kStrDeleteElement = 8202;
}  // namespace

CDataFileRecordLookoverEditDlg::CDataFileRecordLookoverEditDlg(IRecordBrowseHost& host, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_host(host)
{
}

// Strips trailing blanks, then at most one unit letter, and leaves the rest to ParseDouble:
// "1.800m " becomes "1.800m", then "1.800". An empty text or a lone "m" gives nullopt, so a blank
// height is not taken for 0.
std::optional<double> CDataFileRecordLookoverEditDlg::ParseAntennaHeight(const std::wstring& text)
{
    std::wstring number = text;
    // The tree fills the box with "%.3fm".
    while (!number.empty() && (number.back() == L' ' || number.back() == L'\t'))
        number.pop_back();
    if (!number.empty() && (number.back() == L'm' || number.back() == L'M'))
        number.pop_back();
    if (number.empty())
        return std::nullopt;
    return ParseDouble(number);
}

void CDataFileRecordLookoverEditDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kProperty, m_propertyCombo);
    DDX_CBIndex(dx, kAction, m_nAction);
    DDX_Text(dx, kName, m_strName);
    DDX_Text(dx, kAntHeight, m_strAntHeight);
    DDX_CBString(dx, kProperty, m_strProperty);
    DDX_Text(dx, kExt, m_strExt);
}

BOOL CDataFileRecordLookoverEditDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    for (const std::wstring& option : m_host.PropertyOptions().Options())
        m_propertyCombo.AddString(option);
    m_strExt = m_extValues.empty() ? std::wstring() : m_extValues.front();
    m_strShownAntHeight = m_strAntHeight;
    if (m_host.Recording().nUseExtProperty != 1) {
        for (int id : {kExtLabel, kExt})
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
    }
    UpdateData(FALSE);
    EnableInputs();
    return TRUE;
}

void CDataFileRecordLookoverEditDlg::EnableInputs()
{
    const BOOL on = m_nAction != kDelete ? TRUE : FALSE;
    for (int id : {kName, kAntHeight, kExt, kProperty, kExtButton})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CDataFileRecordLookoverEditDlg::OnEditExt()
{
    // Saves what is typed in the other boxes, because UpdateData(FALSE) at the end rewrites them
    // from the members.
    UpdateData(TRUE);
    // The editor works on a copy, so cancelling it leaves m_extValues as it was. With 5 stored
    // values and 3 returned, the loop appends the stored values at 3 and 4, and the count is 5
    // again.
    std::vector<std::wstring> values = m_extValues;
    if (!m_host.EditExtProperties(this, values))
        return;
    // The editor returns one value per template; values beyond them stay.
    for (size_t i = values.size(); i < m_extValues.size(); ++i)
        values.push_back(m_extValues[i]);
    m_extValues = std::move(values);
    m_strExt = m_extValues.empty() ? std::wstring() : m_extValues.front();
    UpdateData(FALSE);
}

BOOL CDataFileRecordLookoverEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kAction:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            UpdateData(TRUE);
            EnableInputs();
            return TRUE;
        }
        break;
    case kExtButton:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnEditExt();
            return TRUE;
        }
        break;
    default: break;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CDataFileRecordLookoverEditDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Each refusal returns before EndDialog, so the dialog stays open. A deletion skips these
    // checks: a bad text in a greyed box does not stand in its way.
    if (m_nAction != kDelete) {
        // A comma or line break would split the record's line in the data file.
        if (HasCommaOrLineBreak(m_strName))
            return void(Refuse(kName, kStrCommaOrLineBreak));
        if (HasCommaOrLineBreak(m_strProperty))
            return void(Refuse(kProperty, kStrCommaOrLineBreak));
        if (std::any_of(m_extValues.begin(), m_extValues.end(), HasCommaOrLineBreak))
            return void(Refuse(kExtButton, kStrCommaOrLineBreak));
        // Only a height the surveyor typed is checked: one an earlier build
        // stored out of range, left as shown, stays as it is and blocks no
        // change of name or attributes.
        if (m_strAntHeight != m_strShownAntHeight) {
            // The texts are compared, not the numbers: "1.8" typed over "1.800m" counts as a
            // change and is checked.
            const std::optional<double> antenna = ParseAntennaHeight(m_strAntHeight);
            if (!antenna)
                return void(Refuse(kAntHeight, kStrBadAntenna));
            if (!InRange(Quantity::kAntennaHeight, *antenna))
                return void(Refuse(kAntHeight, RangeWarning(Quantity::kAntennaHeight)));
        }
    } else {
        // Delete stands first in the list: a stray OK must not be enough to lose a record.
        const std::wstring question =
            FormatW(LoadStringW(m_bWholeElement ? kStrDeleteElement : kStrDeleteRecord).c_str(), m_strDeleteWhat.c_str());
        // Any answer but OK returns to the open dialog, where the action can still be switched to
        // modify.
        if (MessageBoxW(GetSafeHwnd(), question, L"Warning", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
    }
    EndDialog(IDOK);
}
