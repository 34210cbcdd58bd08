/*
 * Saves and loads a parameter set by walking the one key list, ForEachParameter, with a visitor
 * that writes to or reads from a CParamFile. Saving goes through SaveSettingsFile, which merges
 * the rows into the existing file or keeps them in a copy, and tells the user when the file was
 * refused. Loading overwrites members one by one, so the set must hold usable values beforehand.
 */
#include <type_traits>

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "shell/settings/ParamFile.h"
#include "shell/settings/ParameterKeys.h"
#include "shell/settings/ParameterSet.h"

namespace {

// The texts are formats: 8471 takes one %s, the reason, and 8470 two, the reason and then the
// copy's path. A resource text must keep that count and order.
constexpr UINT kStrSettingsKeptBeside = 8470, kStrSettingsNotSaved = 8471;

struct Writer {
    CParamFile& file;
    // The use is ignored, so WriteOnly keys are written as well. The range goes along so that the
    // merge can tell whether the reader would have taken the old row.
    void operator()(const wchar_t* key, const int32_t& v, ParameterUse, ParameterRange range) {
        if (range) file.WriteInt(key, v, RangeOf(*range));
        else file.WriteInt(key, v);
    }
    void operator()(const wchar_t* key, const double& v, ParameterUse, ParameterRange range) {
        if (range) file.WriteDouble(key, v, RangeOf(*range));
        else file.WriteDouble(key, v);
    }
    void operator()(const wchar_t* key, const std::wstring& v, ParameterUse, ParameterRange) { file.WriteString(key, v); }
};

// A number outside its entry's range is not taken: the member keeps its value.
struct Reader {
    const CParamFile& file;
    template <class T>
    void operator()(const wchar_t* key, T& member, ParameterUse use, ParameterRange range) {
        if (use == ParameterUse::WriteOnly) return;
        if constexpr (std::is_same_v<T, int32_t>) {
            if (range) file.ReadInt(key, member, RangeOf(*range));
            else file.ReadInt(key, member);
        } else if constexpr (std::is_same_v<T, double>) {
            if (range) file.ReadDouble(key, member, RangeOf(*range));
            else file.ReadDouble(key, member);
        } else {
            // Any other member type lands here, so a member that is no int32_t, double or wstring
            // does not compile.
            file.ReadString(key, member);
        }
    }
};

}  // namespace

std::wstring ParameterFilePath(const std::wstring& configFolder) { return configFolder + L"\\PublicPar"; }

// The lambda can run more than once, for the file and then for the copy, so it must only read p.
bool SaveParameters(const ParameterSet& p, const std::wstring& configFolder) {
    // The settings in use are kept beside a file that refused them, which stays as it was.
    const SettingsSave saved =
        SaveSettingsFile(ParameterFilePath(configFolder), [&p](CParamFile& file) { ForEachParameter(p, Writer{file}); });
    if (!saved.ok) {
        const std::wstring text =
            saved.copy.empty()
                ? FormatW(LoadStringOr(kStrSettingsNotSaved, L"The settings could not be saved:\r\n%s").c_str(),
                          saved.reason.c_str())
                : FormatW(LoadStringOr(kStrSettingsKeptBeside,
                                       L"The settings could not be saved:\r\n%s\r\nThey are kept in\r\n%s")
                              .c_str(),
                          saved.reason.c_str(), saved.copy.c_str());
        MessageBoxW(0, text, L"Warning", MB_OK | MB_ICONWARNING);
    }
    // False even when a copy was kept, because the settings file itself lacks the new values.
    return saved.ok;
}

bool LoadParameters(ParameterSet& p, const std::wstring& configFolder) {
    CParamFile file;
    // On failure p is untouched.
    if (!file.Load(ParameterFilePath(configFolder))) return false;
    ForEachParameter(p, Reader{file});
    return true;
}
