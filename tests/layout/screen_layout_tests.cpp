// Every dialog template and page of both languages, opened on the program's
// real frame as the program opens it (so what the screens' own code moves,
// resizes, fills and titles is what is checked), read as a person reads it on
// the 480 x 640 screen: controls inside their windows and the screen, texts
// fitting their controls in the font they are drawn in, lists that scroll
// across, one language per screen; and message boxes holding every text of the
// string tables.
#include "AppTestEnv.h"
#include "PrescribedLiterals.h"
#include "ScreenInspector.h"
#include "TextInk.h"
#include "ScreenLanguage.h"

#include "geodesy/screens/ConfigCorSysDlg.h"
#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "mapview/screens/GraphPropertyDlg.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/ResourceData.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "receiver/PositionTexts.h"
#include "receiver/SolutionRecord.h"
#include "receiver/link/LinkStatusTable.h"
#include "receiver/pages/StatePlane.h"
#include "receiver/screens/ConnectDialog.h"
#include "receiver/screens/RealtimeDialogs.h"
#include "shell/controls/ColorLabel.h"
#include "resources/BuiltInResources.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/StatusLineText.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/config/ConfigDialogs.h"
#include "shell/filedlg/FileDlg.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/calib/ControlLibDlgs.h"
#include "tools/calib/ToolControlLib.h"
#include "tools/nav/ToolCompassDlg.h"
#include "datascreens/record/PropertyTemplateDlgs.h"
#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/stats/RecordProbationDlg.h"

#include <dlfcn.h>

#include <functional>
#include <map>
#include <set>

