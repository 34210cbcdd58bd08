#include "shell/controls/AntennaHeightDlg.h"

#include "platform/base/Format.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/ComboBox.h"

#include <cmath>

namespace {

constexpr int kHeightEdit = 1081, kConfirmList = 1082;

}  // namespace

BOOL CConfigRecordAntSetDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    if (CWnd* edit = GetDlgItem(kHeightEdit))
        edit->SetWindowText(FormatW(L"%.3fm", m_dHgt));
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
    std::wstring text = edit ? edit->GetWindowText() : std::wstring();
    Trim(text, L" \t");
    const wchar_t* end = nullptr;
    const double height = WcsToD(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(height)) {
        Refuse(kHeightEdit, IDS_ANTENNA_NOT_NUMBER);
        return;
    }
    m_dHgt = height;
    if (m_bConfirmActive) {
        const auto* confirm = dynamic_cast<const CComboBox*>(GetDlgItem(kConfirmList));
        m_nMakesureMode = confirm ? confirm->GetCurSel() : -1;
    }
    EndDialog(IDOK);
}
