#include "datastore/Project.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "shell/helpers/FileNotRead.h"
#include "shell/settings/ParamFile.h"

namespace {
constexpr UINT kStrOpenProjectFailed = 581;
constexpr UINT kStrError = 180;
constexpr UINT kStrProjectInUse = 620;
constexpr UINT kStrOpenDataFile = 519;
constexpr UINT kStrLogNotWritten = 8453;
constexpr UINT kStrCoordSysNotRead = 8400;
constexpr UINT kStrGoneDataFileMade = 8458;
constexpr UINT kStrProjectNotSaved = 8474;

const wchar_t* const kKeyFullPath = L"ProjectInfo.strFullPathName";
const wchar_t* const kKeyCreated = L"ProjectInfo.strCreateDateTime";
const wchar_t* const kKeyOperate = L"ProjectInfo.strOperate";
const wchar_t* const kKeyRemark = L"ProjectInfo.strRemark";
const wchar_t* const kKeyDataFile = L"ProjectInfo.strDataFileName";


// "year-month-day hour:minute:seconds"; missing pieces read as 0.
void ParseCreationTime(const std::wstring& text, ProjectInfo& info) {
    std::wstring part;
    info.nYear = ExtractSubString(part, text, 0, L'-') ? _wtoi(part.c_str()) : 0;
    info.nMonth = ExtractSubString(part, text, 1, L'-') ? _wtoi(part.c_str()) : 0;
    info.nDay = ExtractSubString(part, text, 2, L'-') ? _wtoi(part.c_str()) : 0;
    size_t blank = text.find(L' ');
    std::wstring time = blank == std::wstring::npos ? L"" : text.substr(blank + 1);
    info.nHour = ExtractSubString(part, time, 0, L':') ? _wtoi(part.c_str()) : 0;
    info.nMinute = ExtractSubString(part, time, 1, L':') ? _wtoi(part.c_str()) : 0;
    info.dSecond = ExtractSubString(part, time, 2, L':') ? _wtof(part.c_str()) : 0.0;
}
}  // namespace

std::wstring BuildDateText() {
    std::string date = __DATE__;  // "Dec 20 2010", day padded with a blank
    if (date.size() > 4 && date[4] == ' ') date.erase(4, 1);
    return Utf8ToWide(date);
}

CProject::CProject(ProjectHost* host) : host_(host) {
    coordSysFile.Params().szVersion = BuildDateText();
    Reset();
}

void CProject::Reset() {
    info.strFullPathName.clear();
    info.strOperate.clear();
    info.strRemark.clear();
    info.strDataFileName.clear();
    info.nYear = 2009;
    info.nMonth = 1;
    info.nDay = 1;
    info.nHour = 0;
    info.nMinute = 0;
    info.dSecond = 0.0;
    std::wstring version = coordSysFile.Params().szVersion;
    coordSysFile.SetDefaults();
    coordSysFile.Params().szVersion = version;
    strLogFile.clear();
    strFolder.clear();
    strDataFolder.clear();
    strBackupFolder.clear();
    strConfigFolder.clear();
}

bool CProject::SplitProjectPath(const std::wstring& path, std::wstring& folder, std::wstring& name) {
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return false;
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
    if (name.size() > 4 && ToUpper(name.substr(name.size() - 4)) == L".PLP") name.erase(name.size() - 4);
    return true;
}

void CProject::SetFolders(const std::wstring& folder, const std::wstring& name) {
    strName = name;
    strFolder = folder;
    strDataFolder = folder + L"\\Data";
    strBackupFolder = folder + L"\\Backup";
    strConfigFolder = folder + L"\\Config";
}

bool CProject::MakeFolder(const std::wstring& folder) {
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return CreateDirectoryW(folder) != FALSE;
}

CProject::Snapshot CProject::Save() const {
    return {info, coordSysFile, strLogFile, strName, strFolder, strDataFolder, strBackupFolder, strConfigFolder};
}

void CProject::Restore(const Snapshot& s) {
    info = s.info;
    coordSysFile = s.coordSysFile;
    strLogFile = s.strLogFile;
    strName = s.strName;
    strFolder = s.strFolder;
    strDataFolder = s.strDataFolder;
    strBackupFolder = s.strBackupFolder;
    strConfigFolder = s.strConfigFolder;
}

CoordSysParams CProject::SystemInForce(const Snapshot& previous) const {
    if (!previous.strFolder.empty()) return previous.coordSysFile.Params();
    CCoordSysFile current;
    current.Params() = coordSysFile.Params();
    current.ReadCurrent();
    return current.Params();
}