namespace {

constexpr RECT kScreen{0, 0, 480, 640};

// Buttons of the options page.
constexpr int kLogging = 1073, kGps = 1096, kRealtime = 1074, kCoordSys = 1075, kSystem = 1076, kColor = 1077,
              kImages = 1078, kDxf = 1079, kMonitor = 1080;

// Every dialog template id of a resource table.
std::set<UINT> DialogIds(const PelagorResourceTableData& table)
{
    std::set<UINT> ids;
    for (size_t i = 0; i < table.itemCount; ++i)
        if (table.items[i].kind == RESOURCE_KIND_DIALOG)
            ids.insert(table.items[i].id);
    return ids;
}

const PelagorResourceTableData& EnglishTable()
{
    static void* library = dlopen(PELAGOR_ENGLISH_MUI, RTLD_NOW | RTLD_LOCAL);
    using TableFunction = const PelagorResourceTableData* (*)();
    static auto table = reinterpret_cast<TableFunction>(dlsym(library, PELAGOR_RESOURCE_TABLE_SYMBOL));
    return *table();
}

const PelagorResourceTableData& TableOf(LANGID lang)
{
    return lang == LANG_ID_ENGLISH ? EnglishTable() : *PelagorChineseResourceTable();
}

class ScreenLayoutTest : public AppTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(GetParam());
        boxes_->Answer(IDOK);  // the expansion port's restart note
        Start();
        driver_ = std::make_unique<UiTestDriver>();
        ASSERT_TRUE(Frame().NewDataFile(L"layout"));
        ASSERT_TRUE(StorePointRecord(Frame(), L"P1", 4429000, 500200));
        // Two attribute titles a surveyor keeps in a text file, in the screen's language (GBK).
        WriteDeviceFile(L"\\titles.txt", GetParam() == LANG_ID_CHINESE ? "\xB5\xE7\xB8\xCB\r\n\xBE\xAE\r\n" : "Pole\r\nWell\r\n");
    }
    void TearDown() override
    {
        driver_.reset();
        AppTest::TearDown();
    }
    UiTestDriver& D() { return *driver_; }

    // Reads a shown screen; `id` is its template.
    void Look(CWnd& screen, UINT id, const RECT& area)
    {
        seen_.insert(id);
        for (const std::string& f : InspectLayout(screen, area))
            findings_.push_back(Name(id) + ": " + f);
        for (const std::string& f : CheckLanguage(CollectShownTexts(screen), GetParam(), id, PrescribedLiterals()))
            findings_.push_back(Name(id) + ": " + f);
    }
    static std::string Name(UINT id) { return "screen " + std::to_string(id); }
    void ExpectNoFindings() const
    {
        std::string all;
        for (const std::string& f : findings_)
            all += f + "\n";
        EXPECT_TRUE(findings_.empty()) << findings_.size() << " findings:\n" << all;
    }

    // The next modal dialog of template `id` is read when it shows; `inside` then opens what it leads
    // to; the dialog is then left as Escape leaves it.
    void Expect(UINT id, std::function<void(CDialog&)> inside = {})
    {
        D().OnNextDialog(id, [this, id, inside](CDialog& d) {
            Look(d, id, kScreen);
            if (inside)
                inside(d);
            if (!d.HasEnded())
                d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    }
    // A command of a section's sub-menu button, chosen with taps: the status line's menu, then the button.
    void Command(UINT section, UINT command) { ChooseCommand(D(), Frame(), section, command); }
    // The file dialog picks a file as a person does: its folder opened in the tree, then OK.
    void ChooseFile(const std::wstring& devicePath)
    {
        D().OnNextDialog(CFileDlg::kTemplate, [this, devicePath](CDialog& f) {
            Look(f, CFileDlg::kTemplate, kScreen);
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(f).Tree().ExpandToPath(devicePath));
            D().Pump();
            D().Click(IDOK, &f);
        });
    }
    // The correction link has nowhere to go here: each attempt says so.
    void LinkCannotOpen()
    {
        for (int i = 0; i < 4; ++i)
            D().Boxes().Answer(IDOK);
    }
    RECT ContentArea() const
    {
        RECT r{};
        Frame().MasterFrame()->GetWindowRect(&r);
        return r;
    }
    CView* ShowView(int viewId)
    {
        EXPECT_TRUE(Frame().SwitchToView(viewId) || Frame().MasterFrame()->CurrentViewId() == viewId) << viewId;
        D().Pump();
        CView* view = Frame().MasterFrame()->FindView(viewId);
        if (auto* form = dynamic_cast<CFormView*>(view))
            Look(*form, form->GetTemplateId(), ContentArea());
        else
            ADD_FAILURE() << "view " << viewId << " is no form";
        return view;
    }

    void VisitPages();
    void VisitSetup();
    void VisitProject();
    void VisitMapAndNavigation();
    void VisitTools();
    void VisitStatus();

    std::unique_ptr<UiTestDriver> driver_;
    std::set<UINT> seen_;
    std::vector<std::string> findings_;
};

void ScreenLayoutTest::VisitPages()
{
    // The status line and the sub-menu bar are pages of their own.
    RECT top{}, sub{};
    Frame().TopView()->GetWindowRect(&top);
    Frame().SubMenuView()->GetWindowRect(&sub);
    Look(*Frame().TopView(), 103, top);
    Look(*Frame().SubMenuView(), 105, sub);
    for (int view : {11, 21, 26, 31, 41, 42, 43, 44, 45, 46, 47, 48, 51, 61, 62, 63, 64, 65, 66})
        ShowView(view);
    // The document's own page holds nothing; made as the content frame makes its pages.
    CFormView empty(101);
    const RECT area = ContentArea();
    ASSERT_TRUE(empty.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, RectWidth(area), RectHeight(area)},
                             Frame().MasterFrame(), 0xE9F0));
    Look(empty, 101, area);
    empty.DestroyWindow();
}

