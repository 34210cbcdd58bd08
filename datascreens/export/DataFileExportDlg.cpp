/*
 * Converts a stored data file to one of the formats in kVariants. The user picks the file from the
 * project's data folder or through OnOpen, and the format by its place in the combo; OnExport
 * checks both, asks for a target and calls ExportDataFile. That loads the file into a store of its
 * own, recomputes the local coordinates of each vertex and passes the store to the writer of the
 * chosen row. It reports the outcome itself, so OnExport ignores the returned number.
 */
#include "datascreens/export/DataFileExportDlg.h"

#include "datastore/CoordListExport.h"
#include "datastore/DxfExport.h"
#include "datastore/ShapefileExport.h"
#include "platform/base/DeviceFs.h"
#include "platform/ui/DataExchange.h"
#include "shell/filedlg/FileDlg.h"

#include <cwctype>

namespace {
constexpr UINT kStrNoSogFile = 376, kStrEmpty = 486, kStrFinished = 487;
constexpr UINT kStrNoFormat = 6850, kStrUnreadable = 6853, kStrExportFailed = 6854;

enum class Writer { Dat, Dxf, Csv, Jsb, Dat2, Shape };
// One row of the format table. The code goes unchanged to the row's writer, so the same number can
// stand in rows of different writers.
struct Variant {
    Writer writer;
    int code;
    const wchar_t* pattern;
    const wchar_t* ext;
};
// Rows are found by position, so they must keep the order of the format combo's items: selection 6
// is Csv with code 2. A missing row would still compile, leaving a null pattern and extension.
constexpr Variant kVariants[CDataFileExportDlg::kFormatCount] = {
    {Writer::Dat, 1, L"*.Dat", L".Dat"},   {Writer::Dat, 2, L"*.Dat", L".Dat"},
    {Writer::Dat, 3, L"*.Dat", L".Dat"},   {Writer::Dat, 4, L"*.Dat", L".Dat"},
    {Writer::Dxf, 1, L"*.Dxf", L".Dxf"},   {Writer::Dxf, 2, L"*.Dxf", L".Dxf"},
    {Writer::Csv, 2, L"*.CSV", L".CSV"},   {Writer::Jsb, 4, L"*.JSB", L".JSB"},
    {Writer::Dat2, 1, L"*.dat", L".dat"},  {Writer::Dat2, 2, L"*.dat", L".dat"},
    {Writer::Shape, 1, L"*.shp", L".shp"}, {Writer::Shape, 3, L"*.shp", L".shp"},
    {Writer::Csv, 5, L"*.csv", L".csv"},   {Writer::Csv, 6, L"*.csv", L".csv"}};

// The column line of the degrees-minutes-seconds list: the same Chinese text in every language.
constexpr const wchar_t* kDmsHeader =
    L"\r\n点名,经度(度),经度(分),经度(秒),纬度(度),纬度(分),纬度(秒),椭球高,平面坐标x,平面坐标y,高程h,属性,\r\n";

bool IsExistingFile(const std::wstring& path)
{
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

// The project is held by reference and has to outlive the dialog. wgsToLocal is called for each
// vertex without a test, so it must be set.
CDataFileExportDlg::CDataFileExportDlg(const CProject& project, WgsToLocalFn wgsToLocal, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_project(project), m_wgsToLocal(std::move(wgsToLocal))
{
}

void CDataFileExportDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kFile, m_fileCombo);
    DDX_Control(dx, kFormat, m_formatCombo);
    DDX_CBString(dx, kFile, m_strFile);
    DDX_CBIndex(dx, kFormat, m_nFormat);
}

BOOL CDataFileExportDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    FillFileList();
    // The last list entry replaces the project's own file, which FillFileList has put in m_strFile
    // and which stays chosen when the folder yields none.
    if (m_fileCombo.GetCount() > 0) {
        m_strFile.clear();
        m_fileCombo.GetLBText(m_fileCombo.GetCount() - 1, m_strFile);
        UpdateData(FALSE);
    }
    return TRUE;
}

void CDataFileExportDlg::ScanFolder(std::wstring folder)
{
    m_subFolders.clear();
    m_dataFiles.clear();
    if (folder.empty() || folder.back() != L'\\')
        folder += L'\\';
    for (const FileEntry& e : FindFiles(folder, L"*.*")) {
        if (e.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            m_subFolders.push_back(folder + e.name);
            continue;
        }
        // The shortest name with the extension has five characters, as "a.sog". The test also
        // keeps size() - 3 from wrapping round for a name of one or two characters.
        if (e.name.size() < 5)
            continue;
        std::wstring tail = e.name.substr(e.name.size() - 3);
        for (wchar_t& c : tail)
            c = static_cast<wchar_t>(std::towupper(c));
        if (tail == L"SOG")
            m_dataFiles.push_back(e.name);
    }
}

