// Files a person picks on screen, damaged in each form and picked the way a person
// does it: the options page's buttons, the dialog's own buttons, the file chooser,
// the data-file page's list.
#include <string>
#include <vector>

#include "datascreens/DataFileNew.h"
#include "geodesy/CoordSysFile.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "mapview/screens/GraphDXFDlg.h"
#include "mapview/screens/GraphImageSetDlg.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/filedlg/FileDlg.h"
#include "tests/damaged/DamagedFiles.h"
#include "tests/damaged/DataFileVerdict.h"
#include "tests/damaged/ProgramInChild.h"

namespace {

constexpr int kOptionsView = 51;
constexpr int kCoordSysButton = 1075, kImagesButton = 1078, kDxfButton = 1079;
constexpr int kNameList = 1323;

const std::wstring kPickedPar = L"\\Storage Card\\site.par";
const std::wstring kPickedTiles = L"\\Storage Card\\pick.gcp";
const std::wstring kPickedSet = L"\\Storage Card\\set.dcg";
const std::wstring kPickedDrawing = L"\\Storage Card\\plan.dxf";
const std::wstring kOtherDataFile = kProjectFolder + L"\\Data\\Other.sog";
const std::wstring kOtherStaticFile = kProjectFolder + L"\\Data\\Other.vrn";

// The program on its options page, with the map loaded once behind it.
void OnOptionsPage()
{
    StartProgram();
    ShowMap();
    Program().SwitchToView(kOptionsView);
    PumpUntilIdle();
    PutDeviceBytes(kPickedPar, "");  // its folder
    CCoordSysFile site;
    site.Params().CorSysName = L"Site";
    if (!site.Write(kPickedPar, 1)) throw std::runtime_error("no sound coordinate-system file to damage");
    PutDeviceBytes(kPickedTiles, "0\r\n3000100,500000\r\n2000,1500,0.1,0.1\r\n256,256\r\n1\r\n6,8,0.1,0.1\r\n");
    PutDeviceBytes(kPickedDrawing, "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOINT\r\n8\r\n0\r\n10\r\n500010\r\n20\r\n3000010\r\n"
                                   "0\r\nENDSEC\r\n0\r\nEOF\r\n");
    PutDeviceBytes(kPickedSet, "1,\\Storage Card\\plan.dxf,\r\n");
}

// Picks `path` in the file chooser that the next action opens.
void PickNext(UiTestDriver& driver, const std::wstring& path)
{
    driver.OnNextDialog(CFileDlg::kTemplate, [&driver, path](CDialog& chooser) {
        static_cast<CFileDlg&>(chooser).Tree().ExpandToPath(path);
        driver.Click(IDOK, &chooser);
    });
}

// Runs `act` with a driver whose message boxes the table reads; returns its verdict.
std::string Driven(const std::function<std::string(UiTestDriver&)>& act)
{
    UiTestDriver driver;
    SayFrom(&driver.Boxes());
    std::string verdict = act(driver);
    PumpUntilIdle();
    if (!driver.UnexpectedDialogs().empty()) verdict += "a dialog nobody expected came up\n";
    SayFrom(nullptr);
    return verdict;
}

std::string PickSystem(Damage how)
{
    return Driven([how](UiTestDriver& driver) {
        std::string verdict;
        driver.OnNextDialog(CConfigCorSysDlg::kTemplate, [&](CDialog& editor) {
            const std::wstring before = driver.Text(kNameList, &editor);
            PickNext(driver, kPickedPar);
            driver.SelectCombo(kNameList, 1, &editor);  // "Open..."
            PumpUntilIdle();
            const bool whole = how == Damage::LongLines;
            const std::wstring after = driver.Text(kNameList, &editor);
            if (whole) {
                if (after != L"Site") verdict += "a whole file was not taken: " + WideToUtf8(after) + "\n";
            } else {
                if (after != before) verdict += "the system being edited changed to " + WideToUtf8(after) + "\n";
                verdict += ExpectSaidAbout(L"site.par", TailOf(8400));
            }
            driver.Click(IDCANCEL, &editor);
        });
        driver.Click(kCoordSysButton);
        return verdict;
    });
}

std::string PickTiles(Damage)
{
    return Driven([](UiTestDriver& driver) {
        std::string verdict;
        driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& dialog) {
            PickNext(driver, kPickedTiles);
            driver.Click(CGraphImageSetDlg::kChooseFile, &dialog);
            PumpUntilIdle();
            // A file whose level claims more tiles than its image has pixels is no tile
            // set, nor is one of more than a megabyte (a 1 MB line).
            if (driver.Text(CGraphImageSetDlg::kStatus, &dialog) != LoadStringW(7121))
                verdict += "the status reads " + WideToUtf8(driver.Text(CGraphImageSetDlg::kStatus, &dialog)) + "\n";
            driver.Click(IDCANCEL, &dialog);
        });
        driver.Click(kImagesButton);
        return verdict;
    });
}