void ScreenLayoutTest::VisitSetup()
{
    CView* options = ShowView(kViewOptions);
    ASSERT_NE(options, nullptr);
    Expect(CConfigRecordDlg::kTemplate, [this](CDialog& d) {
        Expect(170);
        D().Click(1098, &d);
        // Extended properties: the template manager, its editor and the title picker.
        Expect(CDataFileRecordCorPropertyManageDlg::kTemplate, [this](CDialog& m) {
            Expect(CDataFileRecordCorPropertyEditDlg::kTemplate, [this](CDialog& e) {
                Expect(CDataFileRecordCorPropertyEditFindTitleDlg::kTemplate);
                ChooseFile(L"\\titles.txt");
                D().Click(CDataFileRecordCorPropertyEditDlg::kPickTitle, &e);
            });
            D().Click(CDataFileRecordCorPropertyManageDlg::kAdd, &m);
        });
        D().SelectCombo(1081, 1, &d);
    });
    D().Click(kLogging, options);
    Expect(CConfigGPSSetDlg::kTemplate);
    D().Click(kGps, options);
    Expect(CConfigRealtimeConfigDlg::kTemplate, [this](CDialog& d) {
        D().SelectCombo(1087, 1, &d);
        Expect(CConfigRealtimeConfigExtSourceDlg::kTemplate, [this](CDialog& s) {
            Expect(175);
            D().Click(1106, &s);
            // In module mode Read runs a job on the link.
            D().SelectCombo(1090, 2, &s);
            D().Pump();
            Expect(CConfigRealtimeConfigStateDlg::kTemplate);
            LinkCannotOpen();
            D().Click(1107, &s);
        });
        D().Click(1098, &d);
        D().SelectCombo(1087, 0, &d);
        Expect(208);
        D().Click(1098, &d);
    });
    D().Click(kRealtime, options);
    Expect(CConfigCorSysDlg::kTemplate, [this](CDialog& d) {
        const std::pair<int, UINT> sets[] = {{1115, 179}, {1114, 180}, {1116, 181}, {1117, 182},
                                             {1118, 185}, {1119, 183}, {1120, 186}};
        for (const auto& [button, dialog] : sets) {
            Expect(dialog);
            D().Click(button, &d);
        }
    });
    D().Click(kCoordSys, options);
    Expect(CConfigUnitSetDlg::kTemplate, [this](CDialog& d) {
        Expect(CConfigUnitSetNMEAOutputDlg::kTemplate);
        D().SelectCombo(1335, 1, &d);
    });
    D().Click(kSystem, options);
    Expect(CConfigColorSetDlg::kTemplate);
    D().Click(kColor, options);
    Expect(368);
    D().Click(kImages, options);
    Expect(297, [this](CDialog& d) {
        Expect(CFileDlg::kTemplate);
        D().Click(1209, &d);
    });
    D().Click(kDxf, options);
    Expect(CConfigSurveilleDlg::kTemplate);
    D().Click(kMonitor, options);
    // The connect dialog of the Option menu.
    Frame().m_params.m_RealtimePar.nRealtimeType = 1;
    Expect(CConfigRealtimeConfigExtSourceConnectDlg::kTemplate);
    LinkCannotOpen();
    Command(ID_MAIN_SETUP, ID_CONNECT_EXTERNAL);
}

