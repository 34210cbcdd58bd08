/*
 * Shows the coordinate library as a list and lets the user search, filter, pick, add, edit, delete
 * and import points. The main dialog loads the library into m_lib when it opens, fills its rows
 * from m_LoadedShownPoints, and makes every change in memory first; only OnOK saves the points.
 * The first column carries each point's shown index plus one, and that number leads from a
 * selected row back to its point. The smaller dialogs hand their values over through members that
 * the main dialog sets before DoModal and reads after IDOK.
 */
#include "tools/ToolCorLibDlg.h"

#include "datastore/TextHygiene.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"
#include "tools/ToolScreenHost.h"

#include <tuple>

namespace {
constexpr UINT kPointImages = 303;
constexpr UINT kStrName = 385;
constexpr UINT kStrNorth = 386;
constexpr UINT kStrEast = 387;
constexpr UINT kStrHeight = 388;
constexpr UINT kStrCode = 389;
constexpr UINT kStrAskDeleteAll = 391;
constexpr UINT kStrNoneSelected = 7110;
constexpr UINT kStrSaveFailed = 397;
constexpr UINT kStrChangesKeptBeside = 6855, kStrChangesLost = 6856;
constexpr UINT kStrFilterNotSaved = 8452;
constexpr UINT kStrBadNameOrCode = 7400;
constexpr UINT kStrBadCoordinate = 8300;
constexpr UINT kStrBadNorth = 7401;
constexpr UINT kStrBadEast = 7402;
constexpr UINT kStrBadLatitude = 7403;
constexpr UINT kStrBadLongitude = 7404;
constexpr UINT kStrImportSkipped = 7406;
constexpr UINT kStrLibraryUnreadable = 7407;
constexpr UINT kStrImportFailed = 7408;
constexpr UINT kStrOutOfRangeLines = 8406;
constexpr UINT kStrShownSources = 8205;
// In the same order as the flags in ShowFilterLine (survey, control, input, calculate, stakeout),
// because one index serves both arrays.
constexpr UINT kStrSourceNames[5] = {8206, 8207, 8208, 8209, 8210};
constexpr UINT kStrAllSources = 8211;
constexpr UINT kStrNoSource = 8212;
constexpr wchar_t kWarning[] = L"Warning";

// True for a folder as well as a file; a path whose attributes can't be read counts as absent.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
} // namespace

CToolCoordinateLibDlg::CToolCoordinateLibDlg(CWnd* parent) : CContentDialog(kTemplate, parent) {}

// m_images stays null when the dialog never opened or its bitmap did not load, hence the test.
CToolCoordinateLibDlg::~CToolCoordinateLibDlg()
{
    if (m_images)
        ImageList_Destroy(m_images);
}

// Call it before DoModal: the rows are chosen while the dialog initialises, and Offered reads
// these flags then. A nonzero argument offers that kind of point.
void CToolCoordinateLibDlg::SetSelectMode(int plane, int geodetic, int geocentric)
{
    // Picking alone never rewrites the library: only real changes do.
    m_bSelectMode = 1;
    m_bPlane = plane;
    m_bGeodetic = geodetic;
    m_bGeocentric = geocentric;
}

// Gives a point only after an OK with a row selected. Otherwise it returns 0 and leaves target as
// it was, so the caller must test the result first.
int CToolCoordinateLibDlg::GetSelectedPoint(StakeTarget& target) const
{
    if (!m_bPicked)
        return 0;
    target = CorLibPointToTarget(m_picked);
    return 1;
}

// The order is survey, control, input, calculate, stakeout, the same as the preset that
// OnInitDialog unpacks. Before the library exists the answer is the preset, or all five on when
// there is none.
std::array<int, 5> CToolCoordinateLibDlg::GetDisplayFilter() const
{
    if (!m_lib)
        return m_presetFilter.value_or(std::array<int, 5>{1, 1, 1, 1, 1});
    return {m_lib->bSurvey, m_lib->bControl, m_lib->bInput, m_lib->bCalculate, m_lib->bStakeout};
}

// The points that the display filter lets through, whatever the search text has narrowed the rows
// to. It is an empty list until OnInitDialog has created the library.
CorLibPointList CToolCoordinateLibDlg::ShownPoints() const
{
    return m_lib ? m_lib->m_ShownPoints : CorLibPointList{};
}

void CToolCoordinateLibDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kList, m_list);
    DDX_Text(dx, kSearch, m_strSearch);
}

BOOL CToolCoordinateLibDlg::OnInitDialog()
{
    // The base call comes first: m_list is tied to its control in DoDataExchange, and the columns
    // below need that control.
    CContentDialog::OnInitDialog();
    IToolScreenHost* host = ToolScreenHost();
    // Type 1 puts east before north. The headings here and the texts in SetRowTexts test the same
    // value, so a change to one needs the other, or numbers would stand under the wrong heading.
    m_nNEDisplayType = host ? host->NEDisplayType() : 0;
    const UINT north = m_nNEDisplayType == 1 ? kStrEast : kStrNorth;
    const UINT east = m_nNEDisplayType == 1 ? kStrNorth : kStrEast;
    m_list.InsertColumn(0, L"#", LVCFMT_CENTER, 80);
    m_list.InsertColumn(1, LoadStringW(kStrName), LVCFMT_CENTER, 160);
    m_list.InsertColumn(2, LoadStringW(north), LVCFMT_CENTER, 200);
    m_list.InsertColumn(3, LoadStringW(east), LVCFMT_CENTER, 200);
    m_list.InsertColumn(4, LoadStringW(kStrHeight), LVCFMT_CENTER, 160);
    m_list.InsertColumn(5, LoadStringW(kStrCode), LVCFMT_CENTER, 200);
    if (HBITMAP bitmap = LoadResourceBitmap(kPointImages)) {
        // Images are found by kind * 5 + source, five for each kind: kind 1 with source 2 shows
        // image 7. The order of the pictures in the bitmap has to follow that formula.
        m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 15, 0);
        // White becomes the transparent colour. The image list takes its own copy of the pixels,
        // so the bitmap can be deleted right after.
        ImageList_AddMasked(m_images, bitmap, RGB(255, 255, 255));
        DeleteObject(bitmap);
        m_list.SetImageList(m_images, LVSIL_SMALL);
    }
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
    const CProject* project = host ? &host->Project() : nullptr;
    m_lib = std::make_unique<CCorLib>(project ? project->strDataFolder : L"", project ? project->strConfigFolder : L"");
    // The filter flags must be settled before Load, since FillList shows what Load leaves in
    // m_LoadedShownPoints without filtering again. A preset replaces the saved flags in memory
    // only; nothing here writes it back.
    m_lib->LoadDisplayFilter();
    if (m_presetFilter) {
        const std::array<int, 5>& f = *m_presetFilter;
        m_lib->bSurvey = f[0];
        m_lib->bControl = f[1];
        m_lib->bInput = f[2];
        m_lib->bCalculate = f[3];
        m_lib->bStakeout = f[4];
    }
    if (m_lib->Load()) {
        FillList();
        // Said once as the library opens: those lines stay in the file untouched.
        if (m_lib->OutOfRangeLines() > 0)
            MessageBoxW(GetSafeHwnd(),
                        FormatW(LoadStringW(kStrOutOfRangeLines).c_str(), m_lib->LibraryPath().c_str(),
                                static_cast<int>(m_lib->OutOfRangeLines()), static_cast<int>(m_lib->FirstOutOfRangeLine())),
                        kWarning, MB_OK | MB_ICONWARNING);
    } else {
        // A failed load with the file present means a library that could not be read, and OnOK
        // then refuses to save over it. With no file there is nothing to lose, so points added now
        // may be saved as a new library.
        m_bLoadFailed = project && FileExists(m_lib->LibraryPath());
        ShowFilterLine();
    }
    return TRUE;
}

// Decides whether a point may have a row at all. Deleted points remain in the lists with their
// mark and are held back here. Outside select mode each kind is offered; in select mode a kind
// that is none of the three is refused.
bool CToolCoordinateLibDlg::Offered(const CorLibPoint& p) const
{
    if (p.bDeleted)
        return false;
    if (!m_bSelectMode)
        return true;
    switch (p.nCoordKind) {
    case kCorLibPlane: return m_bPlane != 0;
    case kCorLibGeodetic: return m_bGeodetic != 0;
    case kCorLibXYZ: return m_bGeocentric != 0;
    default: return false;
    }
}