std::string ImportSet(Damage how)
{
    return Driven([how](UiTestDriver& driver) {
        std::string verdict;
        driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&](CDialog& dialog) {
            PickNext(driver, kPickedSet);
            driver.Click(CGraphDXFDlg::kImport, &dialog);
            PumpUntilIdle();
            verdict += how == Damage::Huge ? ExpectSaidAbout(L"set.dcg", TooLargeTail()) : std::string();
            driver.Click(IDCANCEL, &dialog);
        });
        driver.Click(kDxfButton);
        return verdict;
    });
}

std::string AddDrawing(Damage)
{
    return Driven([](UiTestDriver& driver) {
        driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&](CDialog& dialog) {
            PickNext(driver, kPickedDrawing);
            driver.Click(CGraphDXFDlg::kAdd, &dialog);
            driver.Click(IDOK, &dialog);
        });
        driver.Click(kDxfButton);
        PumpUntilIdle();
        // The map reloads its backgrounds and says what is wrong with the drawing.
        return ExpectSaid(L"plan.dxf");
    });
}

// The program with a second data file in its project.
void WithOtherDataFile()
{
    StartProgram();
    PutDeviceBytes(kOtherDataFile, SoundDataFile());
}

// The other file made the current one from the data-file page's list.
std::string SwitchDataFile(Damage how)
{
    return Driven([how](UiTestDriver& driver) -> std::string {
        Program().SwitchToView(kViewNewDataFile);
        PumpUntilIdle();
        CWnd* page = Program().MasterFrame()->FindView(kViewNewDataFile);
        CListCtrl* list = driver.Get<CListCtrl>(CDataFileNew::kList, page);
        int row = -1;
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (list->GetItemText(i, 0) == L"Other.sog") row = i;
        if (row < 0) return "the page does not list Other.sog\n";
        driver.SelectListRow(CDataFileNew::kList, row, page);
        driver.Click(CDataFileNew::kSetCurrent, page);  // its question is answered OK
        PumpUntilIdle();
        return DataFileOpenedVerdict(how, L"PLProject\\Data\\Other.sog");
    });
}

struct Kind {
    const char* name;
    std::wstring file;
    std::string (*hugeCounts)();
    std::string (*pick)(Damage how);
    void (*prepare)() = OnOptionsPage;
    // What the pick itself writes besides the map's files.
    std::vector<std::wstring> writes = {};
};

const Kind kKinds[] = {
    {"picked_coordinate_system", kPickedPar, nullptr, PickSystem},
    {"picked_tile_set", kPickedTiles,
     [] { return std::string("0\r\n3000100,500000\r\n100,100,0.1,0.1\r\n1,1\r\n1\r\n2147483647,2147483647,0.1,0.1\r\n"); },
     PickTiles},
    {"imported_background_set", kPickedSet,
     [] {
         std::string many;
         for (int i = 0; i < 2000; ++i) many += "1,\\Storage Card\\plan.dxf,\r\n";
         return many;
     },
     ImportSet},
    {"added_drawing", kPickedDrawing,
     [] {
         return std::string("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLWPOLYLINE\r\n90\r\n2147483647\r\n10\r\n0\r\n20\r\n0\r\n"
                            "0\r\nENDSEC\r\n0\r\nEOF\r\n");
     },
     AddDrawing},
    // The project names its new current file; the file's static companion is made.
    {"switched_data_file", kOtherDataFile, nullptr, SwitchDataFile, WithOtherDataFile,
     {kProjectFolder + L"\\PLProject.plp", kOtherStaticFile}},
};

std::vector<DamagedRow> Rows()
{
    std::vector<DamagedRow> rows;
    for (const Kind& k : kKinds) {
        DamagedKind kind;
        kind.kind = k.name;
        kind.file = k.file;
        if (k.hugeCounts) kind.hugeCounts = k.hugeCounts;
        kind.prepare = k.prepare;
        kind.read = k.pick;
        kind.finish = StopProgram;
        // Adding a drawing writes the background set (OK) and the map's view (reload).
        kind.mayChange = {kProjectFolder + L"\\Config\\BackGroundFileConfig.pcg", kProjectFolder + L"\\Config\\GraphPar"};
        kind.mayChange.insert(kind.mayChange.end(), k.writes.begin(), k.writes.end());
        for (DamagedRow& row : RowsOf(kind)) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

INSTANTIATE_DAMAGED_ROWS(Screen, Rows());