void ScreenLayoutTest::VisitProject()
{
    Expect(326);
    Command(ID_MAIN_PROJECT, ID_NEW_PROJECT);
    Expect(CFileDlg::kTemplate);
    Command(ID_MAIN_PROJECT, ID_OPEN_PROJECT);
    Expect(327);
    Command(ID_MAIN_PROJECT, ID_PROJECT_INFO);
    Expect(193);
    Command(ID_MAIN_PROJECT, 32897);
    CView* files = ShowView(kViewNewDataFile);
    Expect(356);
    D().Click(1356, files);
    // Storing a point: the record dialog, its statistics, the new element and its extended properties.
    Expect(CDataFileRecordCorDlg::kTemplate);
    Frame().StorePoint();
    {
        // The statistics of a collection of a few epochs scattered around their mean.
        EpochBuffer epochs;
        for (int i = 0; i < 6; ++i) {
            SolutionRecord fix;
            fix.north = 4429000 + 0.01 * (i % 3);
            fix.east = 500200 - 0.012 * (i % 2);
            fix.up = 50 + 0.02 * i;
            fix.pdop = 1.8f;
            epochs.Add(fix);
        }
        CDataFileRecordProbationDlg statistics(epochs, Frame().MasterFrame());
        Expect(CDataFileRecordProbationDlg::kTemplate);
        statistics.DoModal();
    }
    {
        Expect(CDataFileRecordCreateDlg::kTemplate);
        CDataFileRecordCreateDlg create(Frame(), Frame().MasterFrame());
        create.DoModal();
    }
    auto sample = std::make_unique<PropertyTemplate>();
    sample->strTitle = L"T";
    sample->AddOption(L"1");
    Frame().m_project.templates.Add(std::move(sample));
    Expect(CDataFileRecordCreatePropertyExtDlg::kTemplate);
    std::vector<std::wstring> values;
    Frame().EditExtProperties(Frame().MasterFrame(), values);
    {
        Expect(CDataFileRecordCreatePropertyExtEditDlg::kTemplate);
        CDataFileRecordCreatePropertyExtEditDlg edit(Frame().m_project.templates.GetAt(0), Frame().MasterFrame());
        edit.DoModal();
    }
    // Choosing the element a point updates, the record browser and its edit.
    int32_t element = 0;
    Expect(321);
    Frame().ChooseElementToUpdate(element);
    Expect(CDataFileRecordLookoverDlg::kTemplate, [this](CDialog& d) {
        Expect(355);
        D().SelectListRow(CDataFileRecordLookoverDlg::kList, 0, &d);
        D().DoubleTapListRow(CDataFileRecordLookoverDlg::kList, 0, &d);
    });
    Frame().ShowRecordLookover();
    Expect(189);
    Frame().EditDisplayFilter();
}

void ScreenLayoutTest::VisitMapAndNavigation()
{
    ShowView(kViewMap);
    {
        CGraphPropertyDlg properties(Frame().MasterFrame());
        properties.AddProperty(L"NAME", L"P1");
        Expect(CGraphPropertyDlg::kTemplate);
        properties.DoModal();
    }
    {
        CGraphDXFProgressDlg progress;
        ASSERT_TRUE(progress.Create(Frame().MasterFrame()));
        progress.SetText(L"\\Storage Card\\plans\\site.dxf");
        D().Pump();
        Look(progress, CGraphDXFProgressDlg::kTemplate, kScreen);
        progress.DestroyWindow();
    }
    ShowView(kViewNavigation);
    Expect(CToolCoordinateLibDlg::kTemplate);
    Command(ID_MAIN_NAVIGATION, 32831);
    Expect(319);
    Command(ID_MAIN_NAVIGATION, 32832);
    {
        CToolCompassDlg compass(Frame().MasterFrame());
        Expect(CToolCompassDlg::kTemplate);
        compass.DoModal();
    }
}

