// A project file found damaged at start-up: the project's folder and data file
// are still there, so the file is mended rather than the project made anew
// over them, and the damaged file is kept for whoever wants to look at it.
#include "datastore/Project.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/core/Clock.h"
#include "shell/settings/ParamFile.h"

#include <cwctype>
#include <vector>

namespace {
constexpr UINT kStrProjectFileMended = 8457;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// "<file>.damaged", or with a number when an earlier one is already kept.
std::wstring FreeDamagedName(const std::wstring& file) {
    std::wstring name = file + L".damaged";
    for (int n = 2; Exists(name) && n < 1000; ++n) name = file + L".damaged" + std::to_wstring(n);
    return name;
}
}  // namespace

bool CProject::IsWholeProjectFile(const std::wstring& path) {
    // Read as it stands, whatever its line ends or mark: a file is damaged only
    // when it names no project or no data file, or when it ends inside a line
    // whose data file is not there (a file cut short while it was written).
    std::string bytes;
    if (!ReadWholeFile(path, bytes, CParamFile::kMaxFileBytes) || bytes.empty()) return false;
    CProject probe;
    if (!probe.LoadInfo(path)) return false;
    // A data file named on a last row without a line end is read only when it is there.
    return !Trimmed(probe.info.strDataFileName).empty();
}

bool CProject::IsDamagedProjectFile(const std::wstring& file) {
    const DWORD attributes = GetFileAttributesW(file);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsWholeProjectFile(file);
}

namespace {
// A copy the program keeps beside a data file ("<name>-edited.sog", "<name>-held2.sog"):
// never the file the project records into.
bool IsKeptCopy(const std::wstring& file) {
    std::wstring stem = file.substr(0, file.size() - 4);
    while (!stem.empty() && iswdigit(stem.back())) stem.pop_back();
    for (const std::wstring_view mark : {L"-edited", L"-held"})
        if (stem.size() > mark.size() && CompareNoCase(stem.substr(stem.size() - mark.size()), mark) == 0) return true;
    return false;
}

// The data file a damaged project file stands for: the one it names when that
// is there; else the one written last (the file the project was recording into)
// of the Data folder's data files that the name cut short begins, or of all of
// them when it begins none; with none at all, the project's first, "<name>.sog".
std::wstring DataFileOfDamaged(const std::wstring& folder, const std::wstring& name, const std::wstring& named) {
    const std::wstring dataFolder = folder + L"\\Data";
    if (named.size() > 4 && Exists(dataFolder + L"\\" + named)) return named;
    const FileEntry* latestBegun = nullptr;
    const FileEntry* latest = nullptr;
    const std::vector<FileEntry> files = FindFiles(dataFolder, L"*.sog");
    for (const FileEntry& entry : files) {
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) || IsKeptCopy(entry.name)) continue;
        if (!latest || entry.writeTime > latest->writeTime) latest = &entry;
        if (entry.name.size() > named.size() && CompareNoCaseN(entry.name, named, named.size()) == 0 &&
            (!latestBegun || entry.writeTime > latestBegun->writeTime))
            latestBegun = &entry;
    }
    if (latestBegun) return latestBegun->name;
    return latest ? latest->name : name + L".sog";
}
}  // namespace

bool CProject::MendProjectFile(const std::wstring& path, const std::wstring& folder, const std::wstring& name) {
    const std::wstring file = folder + L"\\" + name + L".plp";

    // What can still be read is kept; the data file is the one the project has.
    CProject probe;
    probe.LoadInfo(file);
    ProjectInfo mended = probe.info;
    mended.strFullPathName = path;
    if (probe.info.nYear == 2009 && probe.info.nMonth == 1 && probe.info.nDay == 1) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        mended.nYear = now.wYear;
        mended.nMonth = now.wMonth;
        mended.nDay = now.wDay;
        mended.nHour = now.wHour;
        mended.nMinute = now.wMinute;
        mended.dSecond = now.wSecond;
    }
    // A name the file holds only on a last row cut short is read too.
    std::wstring named = Trimmed(probe.info.strDataFileName);
    if (named.empty()) {
        CParamFile raw;
        if (raw.Load(file)) named = Trimmed(raw.LookupUnended(L"ProjectInfo.strDataFileName").value_or(L""));
    }
    mended.strDataFileName = DataFileOfDamaged(folder, name, named);

    const std::wstring kept = FreeDamagedName(file);
    if (!MoveFileW(file, kept)) return false;
    CProject writer;
    writer.info = mended;
    if (!writer.SaveInfo(file)) {
        DeleteFileW(file);
        MoveFileW(kept, file);
        return false;
    }
    MessageBoxW(0,
                FormatW(LoadStringOr(kStrProjectFileMended,
                                     L"The project file\r\n%s\r\nwas damaged; a new one was made for the\r\nproject's "
                                     L"folder and data file.\r\nThe damaged file is kept as\r\n%s")
                            .c_str(),
                        file.c_str(), kept.c_str()),
                L"Warning", MB_OK | MB_ICONWARNING);
    return true;
}
