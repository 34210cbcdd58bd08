// Numbers no entry takes, in the files whose numbers the entries type: the map
// settings, the parameter set and the coordinate library, holding 1e308, NaN,
// infinities, a negative zero and a denormal. A settings value outside its
// entry's range is not used (the value before stands) and its row comes back
// byte for byte after a save, behind the value in use; a library line with such
// a number is no point, is said once and is written back as it was.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "mapview/view/GraphPar.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParamFile.h"
#include "shell/settings/ParameterKeys.h"
#include "tests/damaged/DamagedFiles.h"
#include "tests/damaged/ProgramInChild.h"
#include "tools/ToolCorLibDlg.h"

namespace {

const std::wstring kConfig = kProjectFolder + L"\\Config";
const std::wstring kGraphPar = kConfig + L"\\GraphPar";
const std::wstring kPublicPar = kConfig + L"\\PublicPar";
const std::wstring kLibrary = kProjectFolder + L"\\Data\\CorLib.dat";
const std::vector<std::wstring> kStartWrites = {kProjectFolder + L"\\PLProject.log", L"\\Application Data\\PelagorSystem",
                                                L"\\Windows\\Registry.dat", L"\\Windows\\Locale.dat"};

const std::vector<std::string> kHuge = {"1e308"};
const std::vector<std::string> kOdd = {"nan", "inf", "-0", "4.9e-324", "-inf"};

// A numeric key of a settings file and the range its entry takes.
struct RangedKey {
    std::wstring key;
    ValueRange range;
    bool whole;  // read as an integer
};

// `sound` with the values of `keys` replaced by `values` in turn; the damaged
// texts by key.
std::string WithValues(const std::string& sound, const std::vector<RangedKey>& keys, const std::vector<std::string>& values,
                       std::vector<std::string>* put = nullptr)
{
    std::string bytes = sound;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string name = "[" + WideToUtf8(keys[i].key) + "]";
        const size_t at = bytes.find(name);
        if (at == std::string::npos) continue;
        const size_t start = at + name.size(), end = bytes.find("\r\n", start);
        const std::string& value = values[i % values.size()];
        bytes.replace(start, end - start, value);
        if (put) put->push_back(value);
    }
    return bytes;
}

// Whether an entry of `key`'s kind takes the text: the number it spells, within range.
bool Taken(const RangedKey& key, const std::string& text)
{
    return key.range.Holds(std::strtod(text.c_str(), nullptr));
}

// The program's values of the keys, at the precision the file holds them.
using Values = std::vector<std::wstring>;
std::wstring AsStored(double v, bool whole) { return whole ? FormatW(L"%d", static_cast<int>(v)) : FormatW(L"%.10f", v); }

// What a save left: every value the reader did not take is there byte for byte,
// and the row the reader takes of each key holds the value in use.
std::string SavedKeeps(const std::wstring& file, const std::vector<RangedKey>& keys, const std::vector<std::string>& put,
                       const Values& inUse)
{
    std::string verdict;
    const std::string saved = DeviceBytes(file);
    CParamFile read;
    read.LoadBytes(saved);
    for (size_t i = 0; i < keys.size() && i < put.size(); ++i) {
        const std::string row = "[" + WideToUtf8(keys[i].key) + "]" + put[i] + "\r\n";
        if (!Taken(keys[i], put[i]) && saved.find(row) == std::string::npos)
            verdict += "the row not taken was not kept: " + row;
        // The value, not its spelling: a row that held the value in use stays as it was.
        const std::wstring first = read.FindValue(keys[i].key);
        const std::optional<double> stored = ParseSettingDouble(first), used = ParseSettingDouble(inUse[i]);
        if (first != inUse[i] && !(stored && used && *stored == *used))
            verdict += WideToUtf8(keys[i].key) + " is stored as " + WideToUtf8(first) + ", in use " + WideToUtf8(inUse[i]) + "\n";
    }
    return verdict;
}

// What the program holds for each key: the damaged text's number where it is taken,
// the value before (`before`) where not.
std::string HoldsTakenOrBefore(const std::vector<RangedKey>& keys, const std::vector<std::string>& put, const Values& before,
                               const Values& inUse)
{
    std::string verdict;
    for (size_t i = 0; i < keys.size() && i < put.size(); ++i) {
        const std::wstring want = Taken(keys[i], put[i]) ? AsStored(std::strtod(put[i].c_str(), nullptr), keys[i].whole)
                                                         : before[i];
        if (inUse[i] != want)
            verdict += WideToUtf8(keys[i].key) + " \"" + put[i] + "\" gave " + WideToUtf8(inUse[i]) + ", not " +
                       WideToUtf8(want) + "\n";
    }
    return verdict;
}

// The map settings.