void ScreenLayoutTest::VisitTools()
{
    Expect(CToolCoordinateLibDlg::kTemplate, [this](CDialog& d) {
        Expect(CToolCoordinateLibAddDlg::kTemplate);
        D().Click(CToolCoordinateLibDlg::kAdd, &d);
        Expect(CToolCoordinateLibImportDlg::kTemplate);
        D().Click(CToolCoordinateLibDlg::kImport, &d);
        Expect(CToolCoordinateLibFilterDlg::kTemplate);
        D().Click(CToolCoordinateLibDlg::kFilter, &d);
    });
    Command(ID_MAIN_TOOL, ID_TOOL_CORLIB);
    // Control points: the pair dialog and the averaged capture of the current position.
    CView* calib = ShowView(65);
    Expect(CToolControlLibAddDlg::kTemplate, [this](CDialog& pair) {
        Expect(CToolControlLibAddGetCurCorDlg::kTemplate);
        Expect(170);
        D().ChooseNextMenu(CToolControlLibAddDlg::kGetCurrent);
        D().Click(CToolControlLibAddDlg::kFindMeasured, &pair);
    });
    D().Click(CToolControlLib::kAdd, calib);
    // The parameter report as a calibration leaves it: report lines wider than the list, two blocks used.
    CToolControlLibReportDlg report(Frame().MasterFrame());
    for (int i = 0; i < 12; ++i)
        report.m_lines.push_back(L"K" + std::to_wstring(i) + L",3380000.125,500000.500,12.300,0.0012,-0.0008,0.0004");
    report.m_blocks.seven.used = 1;
    report.m_blocks.plane.used = 1;
    Expect(CToolControlLibReportDlg::kTemplate, [this](CDialog& r) {
        // Save asks for the file in the file dialog's save form.
        Expect(CFileDlg::kTemplate);
        D().Click(CToolControlLibReportDlg::kSave, &r);
    });
    report.DoModal();
}

void ScreenLayoutTest::VisitStatus()
{
    CView* position = ShowView(45);
    ASSERT_NE(position, nullptr);
    {
        CStatePlaneBaseInfoDlg base(position);
        Expect(CStatePlaneBaseInfoDlg::kTemplate);
        base.DoModal();
    }
    // No menu leads to the frame's own About box; its command opens it.
    Expect(IDD_ABOUTBOX);
    Frame().SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
}

TEST_P(ScreenLayoutTest, EveryDialogAndPageFitsTheScreenAndSpeaksItsLanguage)
{
    VisitPages();
    VisitSetup();
    VisitProject();
    VisitMapAndNavigation();
    VisitTools();
    VisitStatus();
    D().Pump();
    for (UINT id : DialogIds(TableOf(GetParam())))
        EXPECT_TRUE(seen_.contains(id)) << "dialog template " << id << " was never shown";
    for (UINT id : D().UnexpectedDialogs())
        ADD_FAILURE() << "dialog " << id << " came unexpected";
    ExpectNoFindings();
}

// Every text of the string table, shown in a message box of that language: the box keeps to the
// screen and shows the whole text, wrapped where it is longer than a line.
TEST_P(ScreenLayoutTest, MessageBoxesShowTheirWholeTextWithinTheScreen)
{
    const PelagorResourceTableData& table = TableOf(GetParam());
    std::vector<std::wstring> texts;
    for (size_t i = 0; i < table.stringCount; ++i)
        texts.push_back(table.strings[i].text);
    // A reader's message naming a deep file: the longest a box is given.
    texts.push_back(std::wstring(LoadStringW(164)) + L"\\Storage Card\\Projects\\2025\\Site survey north bank\\"
                    L"background plans\\drawing_with_a_long_name_rev12.dxf");
    int checked = 0;
    for (const std::wstring& text : texts) {
        CMessageBoxDialog box(0, text, L"Warning", MB_OKCANCEL | MB_ICONQUESTION);
        ASSERT_TRUE(box.Create(0));
        for (const std::string& f : InspectLayout(box, kScreen))
            findings_.push_back("box \"" + Utf8(text.substr(0, 40)) + "\": " + f);
        box.DestroyWindow();
        ++checked;
    }
    EXPECT_GT(checked, 100);
    ExpectNoFindings();
}

// Every text of the string table is in the table's language: the texts that screens, lists and message boxes
// show while the program works (step reports, status lines, messages) are all among them.
TEST_P(ScreenLayoutTest, EveryStringOfTheTableSpeaksItsLanguage)
{
    const PelagorResourceTableData& table = TableOf(GetParam());
    std::vector<ShownText> texts;
    for (size_t i = 0; i < table.stringCount; ++i)
        texts.push_back({static_cast<int>(table.strings[i].id), table.strings[i].text});
    for (const std::string& f : CheckLanguage(texts, GetParam(), kStringTable, PrescribedLiterals()))
        findings_.push_back("string " + f.substr(f.find(' ') + 1));
    ExpectNoFindings();
}

