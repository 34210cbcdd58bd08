#include "shell/controls/AntennaHeightDlg.h"

#include "platform/base/Format.h"
#include "platform/ui/ComboBox.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"

namespace {

constexpr int kHeightEdit = 1081, kConfirmList = 1082;

}  // namespace

BOOL CConfigRecordAntSetDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_shown = {m_dHgt, FormatW(L"%.3fm", m_dHgt)};
    if (CWnd* edit = GetDlgItem(kHeightEdit))
        edit->SetWindowText(m_shown.text);
    if (auto* confirm = dynamic_cast<CComboBox*>(GetDlgItem(kConfirmList))) {
        confirm->SetCurSel(m_bConfirmActive ? m_nMakesureMode : -1);
        confirm->EnableWindow(m_bConfirmActive != 0);
    }
    return TRUE;
}

void CConfigRecordAntSetDlg::OnOK()
{
    // "1.500m" as shown is fine; a text that does not begin with a number is not 0 m.
    const CWnd* edit = GetDlgItem(kHeightEdit);
    const std::wstring typed = edit ? edit->GetWindowText() : std::wstring();
    if (!m_shown.Untouched(typed)) {
        const TypedNumber height = ReadTypedNumber(typed);
        if (IsTooBigEntry(typed)) {
            Refuse(kHeightEdit, TooBigWarning(Quantity::kAntennaHeight));
            return;
        }
        if (height.kind != TypedNumber::kNumber) {
            Refuse(kHeightEdit, IDS_ANTENNA_NOT_NUMBER);
            return;
        }
        if (!InRange(Quantity::kAntennaHeight, height.value)) {
            Refuse(kHeightEdit, RangeWarning(Quantity::kAntennaHeight));
            return;
        }
        m_dHgt = height.value;
    }
    // A stored mode that is no item of the list stays while nothing else is chosen.
    if (m_bConfirmActive) {
        const auto* confirm = dynamic_cast<const CComboBox*>(GetDlgItem(kConfirmList));
        if (confirm && confirm->GetCurSel() >= 0)
            m_nMakesureMode = confirm->GetCurSel();
    }
    EndDialog(IDOK);
}
