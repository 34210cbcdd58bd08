/*
 * Lets the user switch each filter condition on or off and set its value. OnInitDialog copies
 * m_filter into the dialog's members and controls, a click on a check box only enables or disables
 * the input beside it, and OnOK copies everything back once the count has passed its checks. A
 * refused count therefore leaves m_filter untouched.
 */
#include "datascreens/browse/RecordFilterDlg.h"

#include "platform/base/Format.h"
#include "platform/ui/DataExchange.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"

#include <cwchar>

void CDataFileUpdateFactorFilterDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, kTypeCheck, m_bType);
    DDX_CBIndex(dx, kType, m_nType);
    DDX_Check(dx, kStatusCheck, m_bStatus);
    DDX_CBIndex(dx, kStatus, m_nStatus);
    DDX_Check(dx, kRecentCheck, m_bRecent);
    DDX_CBString(dx, kRecent, m_strRecent);
    DDX_Check(dx, kNameCheck, m_bName);
    DDX_Text(dx, kName, m_strName);
    DDX_Check(dx, kRemarkCheck, m_bRemark);
    DDX_Text(dx, kRemark, m_strRemark);
}

BOOL CDataFileUpdateFactorFilterDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_nType = m_filter.nType;
    m_bType = m_filter.bByType ? 1 : 0;
    m_bStatus = m_filter.bByRecordStatus ? 1 : 0;
    m_nStatus = m_filter.nRecordStatus;
    m_bRecent = m_filter.bByRecentNum ? 1 : 0;
    m_strRecent = FormatW(L"%d", m_filter.nRecentNum);
    m_bName = m_filter.bByName ? 1 : 0;
    m_strName = m_filter.strName;
    m_bRemark = m_filter.bByRemark ? 1 : 0;
    m_strRemark = m_filter.strRemark;
    UpdateData(FALSE);
    EnableInputs();
    return TRUE;
}

void CDataFileUpdateFactorFilterDlg::EnableInputs()
{
    const struct {
        int input;
        int on;
    } pairs[] = {{kType, m_bType}, {kStatus, m_bStatus}, {kRecent, m_bRecent}, {kName, m_bName}, {kRemark, m_bRemark}};
    // An input follows its check box, but switching it off keeps its value, which OnOK still
    // stores.
    for (const auto& p : pairs)
        if (CWnd* w = GetDlgItem(p.input))
            w->EnableWindow(p.on ? TRUE : FALSE);
}

BOOL CDataFileUpdateFactorFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // The five check boxes have consecutive ids, 1162 to 1166, so one range test covers them; a
    // new box needs an id inside it or a test of its own.
    if (id >= kTypeCheck && id <= kRemarkCheck && HIWORD(wParam) == BN_CLICKED) {
        // Reads the new check states first, since EnableInputs works from the members and not from
        // the controls.
        UpdateData(TRUE);
        EnableInputs();
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CDataFileUpdateFactorFilterDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (IsNonFiniteEntry(m_strRecent)) {
        Refuse(kRecent, IDS_NUMBER_NOT_FINITE);
        return;
    }
    // The count is checked even when its box is off, because it is stored in either case.
    if (!LeadingNumberInRange(Quantity::kRecentCount, m_strRecent)) {
        Refuse(kRecent, RangeWarning(Quantity::kRecentCount));
        return;
    }
    m_filter.bByType = m_bType;
    m_filter.nType = m_nType;
    m_filter.bByRecordStatus = m_bStatus;
    m_filter.nRecordStatus = m_nStatus;
    m_filter.bByRecentNum = m_bRecent;
    // Not a number reads as 0, which the filter takes as "no limit".
    m_filter.nRecentNum = static_cast<int32_t>(std::wcstol(m_strRecent.c_str(), nullptr, 10));
    m_filter.bByName = m_bName;
    m_filter.strName = m_strName;
    m_filter.bByRemark = m_bRemark;
    m_filter.strRemark = m_strRemark;
    EndDialog(IDOK);
}
