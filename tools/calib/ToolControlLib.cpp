/*
 * Shows the project's control-point pairs as list rows and runs the parameter solutions over them.
 * The pairs live in the CControlLib that the calibration host hands out, and the list is a display
 * copy. Row n stands for m_pairs[n], so a change must reach both in the same order. Import, add,
 * edit and delete change the pairs, bring the rows in step and write the library through Save,
 * under a CControlLib::Action. Calculate saves, solves, and then rewrites just the residual cells.
 */
#include "tools/calib/ToolControlLib.h"

#include "geodesy/ControlLib.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/FileNotRead.h"
#include "tools/ToolScreenHost.h"
#include "tools/calib/CalibHost.h"
#include "tools/calib/ControlLibDlgs.h"

namespace {
constexpr UINT kStrKnownName = 398;
constexpr UINT kStrNoneSelected = 7110;
constexpr UINT kStrKnownNorth = 404;
constexpr UINT kStrKnownEast = 405;
constexpr UINT kStrKnownHeight = 406;
constexpr UINT kStrOrgName = 407;
constexpr UINT kStrOrgB = 408;
constexpr UINT kStrOrgL = 409;
constexpr UINT kStrOrgH = 410;
constexpr UINT kStrHResidual = 411;
constexpr UINT kStrVResidual = 412;
constexpr UINT kStrUsed = 413;
constexpr UINT kStrDeleteAll = 391;
constexpr UINT kStrUseBoth = 61204;
constexpr UINT kStrUseH = 61205;
constexpr UINT kStrUseV = 61206;
constexpr UINT kStrUseNone = 61207;
// These must match the order of the columns in OnInitialUpdate: "#" is column 0, the eight texts
// of a pair take 1 to 8, then come the two residuals and the use.
constexpr int kHColumn = 9, kVColumn = 10, kUsedColumn = 11;

// A mode outside 1 to 3, 0 among them, reads as not used.
std::wstring UseText(int mode)
{
    switch (mode) {
    case 1: return LoadStringW(kStrUseH);
    case 2: return LoadStringW(kStrUseV);
    case 3: return LoadStringW(kStrUseBoth);
    default: return LoadStringW(kStrUseNone);
    }
}
} // namespace

// Null when there is no calibration host; the callers test for it and do nothing.
CControlLib* CToolControlLib::Library() const
{
    ICalibHost* host = CalibHost();
    return host ? &host->ControlLib() : nullptr;
}

void CToolControlLib::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kList, m_list);
}

void CToolControlLib::OnInitialUpdate()
{
    CToolCalcPage::OnInitialUpdate();
    IToolScreenHost* host = ToolScreenHost();
    // Read once, as the page is built. The headings here and the cells in SetRowTexts both follow
    // this flag, so they can't disagree about which column holds north and which east.
    m_eastFirst = host && host->NEDisplayType() == 1;
    // With east first, the measured longitude also goes ahead of the latitude, so both halves of a
    // row read in the same order.
    const struct {
        UINT text;
        int width;
    } columns[] = {{kStrKnownName, 160},
                   {m_eastFirst ? kStrKnownEast : kStrKnownNorth, 160},
                   {m_eastFirst ? kStrKnownNorth : kStrKnownEast, 160},
                   {kStrKnownHeight, 160},
                   {kStrOrgName, 160},
                   {m_eastFirst ? kStrOrgL : kStrOrgB, 200},
                   {m_eastFirst ? kStrOrgB : kStrOrgL, 200},
                   {kStrOrgH, 160},
                   {kStrHResidual, 160},
                   {kStrVResidual, 160},
                   {kStrUsed, 160}};
    m_list.InsertColumn(0, L"#", LVCFMT_CENTER, 80);
    int i = 1;
    // Numbering starts at 1 because "#" is already in place, which puts the last of the eleven
    // entries at kUsedColumn.
    for (const auto& c : columns)
        m_list.InsertColumn(i++, LoadStringW(c.text), LVCFMT_CENTER, c.width);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
}

void CToolControlLib::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CToolCalcPage::OnActivateView(activate, activateView, deactiveView);
    CControlLib* lib = Library();
    // The list is refilled only if the library was marked as changed. The rows are deleted first
    // because FillList appends, and the flag is cleared last, so the next activation leaves the
    // list and its selection alone.
    if (activate && lib && lib->m_changed) {
        m_list.DeleteAllItems();
        FillList();
        lib->m_changed = 0;
    }
}

