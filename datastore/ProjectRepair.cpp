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

bool CProject::OpenRepaired(const std::wstring& givenPath) {
    const std::wstring path = Trimmed(givenPath);
    std::wstring folder, name;
    if (!SplitProjectPath(path, folder, name)) return false;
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
    const std::wstring named = Trimmed(probe.info.strDataFileName);
    const bool namedExists = named.size() > 4 && Exists(folder + L"\\Data\\" + named);
    mended.strDataFileName = namedExists ? named : name + L".sog";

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
    return Open(path);
}
