// Load, first save and load again of the data store's own files, each from the
// given bytes in the device root in use. Each returns what broke (empty
// when nothing did): the save must read back as what the input read as, and hold
// every line the reader kept unparsed, byte for byte. Used by the fuzz targets
// and by the property tests over generated rows.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/Project.h"
#include "datastore/PropertyTemplate.h"
#include "platform/base/Format.h"
#include "tests/FuzzDevice.h"
#include "tests/RoundTripCheck.h"

namespace roundtrip {

// Below the device root in use (UseFuzzDeviceRoot in a fuzz target, a test's own).
inline void WriteInput(const std::wstring& path, std::string_view bytes) {
    WriteDeviceBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline auto CutRows() {
    return [](std::string_view f) { return Rows(f); };
}

inline std::vector<std::wstring> CorLibPoints(const CCorLib& lib) {
    std::vector<std::wstring> points;
    for (size_t i = 0; i < lib.m_AllPoints.size(); ++i) {
        const CorLibPoint p = lib.m_AllPoints[i];
        points.push_back(p.strName + L'\x1f' + p.strNorthOrLat + L'\x1f' + p.strEastOrLon + L'\x1f' + p.strHeight +
                         L'\x1f' + p.strCode + L'\x1f' + std::to_wstring(p.nCoordKind) + L'\x1f' +
                         std::to_wstring(p.nSource));
    }
    return points;
}

// The coordinate library ("\CorLib.dat" of the root's Data folder "\").
inline std::string CorLibRoundTrip(std::string_view input) {
    WriteInput(L"\\CorLib.dat", input);
    CCorLib load(L"\\", L"\\");
    if (!load.Load()) return "the library did not load";
    load.MarkModified();
    if (!load.SaveAll()) return "the library was not saved";
    std::string saved;
    if (!ReadWholeFile(L"\\CorLib.dat", saved)) return "the save cannot be read";
    std::string missing;
    if (!HoldsEveryRow(saved, load.UnparsedLineBytes(), CutRows(), &missing)) return "kept line lost: " + missing;
    CCorLib again(L"\\", L"\\");
    if (!again.Load()) return "the save did not load";
    const std::vector<std::wstring> before = CorLibPoints(load), after = CorLibPoints(again);
    for (size_t i = 0; i < before.size() || i < after.size(); ++i)
        if (i >= before.size() || i >= after.size() || before[i] != after[i])
            return "point " + std::to_string(i) + " changed: " + WideToUtf8(i < before.size() ? before[i] : L"-") +
                   " became " + WideToUtf8(i < after.size() ? after[i] : L"-");
    if (again.UnparsedLineBytes() != load.UnparsedLineBytes()) return "the kept lines changed";
    return {};
}

inline std::vector<std::vector<std::wstring>> TemplateMeaning(const PropertyTemplateList& list) {
    std::vector<std::vector<std::wstring>> all;
    for (int i = 0; i < list.GetCount(); ++i) {
        std::vector<std::wstring> one{list.GetAt(i)->strTitle};
        for (const std::wstring& option : list.GetAt(i)->Options()) one.push_back(option);
        all.push_back(std::move(one));
    }
    return all;
}

// Attribute templates (a ".pm" file).
inline std::string TemplatesRoundTrip(std::string_view input) {
    WriteInput(L"\\t.pm", input);
    PropertyTemplateList list;
    if (!list.Load(L"\\t.pm")) return {};  // refused whole: nothing is saved over it
    if (!list.Save(L"\\u.pm")) return "the templates were not saved";
    std::string saved;
    if (!ReadWholeFile(L"\\u.pm", saved)) return "the save cannot be read";
    std::string missing;
    if (!HoldsEveryRow(saved, list.KeptLines(), CutRows(), &missing)) return "kept line lost: " + missing;
    PropertyTemplateList again;
    if (!again.Load(L"\\u.pm")) return "the save did not load";
    if (TemplateMeaning(again) != TemplateMeaning(list)) return "a template changed";
    if (again.KeptLines() != list.KeptLines()) return "the kept lines changed";
    return {};
}

inline std::wstring ProjectMeaning(const ProjectInfo& i) {
    return FormatW(L"%s|%d-%d-%d %d:%d:%.17g|%s|%s|%s", i.strFullPathName.c_str(), i.nYear, i.nMonth, i.nDay, i.nHour,
                   i.nMinute, i.dSecond, i.strOperate.c_str(), i.strRemark.c_str(), i.strDataFileName.c_str());
}

// The project file (".plp").
inline std::string ProjectRoundTrip(std::string_view input) {
    WriteInput(L"\\p.plp", input);
    CProject project;
    if (!project.LoadInfo(L"\\p.plp")) return {};  // not a project file: it is never saved over
    if (!project.SaveInfo(L"\\p.plp")) return "the project file was not saved";
    std::string saved;
    if (!ReadWholeFile(L"\\p.plp", saved)) return "the save cannot be read";
    static const std::vector<Key> keys = {
        {L"ProjectInfo.strFullPathName", Kind::Text}, {L"ProjectInfo.strCreateDateTime", Kind::Text},
        {L"ProjectInfo.strOperate", Kind::Text},      {L"ProjectInfo.strRemark", Kind::Text},
        {L"ProjectInfo.strDataFileName", Kind::Text}};
    std::string why;
    if (!SettingsKept(input, saved, keys, &why, false)) return why;
    CProject again;
    if (!again.LoadInfo(L"\\p.plp")) return "the save did not load";
    if (ProjectMeaning(again.info) != ProjectMeaning(project.info)) return "the project changed";
    return {};
}

}  // namespace roundtrip