// Fills columns 1 to 8 and the use, and leaves the residual cells as they are. Edit relies on this
// to refresh a row in place; AddRow writes the residuals itself.
void CToolControlLib::SetRowTexts(int row, const ControlPointPair& p)
{
    const std::wstring texts[] = {p.KnownName,
                                  m_eastFirst ? p.KnownEast : p.KnownNorth,
                                  m_eastFirst ? p.KnownNorth : p.KnownEast,
                                  p.KnownHeight,
                                  p.MeasuredName,
                                  m_eastFirst ? p.MeasuredLongitude : p.MeasuredLatitude,
                                  m_eastFirst ? p.MeasuredLatitude : p.MeasuredLongitude,
                                  p.MeasuredHeight};
    int column = 1;
    for (const std::wstring& t : texts)
        m_list.SetItemText(row, column++, t);
    m_list.SetItemText(row, kUsedColumn, UseText(p.UseMode));
}

void CToolControlLib::AddRow(const ControlPointPair& p)
{
    // The row goes to the end and shows its index plus one: with four rows present, the new one
    // has index 4 and reads "5".
    const int row = m_list.InsertItem(m_list.GetItemCount(), FormatW(L"%d", m_list.GetItemCount() + 1));
    SetRowTexts(row, p);
    m_list.SetItemText(row, kHColumn, FormatW(L"%.3f", p.HorizontalResidual));
    m_list.SetItemText(row, kVColumn, FormatW(L"%.3f", p.VerticalResidual));
}

