// Load, first save and load again of the data store's own files, each from the
// given bytes in the device root in use. Each returns what broke (empty
// when nothing did): the save must read back as what the input read as, and hold
// every line the reader kept unparsed, byte for byte. Used by the fuzz targets
// and by the property tests over generated rows.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"
#include "datastore/FileLines.h"
#include "datastore/SogLine.h"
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
    // Rows as the template reader takes them: it drops a CR left at a row's end.
    auto templateRows = [](std::string_view f) { return TextFileRows(f, true); };
    if (!HoldsEveryRow(saved, list.KeptLines(), templateRows, &missing)) return "kept line lost: " + missing;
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

inline std::vector<std::wstring> SogLines(const CDataFileStore& store) {
    std::vector<std::wstring> lines;
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        for (const auto& v : f->vertices) lines.push_back(FormatSogLine(f->attributes, PointIndexOf(v), v));
    }
    return lines;
}

// A data file (".sog"). Every row the store did not keep unparsed must be a
// record whose last row for its feature and point index is in the save as the
// writer writes that row (numbers at its precision, texts as they were); every
// kept row is in the save byte for byte; the save reads back as the same records.
inline std::string SogRoundTrip(std::string_view input) {
    WriteInput(L"\\f.sog", input);
    RecordPar settings;
    settings.nRecordForm = 1;
    settings.nSmoothTimes = 3;
    CDataFileStore store(&settings);
    if (!store.Load(L"\\f.sog", nullptr)) return "the data file did not load";
    if (!store.Save()) return "the data file was not saved";
    std::string saved;
    if (!ReadWholeFile(L"\\f.sog", saved)) return "the save cannot be read";
    const std::vector<std::string> kept = store.UnparsedLineBytes();
    std::string missing;
    if (!HoldsEveryRow(saved, kept, CutRows(), &missing)) return "kept row lost: " + missing;

    // The rows taken, each as the writer writes it, the last one for each vertex.
    std::unordered_multiset<std::string_view> keptRows(kept.begin(), kept.end());
    // Asked only whether a row is kept: a multiset's count walks every repeat of the row.
    const std::unordered_set<std::string_view> allKept(kept.begin(), kept.end());
    std::map<std::pair<int32_t, int32_t>, std::wstring> taken;
    SogLineData row;
    for (std::string_view bytes : Rows(input)) {
        if (IsBlankLine(bytes)) continue;  // blank as the reader judges it
        if (auto it = keptRows.find(bytes); it != keptRows.end()) {
            keptRows.erase(it);
            continue;
        }
        if (!ParseSogLine(MbToWide(bytes), row)) return "a row neither read nor kept: " + std::string(bytes);
        // Read as the kind its own section word names, never as another.
        const size_t comma = bytes.find(',');
        if (bytes.substr(comma + 1, bytes.find(',', comma + 1) - comma - 1) != WideToMb(SectionWordOfForm(row.form)))
            return "a row read as another kind: " + std::string(bytes);
        taken[{row.id, PointIndexOf(row.record)}] = FormatSogLine(row.attributes, PointIndexOf(row.record), row.record);
    }
    std::map<std::pair<int32_t, int32_t>, std::wstring> written;
    for (std::string_view bytes : Rows(saved)) {
        if (IsBlankLine(bytes) || allKept.contains(bytes)) continue;
        if (ParseSogLine(MbToWide(bytes), row))
            written[{row.id, PointIndexOf(row.record)}] = FormatSogLine(row.attributes, PointIndexOf(row.record), row.record);
    }
    for (const auto& [key, line] : taken) {
        auto it = written.find(key);
        if (it == written.end()) return "a record was lost: " + WideToUtf8(line);
        if (it->second != line) return "a record changed: " + WideToUtf8(line) + " became " + WideToUtf8(it->second);
    }
    CDataFileStore again(&settings);
    if (!again.Load(L"\\f.sog", nullptr)) return "the save did not load";
    if (SogLines(again) != SogLines(store)) return "the records read back differ";
    if (again.UnparsedLineBytes() != kept) return "the kept rows changed";
    return {};
}

}  // namespace roundtrip