// Leaves column 0 alone, because SelectedPoint depends on the number there. OnEdit uses this to
// rewrite an existing row in place.
void CToolCoordinateLibDlg::SetRowTexts(int row, const CorLibPoint& p)
{
    const bool swap = m_nNEDisplayType == 1;
    m_list.SetItemText(row, 1, p.strName);
    m_list.SetItemText(row, 2, swap ? p.strEastOrLon : p.strNorthOrLat);
    m_list.SetItemText(row, 3, swap ? p.strNorthOrLat : p.strEastOrLon);
    m_list.SetItemText(row, 4, p.strHeight);
    m_list.SetItemText(row, 5, p.strCode);
}

void CToolCoordinateLibDlg::AddRow(const CorLibPoint& p)
{
    if (!Offered(p))
        return;
    // The number comes from the point and not from the row, as the two drift apart once points are
    // searched out, deleted or not offered. Shown index 4 is written as "5", and SelectedPoint
    // turns it back into 4.
    const int row = m_list.InsertItem(m_list.GetItemCount(), FormatW(L"%d", p.nShownIndex + 1), p.nCoordKind * 5 + p.nSource);
    SetRowTexts(row, p);
}

// Tells which sources are switched on, how many rows the list has and how many points could be
// offered with all sources on. Call it after each change to the rows or the library, as the counts
// are not kept up to date otherwise.
void CToolCoordinateLibDlg::ShowFilterLine()
{
    CWnd* line = GetDlgItem(kFilterLine);
    if (!line || !m_lib)
        return;
    const CCorLib& lib = *m_lib;
    const int flags[5] = {lib.bSurvey, lib.bControl, lib.bInput, lib.bCalculate, lib.bStakeout};
    std::wstring sources;
    int set = 0;
    for (int i = 0; i < 5; ++i) {
        if (!flags[i])
            continue;
        // The counter is still 0 for the first source, so it gets no comma. With flags 1, 0, 1, 0,
        // 0 the text is the first name, a comma and the third name, and set ends at 2.
        sources += (set++ ? L", " : L"") + LoadStringW(kStrSourceNames[i]);
    }
    if (set == 5)
        sources = LoadStringW(kStrAllSources);
    else if (set == 0)
        sources = LoadStringW(kStrNoSource);
    int total = 0;
    // Each offered point adds 1. The display filter plays no part in this total, while deletion
    // and the kinds allowed in select mode do.
    for (const CorLibPoint& p : lib.m_AllPoints)
        total += Offered(p);
    line->SetWindowText(FormatW(LoadStringW(kStrShownSources).c_str(), sources.c_str(), m_list.GetItemCount(), total));
}

// Adds rows below those already there; Refill empties the list first. Drawing is off during the
// loop so that a long library does not repaint for each row.
void CToolCoordinateLibDlg::FillList()
{
    m_list.SetRedraw(FALSE);
    for (const CorLibPoint& p : m_lib->m_LoadedShownPoints)
        AddRow(p);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    const int count = m_list.GetItemCount();
    if (count > 0) {
        // The last row is selected and scrolled into view, so an OK pressed straight away picks
        // the last point listed.
        m_list.SetItemState(count - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(count - 1, FALSE);
    }
    ShowFilterLine();
}

void CToolCoordinateLibDlg::Refill()
{
    m_list.DeleteAllItems();
    FillList();
}

// Finds the point through the number in column 0, not the row's position. With nothing selected
// row is -1 and p is untouched. Changes made to p reach the library only through ModifyPoint.
bool CToolCoordinateLibDlg::SelectedPoint(int& row, CorLibPoint& p) const
{
    row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return false;
    return m_lib->GetShownPoint(_wtoi(m_list.GetItemText(row, 0).c_str()) - 1, p);
}

BOOL CToolCoordinateLibDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == kSearch && HIWORD(wParam) == EN_CHANGE) {
        // Filling the edit box can raise EN_CHANGE while the dialog is still being set up, before
        // there is a library to search.
        if (m_lib)
            OnSearchChanged();
        return TRUE;
    }
    // Commands from the delete menu arrive with a zero lParam, those from buttons with BN_CLICKED.
    // Both take this path, which is how kDeleteSingle and kDeleteAll get here.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (id) {
        case kImport: OnImport(); return TRUE;
        case kAdd: OnAdd(); return TRUE;
        case kEdit: OnEdit(); return TRUE;
        case kDelete: OnDeleteMenu(); return TRUE;
        case kFilter: OnFilter(); return TRUE;
        case kDeleteSingle: OnDeleteSingle(); return TRUE;
        case kDeleteAll: OnDeleteAll(); return TRUE;
        default: break;
        }
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