void CToolControlLib::FillList()
{
    CControlLib* lib = Library();
    if (!lib)
        return;
    // Drawing is off while the rows go in, so a long library doesn't repaint for each one. It must
    // be turned on again before Invalidate, or the list would stay blank or stale.
    m_list.SetRedraw(FALSE);
    for (const ControlPointPair& p : lib->m_pairs)
        AddRow(p);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    const int count = m_list.GetItemCount();
    if (count > 0) {
        // The last pair is selected and scrolled into view, so Edit and Delete have a row to work
        // on after a refill.
        m_list.SetItemState(count - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(count - 1, FALSE);
    }
}

// Gives -1 when no row is selected; callers must test for that before using it as an index.
int CToolControlLib::SelectedRow() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

BOOL CToolControlLib::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
    case kImport: Import(); return TRUE;
    case kAdd: Add(); return TRUE;
    case kEdit: Edit(); return TRUE;
    case kDelete: PopUp(kDeleteMenu); return TRUE;
    case kCal: PopUp(kCalMenu); return TRUE;
    case kDeleteSingle: DeleteSingle(); return TRUE;
    case kDeleteAll: DeleteAll(); return TRUE;
    // The three solution commands share one handler, which tells them apart by the id passed on.
    case kCalSeven:
    case kCalPlaneAndHeight:
    case kCalCorrect: Calculate(id); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolControlLib::PopUp(UINT menuId)
{
    // Both menus open at the Delete button, one pixel up.
    PopUpMenuAtButton(this, menuId, kDelete, false);
}

void CToolControlLib::Save()
{
    // A failure was said by the library's write, with the file and the reason.
    if (CControlLib* lib = Library())
        lib->SaveAndLog();
}

void CToolControlLib::Import()
{
    CControlLib* lib = Library();
    if (!lib)
        return;
    CFileDlg files(this);
    files.AddFilter(L"*.cot");
    files.AddFilter(L"*.txt");
    files.SetShowAllFiles(true);
    files.SetDefaultExt(L".cot");
    // An empty path is treated like a cancel, and nothing has been touched yet.
    if (files.DoModal() != IDOK || files.GetPathName().empty())
        return;
    // Stays open until the method returns, so that the import and the write after it count as one
    // action, in the sense Calculate describes.
    CControlLib::Action action(*lib);
    // The pairs held already are not taken twice (the page's own file chosen again).
    if (!lib->Import(files.GetPathName())) {
        // Said, as the project's own library is at the open (too large, unreadable).
        WarnIfFileNotRead(files.GetPathName(), CControlLib::kMaxLibraryBytes);
        return;
    }
    Save();
    // The list is rebuilt whole, because the import may have taken any number of the file's pairs.
    m_list.DeleteAllItems();
    FillList();
}

void CToolControlLib::Add()
{
    CControlLib* lib = Library();
    if (!lib)
        return;
    CToolControlLibAddDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog's texts are copied as they are; the pair keeps coordinates as text, not as
    // numbers.
    ControlPointPair p;
    p.KnownName = dlg.m_knownName, p.KnownNorth = dlg.m_knownNorth, p.KnownEast = dlg.m_knownEast;
    p.KnownHeight = dlg.m_knownHeight;
    p.MeasuredName = dlg.m_measuredName, p.MeasuredLatitude = dlg.m_latitude, p.MeasuredLongitude = dlg.m_longitude;
    p.MeasuredHeight = dlg.m_measuredHeight;
    p.UseMode = dlg.m_useMode;
    CControlLib::Action action(*lib);
    lib->AddPoint(p);
    // One row is appended without a refill, so the new pair's place in the library has to be the
    // last one too.
    AddRow(p);
    Save();
}

void CToolControlLib::Edit()
{
    CControlLib* lib = Library();
    const int row = SelectedRow();
    // Covers no selection (-1) as well as a row past the end of the pairs. The sign is tested
    // before the cast, which would turn -1 into a huge index.
    if (!lib || row < 0 || static_cast<size_t>(row) >= lib->m_pairs.size())
        return;
    ControlPointPair& p = lib->m_pairs[static_cast<size_t>(row)];
    CToolControlLibAddDlg dlg(this);
    // The dialog works on copies, so a cancel leaves the pair untouched.
    dlg.m_knownName = p.KnownName, dlg.m_knownNorth = p.KnownNorth, dlg.m_knownEast = p.KnownEast;
    dlg.m_knownHeight = p.KnownHeight;
    dlg.m_measuredName = p.MeasuredName, dlg.m_latitude = p.MeasuredLatitude, dlg.m_longitude = p.MeasuredLongitude;
    dlg.m_measuredHeight = p.MeasuredHeight;
    dlg.m_useMode = p.UseMode;
    if (dlg.DoModal() != IDOK)
        return;
    p.KnownName = dlg.m_knownName, p.KnownNorth = dlg.m_knownNorth, p.KnownEast = dlg.m_knownEast;
    p.KnownHeight = dlg.m_knownHeight;
    p.MeasuredName = dlg.m_measuredName, p.MeasuredLatitude = dlg.m_latitude, p.MeasuredLongitude = dlg.m_longitude;
    p.MeasuredHeight = dlg.m_measuredHeight;
    p.UseMode = dlg.m_useMode;
    CControlLib::Action action(*lib);
    SetRowTexts(row, p);
    Save();
}

void CToolControlLib::DeleteSingle()
{
    CControlLib* lib = Library();
    const int row = SelectedRow();
    if (!lib)
        return;
    // Unlike Edit, a missing selection is said to the user here.
    if (row < 0 || static_cast<size_t>(row) >= lib->m_pairs.size()) {
        Warn(kStrNoneSelected);
        return;
    }
    CControlLib::Action action(*lib);
    lib->RemovePoint(static_cast<size_t>(row));
    // The pair and its row go together; otherwise the rows below would each stand for the wrong
    // pair.
    m_list.DeleteItem(row);
    // Written at once: a deletion must not come back after a restart.
    Save();
}

void CToolControlLib::DeleteAll()
{
    CControlLib* lib = Library();
    if (!lib)
        return;
    // Asked before anything is removed, since the emptied library is written straight away.
    if (MessageBoxW(GetSafeHwnd(), LoadStringW(kStrDeleteAll), L"Warning", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    CControlLib::Action action(*lib);
    lib->RemoveAll();
    m_list.DeleteAllItems();
    Save();
}

void CToolControlLib::Calculate(UINT command)
{
    CControlLib* lib = Library();
    if (!lib)
        return;
    // The library is written before the solution and again as it installs: one
    // action, so a file another program changed is said once and the copy kept
    // beside it ends with the installed residuals.
    CControlLib::Action action(*lib);
    Save();
    // Any command other than the first two runs the correction, so a new menu entry needs its own
    // branch here.
    const int solved = command == kCalSeven            ? lib->CalcSevenPar()
                       : command == kCalPlaneAndHeight ? lib->CalcPlaneAndHeightPar()
                                                       : lib->CalcCorrectPar();
    // Zero means no solution was made; the cells then keep the residuals they had.
    if (!solved)
        return;
    // Bounded by both the rows and the pairs, so a list out of step with the library can't index
    // past its end.
    for (int row = 0; row < m_list.GetItemCount() && static_cast<size_t>(row) < lib->m_pairs.size(); ++row) {
        const ControlPointPair& p = lib->m_pairs[static_cast<size_t>(row)];
        const std::wstring h = FormatW(L"%.4f", p.HorizontalResidual), v = FormatW(L"%.4f", p.VerticalResidual);
        // A pair that took no part in a direction gets a blank cell rather than a number. Four
        // decimals are shown here and three in AddRow: 0.0123 reads 0.0123 now and 0.012 after a
        // refill.
        m_list.SetItemText(row, kHColumn, p.UsedHorizontally() ? h : L"");
        m_list.SetItemText(row, kVColumn, p.UsedVertically() ? v : L"");
    }
}