// Every text the status line's fix state and link state can show, and its numbers at their widest,
// each in its label: none is cut.
TEST_P(ScreenLayoutTest, EveryStatusLineTextFits)
{
    CTopView& top = *Frame().TopView();
    std::vector<std::pair<int, std::wstring>> shown;
    for (int type = 0; type <= 6; ++type)
        shown.push_back({IDC_TOP_STATUS, SolutionStatusText(type, [](uint32_t id) { return LoadStringW(id); })});
    const CLinkStatusTable table;
    for (const LinkStatusEntry& row : table.Entries())
        shown.push_back({IDC_TOP_LINK, row.shortMessage});
    for (UINT id : {IDS_PORT_CLOSED, kStrDisconnected, 363u, 222u, 228u})
        shown.push_back({IDC_TOP_LINK, LoadStringW(id)});
    for (const wchar_t* literal : {L"SBAS", L"NONE"})
        shown.push_back({IDC_TOP_LINK, literal});
    // The numbers beside them at their widest: residuals, satellites, a day of
    // static recording and more, a point's epochs.
    for (float residual : {1234.5f, 150.4f, 88.88f, 8.88f})
        shown.push_back({IDC_TOP_RESIDUAL, ResidualText(residual)});
    shown.push_back({IDC_TOP_SATS, SatellitesText(23)});
    for (unsigned seconds : {59u, 3599u, 86399u, 359999u})
        shown.push_back({IDC_TOP_ELAPSED, ElapsedText(1, seconds + 1)});
    shown.push_back({IDC_TOP_COUNT, L"99999"});
    // The labels draw in fonts of their own (20 and 22 pixels): the text is measured in those.
    for (const auto& [id, text] : shown) {
        auto* label = dynamic_cast<CColorLabel*>(top.GetDlgItem(id));
        ASSERT_NE(label, nullptr);
        RECT box{};
        label->GetClientRect(&box);
        const TextInk ink = MeasureTextInk(label->LabelFont(), text, RectWidth(box), DT_WORDBREAK);
        if (ink.lines != 1 || (ink.inked && !(ink.ink.left >= 0 && ink.ink.right <= box.right && ink.ink.top >= 0 &&
                                               ink.ink.bottom <= box.bottom)))
            findings_.push_back("control " + std::to_string(id) + " \"" + Utf8(text) + "\": " +
                                std::to_string(ink.lines) + " lines, ink to (" + std::to_string(ink.ink.right) + "," +
                                std::to_string(ink.ink.bottom) + ") in " + std::to_string(box.right) + "x" +
                                std::to_string(box.bottom));
    }
    ExpectNoFindings();
}