// Rebuilds the loaded list from the shown one on every keystroke, so shortening the text brings
// points back. The match is case-sensitive and may lie anywhere in the name: "A1" finds "A1" and
// "BA10" but not "a1". An empty text keeps everything.
void CToolCoordinateLibDlg::OnSearchChanged()
{
    m_strSearch = GetDlgItem(kSearch)->GetWindowText();
    m_lib->m_LoadedShownPoints.clear();
    const CorLibPointList& shown = m_lib->m_ShownPoints;
    for (size_t i = 0; i < shown.size(); ++i)
        if (m_strSearch.empty() || shown.NameAt(i).find(m_strSearch) != std::wstring::npos)
            m_lib->m_LoadedShownPoints.PushCopyOf(shown, i);
    Refill();
}

void CToolCoordinateLibDlg::OnAdd()
{
    CToolCoordinateLibAddDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    m_bModified = 1;
    m_lib->AddPoint(dlg.m_point);
    // The new point is the last of m_AllPoints and, if its source passes the filter, the last of
    // m_ShownPoints too. If the filter hides it, it is in the library without a row and counts
    // only in the total.
    const CorLibPoint& added = m_lib->m_AllPoints.back();
    if (m_lib->PassesDisplayFilter(added)) {
        AddRow(m_lib->m_ShownPoints.back());
    }
    ShowFilterLine();
}

void CToolCoordinateLibDlg::OnEdit()
{
    int row = -1;
    CorLibPoint p;
    if (!SelectedPoint(row, p))
        return;
    CToolCoordinateLibAddDlg dlg(this);
    dlg.m_point = p;
    if (dlg.DoModal() != IDOK)
        return;
    m_bModified = 1;
    // Only what the dialog edits is copied over. The rest of p, such as the nIndex that
    // ReplaceLoadedPoint searches for, must remain that of the point being changed.
    p.nCoordKind = dlg.m_point.nCoordKind;
    p.nSource = dlg.m_point.nSource;
    p.strName = dlg.m_point.strName;
    p.strNorthOrLat = dlg.m_point.strNorthOrLat;
    p.strEastOrLon = dlg.m_point.strEastOrLon;
    p.strHeight = dlg.m_point.strHeight;
    p.strCode = dlg.m_point.strCode;
    SetRowTexts(row, p);
    m_list.SetItemImage(row, p.nCoordKind * 5 + p.nSource);
    m_lib->ModifyPoint(p);
    ReplaceLoadedPoint(p);
}

// The loaded list holds its own copies, so a later FillList would show the old texts, or bring a
// deleted point back, if the copy were not replaced as well. Points are matched by nIndex, not by
// name, as names may repeat.
void CToolCoordinateLibDlg::ReplaceLoadedPoint(const CorLibPoint& p)
{
    CorLibPointList& loaded = m_lib->m_LoadedShownPoints;
    for (size_t i = 0; i < loaded.size(); ++i)
        if (loaded.IndexAt(i) == p.nIndex)
            loaded.Set(i, p);
}

void CToolCoordinateLibDlg::OnDeleteMenu()
{
    CMenu menu;
    if (!menu.LoadMenu(kDeleteMenu))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    CWnd* button = GetDlgItem(kDelete);
    if (!popup || !button)
        return;
    RECT r{};
    button->GetWindowRect(&r);
    // The menu's bottom-left corner is placed one pixel above the button's lower edge, so it opens
    // upwards: with the edge at 300 it ends at 299. The chosen item comes back through OnCommand.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.bottom - 1, this);
}

void CToolCoordinateLibDlg::OnDeleteSingle()
{
    int row = -1;
    CorLibPoint p;
    if (!SelectedPoint(row, p)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrNoneSelected), kWarning, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The point is marked, not taken out of the list here, so the numbers in the other rows still
    // lead to the right points.
    p.bDeleted = 1;
    m_bModified = 1;
    m_lib->ModifyPoint(p);
    ReplaceLoadedPoint(p);
    m_list.DeleteItem(row);
    ShowFilterLine();
}