std::vector<RangedKey> MapKeys()
{
    const ValueRange north = RangeOf(Quantity::kGridCoordinate), height = RangeOf(Quantity::kHeight);
    const ValueRange scale{GraphPar::kMinScale, RangeOf(Quantity::kDistance).high};
    return {{L"GraphPar.StartCor.dCoorx", north, false},  {L"GraphPar.StartCor.dCoory", north, false},
            {L"GraphPar.StartCor.dCoorh", height, false}, {L"GraphPar.dScale", scale, false},
            {L"GraphPar.RotateCor.dCoorx", north, false}, {L"GraphPar.RotateCor.dCoory", north, false},
            {L"GraphPar.RotateCor.dCoorh", height, false}, {L"GraphPar.dRotateAngle", RangeOf(Quantity::kAngle), false}};
}

Values MapValues(const GraphPar& v)
{
    const GraphPoint s = v.GetStartCor(), r = v.GetRotateCor();
    Values values;
    for (double d : {s.dCoorx, s.dCoory, s.dCoorh, v.GetScale(), r.dCoorx, r.dCoory, r.dCoorh, v.GetRotateAngle()})
        values.push_back(AsStored(d, false));
    return values;
}

void LayOutMap()
{
    StartProgram();
    StopProgram();
    GraphPar view;
    view.SetFilePath(kGraphPar);
    view.SetStartCor(3380000.5, 500000.25, 12);
    view.SetScale(0.5);
    view.SetRotateCor(3380010, 500010, 13);
    view.SetRotateAngle(30);
    if (!view.Save()) throw std::runtime_error("no sound map settings to damage");
}

std::string MapCheck(const std::vector<std::string>& values)
{
    std::vector<std::string> put;
    WithValues(DeviceBytes(kGraphPar), MapKeys(), values, &put);
    GraphPar& view = *Program().MapSettings();
    const Values inUse = MapValues(view);
    std::string verdict = HoldsTakenOrBefore(MapKeys(), put, MapValues(GraphPar()), inUse);
    // The map is drawn through the view: every point lands somewhere on a screen.
    view.SetClientRect(0, 0, 480, 538);
    double n = 0, e = 0;
    view.ScreenToWorld(240, 269, n, e);
    if (!std::isfinite(n) || !std::isfinite(e)) verdict += "the map's centre is no place\n";
    if (!view.Save()) verdict += "the map settings were not saved\n";
    return verdict + SavedKeeps(kGraphPar, MapKeys(), put, inUse);
}

// The parameter set.

std::vector<RangedKey> ParameterKeys()
{
    std::vector<RangedKey> keys;
    ParameterSet p;
    SetDefaultParameters(p);
    ForEachParameter(p, [&keys](const wchar_t* key, auto& member, ParameterUse, ParameterRange range) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (!std::is_same_v<T, std::wstring>)
            if (range) keys.push_back({key, RangeOf(*range), std::is_same_v<T, int32_t>});
    });
    return keys;
}

Values ParameterValues(ParameterSet& p)
{
    Values values;
    ForEachParameter(p, [&values](const wchar_t*, auto& member, ParameterUse, ParameterRange range) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (!std::is_same_v<T, std::wstring>)
            if (range) values.push_back(AsStored(member, std::is_same_v<T, int32_t>));
    });
    return values;
}

void LayOutParameters()
{
    StartProgram();
    StopProgram();
    ParameterSet p;
    SetDefaultParameters(p);
    if (!SaveParameters(p, kConfig)) throw std::runtime_error("no sound parameter set to damage");
}

std::string ParameterCheck(const std::vector<std::string>& values)
{
    std::vector<std::string> put;
    WithValues(DeviceBytes(kPublicPar), ParameterKeys(), values, &put);
    ParameterSet defaults;
    SetDefaultParameters(defaults);
    const Values inUse = ParameterValues(Program().m_params);
    std::string verdict = HoldsTakenOrBefore(ParameterKeys(), put, ParameterValues(defaults), inUse);
    if (!Program().SaveParameters()) verdict += "the parameter set was not saved\n";
    return verdict + SavedKeeps(kPublicPar, ParameterKeys(), put, inUse);
}

// The coordinate library.

const std::string kSoundPoints = "A1,3380000.125,500000.5,12.3,fence,0,2,\r\nB2,3380100,500100,13,tree,0,1,\r\n";

struct LibraryForm {
    const char* form;
    std::vector<std::string> refused;  // lines no point, kept as they are
    std::vector<std::string> taken;    // lines that are points, with the names shown
    std::vector<std::wstring> shown;
};

const LibraryForm kLibraryForms[] = {
    {"values_of_1e308",
     {"D1,1e308,500000,10,,0,2,", "D2,30.3000,114.1500,1e308,,1,2,", "D3,-2267000.1,5009000.2,1e308,,2,0,"},
     {"D4,-2267000.1,5009000.2,3221000.3,,2,0,"},
     {L"A1", L"B2", L"D4"}},
    {"nan_inf_negative_zero_denormal",
     {"N1,nan,500000,1,,0,2,", "N2,3380000,inf,1,,0,2,", "N4,3380000,500000,-inf,,0,2,", "N5,3380000,1e999,1,,0,2,"},
     {"N3,-0,500000,4.9e-324,,0,2,"},
     {L"A1", L"B2", L"N3"}},
};