void CDataFileExportDlg::FillFileList()
{
    m_fileCombo.ResetContent();
    ScanFolder(m_project.strDataFolder);
    for (const std::wstring& name : m_dataFiles)
        m_fileCombo.AddString(m_project.strDataFolder + L"\\" + name);
    m_strFile = m_project.strDataFolder + L"\\" + m_project.info.strDataFileName;
    UpdateData(FALSE);
}

void CDataFileExportDlg::OnOpen()
{
    CFileDlg files(this);
    files.AddFilter(L"*.Sog");
    files.SetShowAllFiles(false);
    files.SetDefaultExt(L".Sog");
    if (files.DoModal() != IDOK || files.GetPathName().empty())
        return;
    m_fileCombo.AddString(files.GetPathName());
    m_strFile = files.GetPathName();
    UpdateData(FALSE);
}

void CDataFileExportDlg::OnExport()
{
    UpdateData(TRUE);
    if (m_strFile.empty() || !IsExistingFile(m_strFile)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrNoSogFile), L"Warning", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nFormat = m_formatCombo.GetCurSel();
    // GetCurSel gives -1 with nothing selected, which must not reach kVariants as an index.
    if (m_nFormat < 0 || m_nFormat >= kFormatCount) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrNoFormat), L"Warning", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const Variant& v = kVariants[m_nFormat];
    CFileDlg files(this);
    files.AddFilter(v.pattern);
    files.SetShowAllFiles(false);
    files.SetSaveMode(true);
    files.SetDefaultExt(v.ext);
    if (files.DoModal() != IDOK)
        return;
    ExportDataFile(files.GetPathName(), m_nFormat);
}

// Returns the writer's result, where 1 is success, or 0 when the index, an unreadable file or an
// empty one stops the export before a writer runs. The source is m_strFile, which must be set
// before the call.
int CDataFileExportDlg::ExportDataFile(const std::wstring& target, int index)
{
    if (index < 0 || index >= kFormatCount)
        return 0;
    const Variant& v = kVariants[index];
    CDataFileStore store;
    store.coordSys = m_project.coordSysFile.Params();
    store.templates = m_project.templates;
    if (!store.Load(m_strFile, nullptr)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrUnreadable) + m_strFile, L"Warning", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (store.GetFeatureCount() == 0) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrEmpty), L"Warning", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        CFeature* f = store.GetFeature(i);
        if (!f)
            continue;
        for (StoredVertex& r : f->vertices) {
            // North, east and up are overwritten with values converted from latitude, longitude
            // and height, so this loop has to run before the writer. The antenna height, one for
            // the whole element, then comes off: u = 52.300 with 1.800 gives up = 50.500. The
            // vertex's own height stays as loaded.
            double n = 0, e = 0, u = 0;
            m_wgsToLocal(r.latitude, r.longitude, r.height, n, e, u);
            r.north = n;
            r.east = e;
            r.up = u - f->attributes.antennaHeight;
        }
    }
    int result = 0;
    switch (v.writer) {
    case Writer::Dat: result = ExportCoordListDat(store, target, v.code); break;
    case Writer::Dat2: result = ExportCoordListDat2(store, target, v.code); break;
    case Writer::Jsb: result = ExportCoordListJsb(store, target, v.code); break;
    case Writer::Dxf: result = WriteDxfEntities(store, target, v.code); break;
    case Writer::Shape: result = ExportShapefile(store, target, v.code); break;
    case Writer::Csv:
        // Only the degrees-minutes-seconds list gets a heading. kDmsHeader starts with a line
        // break, so the project name stands alone on the first line and the column names follow on
        // the second.
        result = ExportCoordListCsv(store, target, v.code,
                                    v.code == kExportDmsColumns ? m_project.strName + kDmsHeader : std::wstring());
        break;
    }
    // Any result other than 1 is reported as a failure, with the target's path.
    if (result == 1)
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrFinished), L"", MB_OK);
    else
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrExportFailed) + target, L"Warning", MB_OK | MB_ICONEXCLAMATION);
    return result;
}

BOOL CDataFileExportDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kOpen: OnOpen(); return TRUE;
        case kExport: OnExport(); return TRUE;
        default: break;
        }
    }
    return CContentDialog::OnCommand(wParam, lParam);
}