void CToolCoordinateLibDlg::OnDeleteAll()
{
    if (MessageBoxW(GetSafeHwnd(), LoadStringW(kStrAskDeleteAll), kWarning, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    m_bModified = 1;
    m_list.DeleteAllItems();
    m_lib->RemoveAll();
    ShowFilterLine();
}

void CToolCoordinateLibDlg::OnFilter()
{
    CToolCoordinateLibFilterDlg dlg(this);
    CCorLib& lib = *m_lib;
    dlg.m_bSurvey = lib.bSurvey;
    dlg.m_bControl = lib.bControl;
    dlg.m_bInput = lib.bInput;
    dlg.m_bCalculate = lib.bCalculate;
    dlg.m_bStakeout = lib.bStakeout;
    if (dlg.DoModal() != IDOK)
        return;
    // An unchanged filter ends here, which spares the write to disk and keeps the rows, the
    // selection and the search result as they are.
    if (dlg.m_bSurvey == lib.bSurvey && dlg.m_bControl == lib.bControl && dlg.m_bInput == lib.bInput &&
        dlg.m_bCalculate == lib.bCalculate && dlg.m_bStakeout == lib.bStakeout)
        return;
    lib.bSurvey = dlg.m_bSurvey;
    lib.bControl = dlg.m_bControl;
    lib.bInput = dlg.m_bInput;
    lib.bCalculate = dlg.m_bCalculate;
    lib.bStakeout = dlg.m_bStakeout;
    // The filter applies now either way; only keeping it for the next time failed.
    if (std::wstring reason, copy; !lib.SaveDisplayFilter(&reason, &copy))
        MessageBoxW(GetSafeHwnd(),
                    KeptBesideText(FormatW(LoadStringOr(kStrFilterNotSaved, L"The display filter could not be saved:\r\n%s").c_str(),
                                           MessageOnLines(reason).c_str()),
                                   copy),
                    L"Warning", MB_OK | MB_ICONWARNING);
    // The order counts: the shown list follows the new flags, the loaded list is copied from it,
    // and Refill draws from the loaded list. m_bModified stays as it is, because the filter is
    // saved apart from the points.
    lib.ApplyDisplayFilter();
    lib.m_LoadedShownPoints = lib.m_ShownPoints;
    Refill();
}

void CToolCoordinateLibDlg::OnImport()
{
    CToolCoordinateLibImportDlg options(this);
    CCorLib& lib = *m_lib;
    options.m_nFormat = lib.nImportFormat;
    options.m_nSeparator = lib.nImportSeparator;
    options.m_nAngleFormat = lib.nImportAngleFormat;
    options.m_nPointType = lib.nImportSource;
    if (options.DoModal() != IDOK)
        return;
    // The choices are stored before the file is picked, so they are offered again next time even
    // if the file dialog is cancelled. ImportTextFile is given only the path and source; the other
    // choices are set on the library.
    lib.nImportFormat = options.m_nFormat;
    lib.nImportSeparator = options.m_nSeparator;
    lib.nImportAngleFormat = options.m_nAngleFormat;
    lib.nImportSource = options.m_nPointType;
    CFileDlg files(this);
    files.AddFilter(L"*.dat");
    files.AddFilter(L"*.txt");
    files.SetShowAllFiles(true);
    files.SetDefaultExt(L".txt");
    if (files.DoModal() != IDOK || files.GetPathName().empty())
        return;
    // The number imported is the growth of the list: 120 points before and 135 after make 15. A
    // file that yields no points does not mark the library as modified.
    const size_t before = lib.m_AllPoints.size();
    if (!lib.ImportTextFile(files.GetPathName(), lib.nImportSource)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrImportFailed), kWarning, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int imported = static_cast<int>(lib.m_AllPoints.size() - before);
    if (imported > 0)
        m_bModified = 1;
    FillList();
    if (lib.SkippedImportLines() > 0)
        MessageBoxW(GetSafeHwnd(), FormatW(LoadStringW(kStrImportSkipped).c_str(), imported, lib.SkippedImportLines()),
                    kWarning, MB_OK | MB_ICONEXCLAMATION);
}

void CToolCoordinateLibDlg::OnOK()
{
    // Cleared first, so that a pick from an earlier run of the dialog can't be returned when
    // nothing is selected now.
    m_bPicked = 0;
    int row = -1;
    CorLibPoint p;
    if (SelectedPoint(row, p)) {
        m_bPicked = 1;
        m_picked = p;
    }
    // Without a change the file is not touched. A failed or refused save is reported, yet the
    // dialog still closes with IDOK, so the caller gets the picked point either way.
    if (m_bModified) {
        if (m_bLoadFailed) {
            MessageBoxW(GetSafeHwnd(), LoadStringW(kStrLibraryUnreadable), kWarning, MB_OK | MB_ICONEXCLAMATION);
        } else {
            m_lib->MarkModified();
            if (!m_lib->SaveAll())
                SaySaveFailed();
        }
    }
    EndDialog(IDOK);
}

void CToolCoordinateLibDlg::SaySaveFailed()
{
    // Points only added go to the end of a library another program changed
    // meanwhile: both keep what they wrote.
    if (m_lib->LastSaveFoundFileChanged() && m_lib->OnlyAdded() && m_lib->AppendAdded())
        return;
    // Taken before the copy is attempted, so the message gives the reason the save itself failed.
    // An empty path from SaveCopyBeside means no copy was made, and the text then says the changes
    // are lost.
    const std::wstring why = MessageOnLines(m_lib->LastError());
    const std::wstring copy = m_lib->SaveCopyBeside();
    const std::wstring outcome = copy.empty() ? FormatW(LoadStringW(kStrChangesLost).c_str(), why.c_str())
                                              : FormatW(LoadStringW(kStrChangesKeptBeside).c_str(), why.c_str(), copy.c_str());
    MessageBoxW(GetSafeHwnd(), LoadStringW(kStrSaveFailed) + L"\r\n" + outcome, kWarning, MB_OK | MB_ICONEXCLAMATION);
}

CToolCoordinateLibAddDlg::CToolCoordinateLibAddDlg(CWnd* parent) : CContentDialog(kTemplate, parent)
{
    // Defaults for a new point; OnEdit replaces the whole of m_point with the point to be changed
    // before opening the dialog.
    m_point.nCoordKind = kCorLibPlane;
    m_point.nSource = kSourceInput;
}

void CToolCoordinateLibAddDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kName, m_strName);
    DDX_Text(dx, kNorth, m_strNorth);
    DDX_Text(dx, kEast, m_strEast);
    DDX_Text(dx, kHeight, m_strHeight);
    DDX_Text(dx, kCode, m_strCode);
    // The combo box indexes are used directly as the stored source and kind, so the entries must
    // be in the order of those values. An index of -1 means nothing is chosen.
    DDX_CBIndex(dx, kSource, m_nSource);
    DDX_CBIndex(dx, kKind, m_nKind);
}

BOOL CToolCoordinateLibAddDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // The fields work on copies, so m_point keeps its old values until OnOK has accepted every
    // entry.
    m_strName = m_point.strName;
    m_strNorth = m_point.strNorthOrLat;
    m_strEast = m_point.strEastOrLon;
    m_strHeight = m_point.strHeight;
    m_strCode = m_point.strCode;
    m_nSource = m_point.nSource;
    m_nKind = m_point.nCoordKind;
    UpdateData(FALSE);
    return TRUE;
}

// The checks run one after another, and the first that fails refuses its field and leaves the
// dialog open. m_point is written only after the last check, so it never holds half of an entry.
void CToolCoordinateLibAddDlg::OnOK()
{
    UpdateData(TRUE);
    // A comma or a line break would shift the fields of the library's line.
    if (HasFieldBreakingChars(m_strName) || HasFieldBreakingChars(m_strCode)) {
        Refuse(HasFieldBreakingChars(m_strName) ? kName : kCode, kStrBadNameOrCode);
        return;
    }
    for (const auto& [id, text] : {std::pair{kNorth, &m_strNorth}, std::pair{kEast, &m_strEast}, std::pair{kHeight, &m_strHeight}})
        if (HasFieldBreakingChars(*text)) {
            Refuse(id, kStrBadCoordinate);
            return;
        }
    // Kept as typed, but a number no real point has is refused with its range.
    // An X, Y, Z point's third number is a geocentric coordinate, not a height.
    const bool geodetic = m_nKind == kCorLibGeodetic;
    // With no kind chosen both flags are false and the entries are checked as plane coordinates,
    // which agrees with the kind stored at the end.
    const bool geocentric = m_nKind == kCorLibXYZ;
    for (const auto& [id, text, q] : {std::tuple{kNorth, &m_strNorth, geodetic ? Quantity::kLatitude : Quantity::kGridCoordinate},
                                      std::tuple{kEast, &m_strEast, geodetic ? Quantity::kLongitude : Quantity::kGridCoordinate},
                                      std::tuple{kHeight, &m_strHeight, geocentric ? Quantity::kGridCoordinate : Quantity::kHeight}}) {
        // Tested before the range so that such an entry gets its own message and not the range
        // warning.
        if (IsNonFiniteEntry(*text)) {
            Refuse(id, IDS_NUMBER_NOT_FINITE);
            return;
        }
        if (!LeadingNumberInRange(q, *text)) {
            Refuse(id, RangeWarning(q));
            return;
        }
    }
    // A point needs its place: an empty north or east would be read as 0, a
    // point thousands of kilometres away (an untouched OK stored one).
    for (const auto& [id, text, warning] : {std::tuple{kNorth, &m_strNorth, geodetic ? kStrBadLatitude : kStrBadNorth},
                                            std::tuple{kEast, &m_strEast, geodetic ? kStrBadLongitude : kStrBadEast}})
        if (Trimmed(*text).empty()) {
            Refuse(id, warning);
            return;
        }
    m_point.strName = m_strName;
    // The coordinates are kept as typed, a blank height too; only the separators
    // of the library's line are refused.
    m_point.strNorthOrLat = m_strNorth;
    m_point.strEastOrLon = m_strEast;
    m_point.strHeight = m_strHeight;
    m_point.strCode = m_strCode;
    // A combo box without a selection gives -1, which would spoil the image index and the kind
    // test in Offered; the defaults of a new point are stored instead.
    m_point.nSource = m_nSource < 0 ? kSourceInput : m_nSource;
    m_point.nCoordKind = m_nKind < 0 ? kCorLibPlane : m_nKind;
    EndDialog(IDOK);
}

