/*
 * Runs the dialog that creates a project or shows a picked one, and builds the text that describes
 * the open project. OnInitDialog fills the controls from m_info and the host's setting; OnOK reads
 * them back, checks them in new-project mode and puts the result into m_info for the caller.
 * Nothing is created on the device here: the dialog only works out the path and the details.
 */
#include "datascreens/ProjectDlg.h"

#include "datascreens/DataScreenHost.h"
#include "datascreens/NameRules.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/core/Clock.h"
#include "platform/ui/DataExchange.h"

namespace {
constexpr UINT kStrNoProject = 537;
constexpr UINT kStrBadName = 641;
constexpr UINT kStrProjectExists = 642;
constexpr UINT kStrBadOperatorOrRemark = 643;
constexpr UINT kStrNameTooLong = 645;

bool IsFolder(const wchar_t* path)
{
    // The failure value has every bit set, so the directory bit alone would make a missing path
    // look like a folder.
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

void CDataFileProjectDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kProject, m_strProject);
    DDX_Control(dx, kDate, m_date);
    DDX_Text(dx, kOperator, m_strOperate);
    DDX_Text(dx, kRemark, m_strRemark);
    DDX_Control(dx, kPlace, m_place);
    DDX_CBIndex(dx, kPlace, m_nPlace);
}

BOOL CDataFileProjectDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    if (IsFolder(kPlaceCard))
        m_place.AddString(kPlaceCard);
    IDataScreenHost* host = DataScreenHost();
    // The saved card setting counts only while the list has a second entry; with the card out,
    // index 0 is chosen instead.
    m_nPlace = host && host->ProjectPlace() == kPlaceCard && m_place.GetCount() >= 2 ? 1 : 0;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    m_date.SetTime(&now);
    if (!m_info.strFullPathName.empty()) {
        m_strProject = m_info.strFullPathName;
        m_strOperate = m_info.strOperate;
        m_strRemark = m_info.strRemark;
        if (!m_bNewProject) {
            SYSTEMTIME created{};
            created.wYear = static_cast<WORD>(m_info.nYear);
            created.wMonth = static_cast<WORD>(m_info.nMonth);
            created.wDay = static_cast<WORD>(m_info.nDay);
            created.wHour = static_cast<WORD>(m_info.nHour);
            created.wMinute = static_cast<WORD>(m_info.nMinute);
            // The seconds are kept as a floating-point number; the cast cuts the fraction, so 12.7
            // is shown as 12.
            created.wSecond = static_cast<WORD>(m_info.dSecond);
            m_date.SetTime(&created);
            for (int id : {kDate, kOperator, kRemark, kProject})
                GetDlgItem(id)->EnableWindow(FALSE);
            GetDlgItem(kPathLabel)->ShowWindow(SW_HIDE);
            GetDlgItem(kPlace)->ShowWindow(SW_HIDE);
        }
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDataFileProjectDlg::OnOK()
{
    UpdateData(TRUE);
    Trim(m_strProject);
    // A name that is empty after trimming keeps the dialog open without a message.
    if (m_strProject.empty())
        return;
    const std::wstring root = m_nPlace == 1 ? kPlaceCard : kPlaceFlash;
    // The name is used twice: "Site1" in flash gives "\Application Data\Site1\Site1.plp".
    const std::wstring folder = FormatW(L"%s\\%s", root.c_str(), m_strProject.c_str());
    const std::wstring path = FormatW(L"%s\\%s.plp", folder.c_str(), m_strProject.c_str());
    if (m_bNewProject) {
        // The name becomes a folder and a file name, the texts one-line values of the project file.
        if (!IsSafeName(m_strProject)) {
            Refuse(kProject, kStrBadName);
            return;
        }
        // The name counts double here: the limit of 259 allows 118 characters under "\Application
        // Data" and 120 under "\Storage Card".
        if (path.size() > kMaxPathChars) {
            Refuse(kProject, kStrNameTooLong);
            return;
        }
        if (HasCommaOrLineBreak(m_strOperate) || HasCommaOrLineBreak(m_strRemark)) {
            // When both texts are bad the operator field is reported first, and the remark on the
            // next OK.
            Refuse(HasCommaOrLineBreak(m_strOperate) ? kOperator : kRemark, kStrBadOperatorOrRemark);
            return;
        }
        // An existing project is never created over.
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            // What counts is the project file: a folder of that name without its .plp file does
            // not lead here.
            MessageBoxW(GetSafeHwnd(), FormatW(LoadStringW(kStrProjectExists).c_str(), m_strProject.c_str()), L"Warning",
                        MB_OK | MB_ICONEXCLAMATION);
            GotoDlgCtrl(GetDlgItem(kProject));
            return;
        }
    }
    // ProjectPlace returns a reference, so this writes the host's own setting, which OnInitDialog
    // reads to preselect the place next time.
    if (IDataScreenHost* host = DataScreenHost())
        host->ProjectPlace() = root;
    m_info.strFullPathName = path;
    SYSTEMTIME t{};
    m_date.GetTime(&t);
    m_info.nYear = t.wYear;
    m_info.nMonth = t.wMonth;
    m_info.nDay = t.wDay;
    m_info.nHour = t.wHour;
    m_info.nMinute = t.wMinute;
    m_info.dSecond = t.wSecond;
    m_info.strOperate = m_strOperate;
    m_info.strRemark = m_strRemark;
    EndDialog(IDOK);
}

std::wstring ProjectInfoText(const ProjectInfo& info, int featureCount)
{
    if (info.strFullPathName.empty())
        return LoadStringW(kStrNoProject);
    const auto s = [](UINT id) { return LoadStringW(id); };
    std::wstring text = FormatW(L"%s:%s\r\n", s(538).c_str(), info.strFullPathName.c_str());
    // Date and time have no leading zeros: 5 March 2024, 09:07:04 reads "2024-3-5 9:7:4".
    text += FormatW(L"\r\n%s:%d-%d-%d %d:%d:%.0f\r\n", s(539).c_str(), info.nYear, info.nMonth, info.nDay, info.nHour,
                    info.nMinute, info.dSecond);
    text += FormatW(L"\r\n%s:%s\r\n", s(540).c_str(), info.strOperate.c_str());
    text += FormatW(L"\r\n%s:%s\r\n", s(541).c_str(), info.strRemark.c_str());
    text += FormatW(L"\r\n%s:%s\r\n", s(542).c_str(), info.strDataFileName.c_str());
    text += FormatW(L"\r\n%s:%d\r\n", s(543).c_str(), featureCount);
    return text + s(544);
}

void CDataFileProjectInfoDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kText, m_strText); }

BOOL CDataFileProjectInfoDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    IDataScreenHost* host = DataScreenHost();
    // Without a host the text is the same as without an open project.
    m_strText = host ? ProjectInfoText(host->Project().info, host->FeatureCount()) : LoadStringW(kStrNoProject);
    UpdateData(FALSE);
    return TRUE;
}