void CProject::WarnCoordSysNotRead(const std::wstring& path) {
    MessageBoxW(0,
                FormatW(LoadStringOr(kStrCoordSysNotRead,
                                     L"The coordinate system file %s is missing or damaged; the coordinate system in "
                                     L"use is kept.")
                            .c_str(),
                        path.c_str()),
                L"Warning", MB_OK | MB_ICONWARNING);
}

bool CProject::LockProject(const std::wstring& folder, ProjectLock& taken) {
    if (taken.Take(folder, lock_) != ProjectLock::Outcome::kHeldElsewhere) return true;
    MessageBoxW(0,
                FormatW(L"%s\r\n%s", folder.c_str(),
                        LoadStringOr(kStrProjectInUse, L"The Project Is Open in Another Program!").c_str()),
                LoadStringOr(kStrError, L"Error"), MB_OK | MB_ICONERROR);
    return false;
}

void CProject::RemoveLeftTemporaries() const {
    for (const std::wstring* f : {&strFolder, &strDataFolder, &strBackupFolder, &strConfigFolder})
        RemoveStaleTemporaries(*f);
}

bool CProject::Create(ProjectInfo given) {
    Trim(given.strFullPathName);
    if (given.strFullPathName.empty()) return false;
    std::wstring folder, name;
    if (!SplitProjectPath(given.strFullPathName, folder, name)) return false;
    const Snapshot previous = Save();
    ProjectLock taken;
    auto fail = [&] {
        Restore(previous);
        return false;
    };
    Reset();
    SetFolders(folder, name);
    given.strDataFileName = name + L".sog";
    info = given;

    for (const std::wstring* f : {&strFolder, &strDataFolder, &strBackupFolder, &strConfigFolder})
        if (!MakeFolder(*f)) return fail();
    if (!LockProject(folder, taken)) return fail();
    // The project file goes out as soon as the folders exist: a project that
    // cannot be reopened must not be reported as created.
    if (!SaveInfo(info.strFullPathName)) return fail();
    if (!coordSysFile.ReadCurrent() && GetFileAttributesW(coordSysFile.CurrentPath()) != INVALID_FILE_ATTRIBUTES) {
        coordSysFile.Params() = SystemInForce(previous);
        WarnCoordSysNotRead(coordSysFile.CurrentPath());
    }
    if (!coordSysFile.Write(folder + L"\\" + name + L".par", 1)) return fail();

    strLogFile = folder + L"\\" + name + L".log";
    WriteLog(L"Create Project<" + folder + L"\\" + name + L"> Successful\r\n");
    // Without its data file the new project would record into the old one's.
    if (host_ && !host_->NewDataFile(info.strDataFileName)) return fail();
    if (!SaveInfo(info.strFullPathName)) return fail();
    taken.InstallAs(lock_);
    RemoveLeftTemporaries();
    if (host_) {
        host_->SaveLastProject(info.strFullPathName);
        host_->SetOptionListPath(strConfigFolder + L"PelagorProperty.txt");
        host_->OptionList().ClearOptions();
        host_->SetGraphParPath(strConfigFolder + L"\\GraphPar", false);
        host_->RefreshMapForProject();
    }
    controlLib.Clear();
    controlLib.m_path = strDataFolder + L"\\" + name + L".cot";
    // A library lying where the project goes is the project's, as its next open reads it.
    if (!controlLib.LoadProjectFile()) WarnIfFileNotRead(controlLib.m_path, CControlLib::kMaxLibraryBytes);
    strImageListFile = strConfigFolder + L"\\xPictureConfig.pcg";
    strBackgroundSetFile = strConfigFolder + L"\\BackGroundFileConfig.pcg";
    // The new project's (empty) lists, so that the first backgrounds chosen are saved in it.
    if (host_) host_->LoadBackgroundLists(strImageListFile, strBackgroundSetFile);
    strTemplateFile = strConfigFolder + L"\\PropertyConfig.pm";
    return true;
}