std::string LibraryBytes(const LibraryForm& f)
{
    std::string bytes = kSoundPoints;
    for (const std::string& line : f.refused) bytes += line + "\r\n";
    for (const std::string& line : f.taken) bytes += line + "\r\n";
    return bytes;
}

std::string LibraryCheck(const LibraryForm& f)
{
    UiTestDriver driver;
    SayFrom(&driver.Boxes());
    std::string verdict;
    bool opened = false;
    driver.OnNextDialog(CToolCoordinateLibDlg::kTemplate, [&](CDialog& d) {
        opened = true;
        CListCtrl& list = *driver.Get<CListCtrl>(CToolCoordinateLibDlg::kList, &d);
        std::vector<std::wstring> names;
        for (int i = 0; i < list.GetItemCount(); ++i) names.push_back(list.GetItemText(i, 1));
        if (names != f.shown) {
            verdict += "the list shows";
            for (const std::wstring& n : names) verdict += " " + WideToUtf8(n);
            verdict += "\n";
        }
        // One line of the file is a point no more: a rewrite.
        driver.SelectListRow(CToolCoordinateLibDlg::kList, 0, &d);
        driver.ChooseNextMenu(CToolCoordinateLibDlg::kDeleteSingle);
        driver.Click(CToolCoordinateLibDlg::kDelete, &d);
        driver.Click(IDOK, &d);
    });
    ::SendMessageW(Program().GetSafeHwnd(), WM_COMMAND, ID_TOOL_CORLIB, 0);
    PumpUntilIdle();
    if (!opened) verdict += "the coordinate library did not open\n";
    // Said once, naming the file, how many lines and the first.
    verdict += ExpectSaid(FormatW(LoadStringW(8406).c_str(), (Program().m_project.strDataFolder + L"\\CorLib.dat").c_str(),
                                  static_cast<int>(f.refused.size()), 3));
    size_t boxes = 0;
    for (const std::wstring& text : Said()) boxes += text.find(L"CorLib.dat") != std::wstring::npos;
    if (boxes != 1) verdict += "the library was said " + std::to_string(boxes) + " times\n";
    SayFrom(nullptr);
    const std::string saved = DeviceBytes(kLibrary);
    for (const std::string& line : f.refused)
        if (saved.find(line + "\r\n") == std::string::npos) verdict += "the line was not kept: " + line + "\n";
    for (const std::string& line : f.taken)
        if (saved.find(line + "\r\n") == std::string::npos) verdict += "the point was not written back: " + line + "\n";
    if (saved.find("A1,") != std::string::npos) verdict += "the deleted point is still there\n";
    if (saved.find("B2,3380100,500100,13,tree,0,1,\r\n") == std::string::npos) verdict += "point B2 was lost\n";
    return verdict;
}

std::vector<DamagedRow> Rows()
{
    std::vector<DamagedRow> rows;
    for (const auto* values : {&kHuge, &kOdd}) {
        const std::string form = values == &kHuge ? "values_of_1e308" : "nan_inf_negative_zero_denormal";
        DamagedRow map;
        map.kind = "map_view_settings";
        map.form = form;
        map.file = kGraphPar;
        map.prepare = LayOutMap;
        map.bytes = [values] { return WithValues(DeviceBytes(kGraphPar), MapKeys(), *values); };
        map.read = [values] {
            StartProgram();
            return MapCheck(*values);
        };
        map.finish = StopProgram;
        map.mayChange = kStartWrites;
        map.mayChange.push_back(kGraphPar);
        rows.push_back(map);

        DamagedRow par;
        par.kind = "parameter_set";
        par.form = form;
        par.file = kPublicPar;
        par.prepare = LayOutParameters;
        par.bytes = [values] { return WithValues(DeviceBytes(kPublicPar), ParameterKeys(), *values); };
        par.read = [values] {
            StartProgram();
            return ParameterCheck(*values);
        };
        par.finish = StopProgram;
        par.mayChange = kStartWrites;
        par.mayChange.push_back(kPublicPar);
        rows.push_back(par);
    }
    for (const LibraryForm& f : kLibraryForms) {
        DamagedRow lib;
        lib.kind = "coordinate_library_points";
        lib.form = f.form;
        lib.file = kLibrary;
        lib.prepare = [] {
            StartProgram();
            StopProgram();
        };
        lib.bytes = [&f] { return LibraryBytes(f); };
        lib.read = [&f] {
            StartProgram();
            return LibraryCheck(f);
        };
        lib.finish = StopProgram;
        lib.mayChange = kStartWrites;
        lib.mayChange.push_back(kLibrary);
        rows.push_back(lib);
    }
    return rows;
}

}  // namespace

INSTANTIATE_DAMAGED_ROWS(Ranges, Rows());