void CToolCoordinateLibFilterDlg::DoDataExchange(CDataExchange* dx)
{
    // The order of these ids has to match values in OnInitDialog and flags in OnOK: m_check[i]
    // stands for the same source in all three, and a change to one alone would swap the boxes.
    const int ids[5] = {kSurvey, kControl, kInput, kCalculate, kStakeout};
    for (int i = 0; i < 5; ++i)
        DDX_Check(dx, ids[i], m_check[i]);
}

BOOL CToolCoordinateLibFilterDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    const int values[5] = {m_bSurvey, m_bControl, m_bInput, m_bCalculate, m_bStakeout};
    for (int i = 0; i < 5; ++i)
        m_check[i] = values[i] ? 1 : 0;
    UpdateData(FALSE);
    return TRUE;
}

void CToolCoordinateLibFilterDlg::OnOK()
{
    UpdateData(TRUE);
    int* flags[5] = {&m_bSurvey, &m_bControl, &m_bInput, &m_bCalculate, &m_bStakeout};
    // Runs only on OK, so after a cancel the members still hold what OnFilter put in.
    for (int i = 0; i < 5; ++i)
        *flags[i] = m_check[i];
    EndDialog(IDOK);
}

void CToolCoordinateLibImportDlg::DoDataExchange(CDataExchange* dx)
{
    // The indexes are the option values themselves, so reordering the entries of a combo box would
    // change what stored settings mean.
    DDX_CBIndex(dx, kFormat, m_format);
    DDX_CBIndex(dx, kSeparator, m_separator);
    DDX_CBIndex(dx, kAngleFormat, m_angle);
    DDX_CBIndex(dx, kPointType, m_type);
}

BOOL CToolCoordinateLibImportDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_format = m_nFormat;
    m_separator = m_nSeparator;
    m_angle = m_nAngleFormat;
    m_type = m_nPointType;
    UpdateData(FALSE);
    return TRUE;
}

void CToolCoordinateLibImportDlg::OnOK()
{
    UpdateData(TRUE);
    // No selection (-1) falls back to the first entry, but for the point type to kSourceInput, so
    // OnImport never stores a negative value from an empty box.
    m_nFormat = m_format < 0 ? 0 : m_format;
    m_nSeparator = m_separator < 0 ? 0 : m_separator;
    m_nAngleFormat = m_angle < 0 ? 0 : m_angle;
    m_nPointType = m_type < 0 ? kSourceInput : m_type;
    EndDialog(IDOK);
}