bool CProject::Open(const std::wstring& givenPath) {
    std::wstring path = Trimmed(givenPath);
    if (path.empty() || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return false;
    std::wstring folder, name;
    if (!SplitProjectPath(path, folder, name)) return false;
    // Everything is read and checked before the open project is let go.
    const std::wstring file = folder + L"\\" + name + L".plp";
    // Every project's file is mended alike when the project is there (its Data
    // folder): falling back to another project would record into that one. A
    // lone file that reads as no project is refused as it stands.
    const DWORD dataFolder = GetFileAttributesW(folder + L"\\Data");
    if (dataFolder != INVALID_FILE_ATTRIBUTES && (dataFolder & FILE_ATTRIBUTE_DIRECTORY) && IsDamagedProjectFile(file))
        MendProjectFile(path, folder, name);
    const Snapshot previous = Save();
    Reset();
    SetFolders(folder, name);
    // A file that names no data file (one that could not be mended) opens none.
    if (!LoadInfo(file) || Trimmed(info.strDataFileName).empty()) {
        // Named, so that the user knows which file it is.
        MessageBoxW(0, LoadStringOr(kStrOpenProjectFailed, L"Open Project File Failed!") + L"\r\n" + file,
                    LoadStringOr(kStrError, L"Error"), MB_OK | MB_ICONERROR);
        Restore(previous);
        return false;
    }
    ProjectLock taken;
    bool ready = true;
    for (const std::wstring* f : {&strDataFolder, &strBackupFolder, &strConfigFolder}) ready = ready && MakeFolder(*f);
    ready = ready && LockProject(folder, taken);
    if (!ready) {
        Restore(previous);
        return false;
    }
    // A coordinate-system file that is not whole would put every position thousands
    // of kilometres off: the system in force stays, and the file is left as it is.
    const std::wstring parPath = folder + L"\\" + name + L".par";
    coordSysKept_ = !coordSysFile.Read(parPath);
    if (coordSysKept_) {
        coordSysFile.Params() = SystemInForce(previous);
        WarnCoordSysNotRead(parPath);
    }
    if (host_) {
        host_->InstallCoordSys(coordSysFile.Copy());
        // Without its data file the project is not opened: recording would go
        // on into the previous project's file.
        if (!host_->OpenDataFile(info.strDataFileName) && !MadeGoneDataFileAnew(previous.strFolder.empty())) {
            MessageBoxW(0,
                        FileActionFailedText(LoadStringOr(kStrOpenDataFile, L"Open Data File"), info.strDataFileName,
                                             host_->DataFileReadError()),
                        LoadStringOr(kStrError, L"Error"), MB_OK | MB_ICONERROR);
            Restore(previous);
            if (!previous.strFolder.empty()) host_->InstallCoordSys(previous.coordSysFile.Copy());
            return false;
        }
    }
    taken.InstallAs(lock_);
    RemoveLeftTemporaries();

    strLogFile = folder + L"\\" + name + L".log";
    WriteLog(L"Open Project <" + folder + L"\\" + name + L"> Successful\r\n");
    if (host_) {
        host_->SaveLastProject(path);
        // Lists are emptied first, so a project switch never carries the
        // previous project's entries over.
        host_->SetOptionListPath(strConfigFolder + L"PelagorProperty.txt");
        host_->OptionList().ClearOptions();
        if (!host_->OptionList().ImportOptions(strConfigFolder + L"PelagorProperty.txt"))
            WarnIfFileNotRead(strConfigFolder + L"PelagorProperty.txt");
        host_->SetGraphParPath(strConfigFolder + L"\\GraphPar", true);
        host_->RefreshMapForProject();
        host_->LoadParameters();
    }
    controlLib.Clear();
    controlLib.m_path = strDataFolder + L"\\" + name + L".cot";
    if (!controlLib.LoadProjectFile()) WarnIfFileNotRead(controlLib.m_path, CControlLib::kMaxLibraryBytes);
    strImageListFile = strConfigFolder + L"\\xPictureConfig.pcg";
    strBackgroundSetFile = strConfigFolder + L"\\BackGroundFileConfig.pcg";
    if (host_) host_->LoadBackgroundLists(strImageListFile, strBackgroundSetFile);
    strTemplateFile = strConfigFolder + L"\\PropertyConfig.pm";
    templates.FreeStorage();
    if (!templates.Load(strTemplateFile)) WarnIfFileNotRead(strTemplateFile);
    return true;
}

bool CProject::MadeGoneDataFileAnew(bool starting) {
    // At the start no project is open to stay in: falling back to the default
    // project would record into it, start after start. The last project's data
    // file that is no longer there (taken by another program, or with a card) is
    // made anew, empty, as the project's first store would make it, and said.
    // A file that is there but cannot be read is never written over.
    const std::wstring name = Trimmed(info.strDataFileName);
    if (!starting || !host_ || name.size() <= 4 || CompareNoCase(name.substr(name.size() - 4), L".sog") != 0)
        return false;
    const std::wstring sog = strDataFolder + L"\\" + name;
    if (GetFileAttributesW(sog) != INVALID_FILE_ATTRIBUTES || !SafeWriteFile(sog, std::string_view()) ||
        !host_->OpenDataFile(name))
        return false;
    const std::wstring said = LoadStringOr(
        kStrGoneDataFileMade, L"The data file\r\n%s\r\nwas not there; an empty one was made\r\nin its place.");
    MessageBoxW(0, FormatW(said.c_str(), sog.c_str()), L"Warning", MB_OK | MB_ICONWARNING);
    return true;
}

bool CProject::OpenDefault(const std::wstring& path) {
    if (Trimmed(path).empty()) return false;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    ProjectInfo fresh;
    fresh.strFullPathName = path;
    fresh.nYear = now.wYear;
    fresh.nMonth = now.wMonth;
    fresh.nDay = now.wDay;
    fresh.nHour = now.wHour;
    fresh.nMinute = now.wMinute;
    fresh.dSecond = now.wSecond;
    return Create(fresh);
}

void CProject::WriteInfo(CParamFile& file) const {
    file.WriteString(kKeyFullPath, info.strFullPathName);
    const ProjectInfo& r = createdRead_;
    const bool asRead = !createdText_.empty() && r.nYear == info.nYear && r.nMonth == info.nMonth &&
                        r.nDay == info.nDay && r.nHour == info.nHour && r.nMinute == info.nMinute &&
                        r.dSecond == info.dSecond;
    file.WriteString(kKeyCreated, asRead ? createdText_
                                         : FormatW(L"%d-%d-%d %d:%d:%.0f", info.nYear, info.nMonth, info.nDay,
                                                   info.nHour, info.nMinute, info.dSecond));
    file.WriteString(kKeyOperate, info.strOperate);
    file.WriteString(kKeyRemark, info.strRemark);
    file.WriteString(kKeyDataFile, info.strDataFileName);
}

bool CProject::SaveInfo(const std::wstring& path) {
    CParamFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
    WriteInfo(file);
    return file.Close();
}

bool CProject::StoreInfo() {
    const std::wstring& path = info.strFullPathName;
    if (Trimmed(path).empty()) return false;
    const SettingsSave saved = SaveSettingsFile(path, [this](CParamFile& file) { WriteInfo(file); });
    if (!saved.ok)
        MessageBoxW(0,
                    KeptBesideText(FormatW(LoadStringOr(kStrProjectNotSaved, L"The project file could not be saved:\r\n%s").c_str(),
                                           MessageOnLines(saved.reason).c_str()),
                                   saved.copy),
                    L"Warning", MB_OK | MB_ICONWARNING);
    return saved.ok;
}

bool CProject::LoadInfo(const std::wstring& path) {
    CParamFile file;
    if (!file.Load(path)) return false;
    // Read as the file stands: a last row another program left without a line
    // end is its value too, unless it may be a row cut short: the project's own
    // name never counts so, its data file's only when that file is there.
    auto read = [&file](const std::wstring& key, std::wstring& out) {
        if (file.ReadString(key, out)) return true;
        const std::optional<std::wstring> unended = file.LookupUnended(key);
        if (unended) out = *unended;
        return unended.has_value();
    };
    file.ReadString(kKeyFullPath, info.strFullPathName);
    std::wstring created;
    createdText_.clear();
    if (read(kKeyCreated, created)) {
        ParseCreationTime(created, info);
        createdText_ = created;
        createdRead_ = info;
    }
    read(kKeyOperate, info.strOperate);
    read(kKeyRemark, info.strRemark);
    if (!file.ReadString(kKeyDataFile, info.strDataFileName)) {
        const std::optional<std::wstring> named = file.LookupUnended(kKeyDataFile);
        const std::wstring dataFolder = DeviceParent(NormalizeDevicePath(path)) + L"\\Data\\";
        if (named && !Trimmed(*named).empty() && GetFileAttributesW(dataFolder + Trimmed(*named)) != INVALID_FILE_ATTRIBUTES)
            info.strDataFileName = *named;
    }
    Trim(info.strFullPathName);
    return !info.strFullPathName.empty();
}

bool CProject::WriteLog(const std::wstring& text) {
    if (Trimmed(strLogFile).empty()) return false;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::wstring line = FormatW(L"[%d-%02d-%02d %02d:%02d:%02d]:", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                                now.wSecond) +
                        text + L"\r\n";
    const FileResult written = AppendRecord(Trimmed(strLogFile), WideToMb(line));
    if (!written)
        MessageBoxW(0,
                    FormatW(LoadStringOr(kStrLogNotWritten, L"The project's operation log could not be written:\r\n%s").c_str(),
                            MessageOnLines(written.message).c_str()),
                    L"Warning", MB_OK | MB_ICONWARNING);
    return written.ok;
}