// Every text the status pages draw in labels of their own fonts (26 to 64 pixels),
// their captions and the widest value each field can show (positions at the ends
// of the earth and eastings with the zone number, every fix kind, DOPs, counts and
// residuals at their widest, the last second of a year), each in its label: none
// is cut, across or below.
TEST_P(ScreenLayoutTest, EveryStatusPageTextFits)
{
    const auto lookup = [](uint32_t id) { return LoadStringW(id); };
    std::vector<PositionTexts> extremes;
    for (const double sign : {-1.0, 1.0}) {
        SolutionRecord r;
        r.latitude = sign * 89.9999999;
        r.longitude = sign * 179.9999999;
        r.height = sign > 0 ? 8848.8481 : -1234.5671;
        r.north = sign * 9999999.999;
        r.east = sign > 0 ? 40999999.999 : -999999.999;
        r.up = r.height;
        r.pdop = r.hdop = r.vdop = 99.99f;
        r.satsTracked = r.satsUsed = 32;
        r.residualSigma = 1234.5f;
        r.utcYear = r.localYear = 2099;
        r.utcMonth = r.localMonth = 12;
        r.utcDay = r.localDay = 28;
        r.utcHour = r.localHour = 23;
        r.utcMinute = r.localMinute = 58;
        r.utcSecond = r.localSecond = 58.88;
        const double base[3] = {-2000000.0, 5000000.0, 3000000.0};
        PositionTexts t;
        FormatPositionTexts(t, r, 0.0, base);
        extremes.push_back(t);
    }
    // The value labels' widest texts by page and control.
    std::map<std::pair<int, int>, std::vector<std::wstring>> values;
    for (const PositionTexts& t : extremes) {
        const std::pair<int, std::wstring> position[] = {
            {1037, t.latitude}, {1038, t.longitude}, {1039, t.height}, {1085, t.pdop},
            {1086, t.satsUsed + L"/" + t.satsTracked}, {1049, t.hdop}, {1050, t.vdop}, {1048, t.north},
            {1051, t.east}, {1052, t.gridHeight}, {1054, t.residual}, {1056, t.baseDistance}};
        for (const auto& [id, text] : position)
            values[{45, id}].push_back(text);
        const std::pair<int, std::wstring> sky[] = {
            {1037, t.latitude}, {1038, t.longitude}, {1039, t.height}, {1085, L"PDOP:" + t.pdop}};
        for (const auto& [id, text] : sky)
            values[{41, id}].push_back(text);
        for (const auto& [id, text] : std::initializer_list<std::pair<int, std::wstring>>{
                 {1089, t.utcTime}, {1087, t.utcDate}, {1090, t.localTime}, {1088, t.localDate}})
            values[{47, id}].push_back(text);
    }
    for (int type = 0; type <= 7; ++type)
        values[{45, 1040}].push_back(SolutionStatusText(type, lookup));

    int labels = 0;
    for (const int view : {41, 45, 47}) {
        ASSERT_TRUE(Frame().SwitchToView(view) || Frame().MasterFrame()->CurrentViewId() == view) << view;
        D().Pump();
        CView* page = Frame().MasterFrame()->FindView(view);
        ASSERT_NE(page, nullptr) << view;
        for (HWND h : ::GetChildWindows(page->GetSafeHwnd())) {
            auto* label = dynamic_cast<CColorLabel*>(CWnd::FromHandle(h));
            if (!label)
                continue;
            ++labels;
            const int id = ::GetDlgCtrlID(h);
            std::vector<std::wstring> texts = values[{view, id}];
            if (texts.empty())
                texts.push_back(label->GetWindowText());  // a caption
            RECT box{};
            label->GetClientRect(&box);
            const bool centred = (label->GetStyle() & SS_TYPEMASK) == SS_CENTER;
            for (const std::wstring& text : texts) {
                const TextInk ink = MeasureTextInk(label->LabelFont(), text, RectWidth(box), DT_WORDBREAK);
                const int inkWidth = ink.ink.right - ink.ink.left;
                const bool across = centred ? inkWidth <= RectWidth(box) : ink.ink.left >= 0 && ink.ink.right <= box.right;
                if (ink.lines != 1 || (ink.inked && !(across && ink.ink.top >= 0 && ink.ink.bottom <= box.bottom)))
                    findings_.push_back("page " + std::to_string(view) + " control " + std::to_string(id) + " \"" +
                                        Utf8(text) + "\": " + std::to_string(ink.lines) + " lines, ink (" +
                                        std::to_string(ink.ink.left) + "," + std::to_string(ink.ink.top) + ")-(" +
                                        std::to_string(ink.ink.right) + "," + std::to_string(ink.ink.bottom) +
                                        ") in " + std::to_string(box.right) + "x" + std::to_string(box.bottom));
            }
        }
    }
    EXPECT_EQ(labels, 4 + 26 + 4);
    ExpectNoFindings();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenLayoutTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH),
                         [](const auto& info) { return info.param == LANG_ID_CHINESE ? "Chinese" : "English"; });

}  // namespace
