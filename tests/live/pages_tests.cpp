// The live status pages on the window layer: the position page's texts and
// its reference-station dialog, the satellite table's rows and the sky plot's
// pixels, driven by solutions as the main frame sends them.
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Png.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "receiver/pages/LiveSource.h"
#include "receiver/pages/SatelliteSlots.h"
#include "receiver/pages/SkyPlot.h"
#include "receiver/pages/StatePlane.h"
#include "receiver/pages/StateSatPages.h"
#include "receiver/PositionTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

// Feeds hand-made solutions to the status pages and checks control texts, list rows, colours and
// screen pixels, with no engine or receiver running. TestSource takes the main frame's place: Send
// stores a solution in it, renews the texts, then sends the page UM_SOLUTION with the address of
// the stored record. The fixture installs the source and registers the page classes before a test
// makes a page by name. Further tests check the sky plot's geometry directly and compare the
// English and Chinese dialog templates control by control.
const PelagorResourceTableData* LivePagesTestTable();

namespace {

// Its fields are public so that a test can set what a page will read and look at what the page
// did: the target it registered, the points it saved.
class TestSource : public ILiveSource {
public:
    const PositionTexts& Texts() override { return texts; }
    const SolutionRecord& Solution() override { return solution; }
    CBaseMonitor& BaseMonitor() override { return monitor; }
    int ElevationMask() override { return mask; }
    void SetSolutionTarget(HWND page) override { target = page; }
    void PinMainWindow() override { ++pins; }
    bool AppendToCoordinateLibrary(const CorLibPoint& point) override
    {
        points.push_back(point);
        // failAppend is the number of the call that shall fail, counted from 1. The point is
        // stored first, so with 2 the second call returns false and its point is still in the
        // list. 0 matches no call, as the size is at least 1 here.
        return failAppend != static_cast<int>(points.size());
    }
    // What the frame does for each fix: new texts when a satellite is used.
    void Fix(const SolutionRecord& r)
    {
        // The record is replaced for each fix, but the texts only if a satellite is used. A
        // solution without satellites therefore leaves the last texts standing, while the page can
        // still read its new status.
        solution = r;
        if (r.satsUsed >= 1) {
            double base[3];
            const bool known = monitor.GetXYZ(base[0], base[1], base[2]);
            // base holds values only when the monitor knows a station; otherwise null is passed
            // and the distance text stays empty. The 1.5 is the antenna height: 52.0 becomes
            // 50.500m, and an up value of 50.25 becomes 48.750m.
            FormatPositionTexts(texts, r, 1.5, known ? base : nullptr);
        }
    }

    PositionTexts texts;
    SolutionRecord solution;
    CBaseMonitor monitor;
    int mask = 10;
    HWND target = 0;
    int pins = 0;
    int failAppend = 0;
    std::vector<CorLibPoint> points;
};

// The common solution the tests start from and alter. Several expected texts, rows and pixels are
// worked out from these numbers, so a change here has to be followed there.
SolutionRecord Fix3D()
{
    SolutionRecord r;
    r.valid = 1;
    r.latitude = 39.9075;
    r.longitude = 116.3972;
    r.height = 52.0;
    r.north = 4419283.1234;
    r.east = 465512.5;
    r.up = 50.25;
    r.solutionType = 4;
    r.statusText = L"Dif 3D";
    r.satsTracked = 12;
    r.satsUsed = 8;
    r.hdop = 0.9;
    r.vdop = 1.2;
    r.pdop = 1.5;
    r.residualSigma = 0.125f;
    r.localYear = 2026, r.localMonth = 12, r.localDay = 12, r.localHour = 8, r.localMinute = 30;
    // The rows cover special cases: PRN 0 is an empty slot, 200 is listed in the table but not
    // drawn on the sky plot, 24 lies at elevation 0 and azimuth 0, and 0x81 carries a further
    // status bit beside code lock.
    const int sats[][5] = {
        // prn, status, elevation, azimuth, snr
        {5, 1, 90, 0, 45},  {12, 3, 0, 90, 40},  {17, 0, 45, 180, 33}, {0, 1, 30, 30, 44},
        {21, 1, 60, 270, 0}, {200, 1, 20, 45, 38}, {24, 1, 0, 0, 30},  {2, 0x81, 10, 300, 25},
    };
    size_t i = 0;
    for (const auto& s : sats) {
        SatInfoRecord& e = r.satellites[i++];
        e.prn = s[0], e.status = s[1], e.elevation = s[2], e.azimuth = s[3], e.snr = s[4];
    }
    // Set apart from the table because that holds integers and would cut 0.05 to 0.
    r.satellites[4].snr = 0.05;  // too weak to show
    return r;
}

class LivePagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelagor-pages-XXXXXX";
        root_ = mkdtemp(pattern);
        ASSERT_TRUE(SetDeviceRoot(root_));
        // The clock stands at 00:40 UTC on 12 December 2025. The solutions are dated 2026, so a
        // text that takes its date from the clock can be told from one that uses the solution.
        PlatformClock::UseManualClock(1765500000000LL);
        PlatformClock::UseFixedTimeZone(480);
        RegisterResourceSet(*LivePagesTestTable());
        RestartResourcesForTest();
        ScreenSurface()->Fill(0);
        SetLiveSource(&source);
        RegisterLiveStatusPages();
        ASSERT_TRUE(host.CreateEx(0, L"Content", L"", WS_POPUP | WS_VISIBLE, RECT{0, 143, 477, 587}, nullptr, 0));
    }
    void TearDown() override
    {
        // The source is withdrawn before the windows are destroyed. The host is a top-level
        // window, so the loop takes it and the page inside it, and the second pump handles what
        // their destruction queued. The real clock is restored because the setting outlives the
        // fixture.
        SetLiveSource(nullptr);
        PumpUntilIdle();
        for (HWND h : TopLevelWindows())
            ::DestroyWindow(h);
        PumpUntilIdle();
        PlatformClock::UseRealClock();
        std::filesystem::remove_all(root_);
    }
    // The page as the content frame makes it: by class name, then its first update.
    CFormView* Make(const wchar_t* className)
    {
        auto* view = dynamic_cast<CFormView*>(CRuntimeClass::FromName(className)->CreateObject());
        EXPECT_NE(view, nullptr);
        // The view belongs to its window, so a test neither deletes it nor has to close it:
        // destroying the host in TearDown ends both.
        view->m_bAutoDelete = true;
        EXPECT_TRUE(view->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 477, 444}, &host, 0xE900));
        view->SendMessage(WM_INITIALUPDATE);
        driver.Pump();
        return view;
    }
    void Send(CWnd* view, const SolutionRecord& r)
    {
        // Fix comes first so that record and texts belong together when the page reads them. The
        // message carries the address of the stored copy, not of the caller's record.
        source.Fix(r);
        view->SendMessage(UM_SOLUTION, reinterpret_cast<WPARAM>(&source.solution), 4);
        driver.Pump();
    }
    // Where a test leaves its picture for a person to look at.
    std::string Shot(const std::string& name)
    {
        const std::string dir = "/tmp/pelagor-live-shots";
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/" + name;
        RECT area{0, 143, 477, 587};
        EXPECT_TRUE(WritePng(*ScreenSurface(), path, &area));
        // The path is returned so that a failing pixel check can name the picture to look at.
        return path;
    }

    std::string root_;
    TestSource source;
    CWnd host;
    UiTestDriver driver;
};

TEST_F(LivePagesTest, PositionPageShowsTheFixAndKeepsItWithoutSatellites)
{
    CFormView* page = Make(L"CStatePlane");
    EXPECT_EQ(source.target, page->GetSafeHwnd());
    for (int id : {1037, 1038, 1039, 1040, 1085, 1086, 1048, 1051, 1052, 1054, 1056})
        EXPECT_EQ(driver.Text(id, page), L"") << id;
    // This button opens the reference-station dialog and stays disabled while the monitor knows no
    // station.
    EXPECT_FALSE(driver.Enabled(1271, page));
    EXPECT_EQ(driver.Text(1091, page), L"Lat:");

    Send(page, Fix3D());
    const struct {
        int id;
        const wchar_t* text;
    } shown[] = {
        {1037, L"039d54m27.0000s"}, {1038, L"116d23m49.9200s"}, {1039, L"50.500m"}, {1040, L"Dif 3D"},
        {1085, L"1.50"}, {1086, L"8/12"}, {1049, L"0.90"}, {1050, L"1.20"}, {1048, L"4419283.123m"},
        {1051, L"465512.500m"}, {1052, L"48.750m"}, {1054, L"0.125m"}, {1056, L""},
    };
    for (const auto& s : shown)
        EXPECT_EQ(driver.Text(s.id, page), s.text) << s.id;
    EXPECT_FALSE(driver.Enabled(1271, page));
    auto* status = driver.Get<CColorLabel>(1040, page);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->TextColor(), RGB(136, 0, 0));
    Shot("position_page.png");

    // No satellite used: the texts stay; a no-solution status is bright red.
    SolutionRecord none = Fix3D();
    // Zero satellites used keeps the old texts. The latitude of 10 is there to show up if the page
    // formatted this solution after all.
    none.satsUsed = 0;
    none.solutionType = 0;
    none.statusText = L"None";
    none.latitude = 10.0;
    Send(page, none);
    EXPECT_EQ(driver.Text(1037, page), L"039d54m27.0000s");
    EXPECT_EQ(status->TextColor(), RGB(255, 0, 0));
}

TEST_F(LivePagesTest, BaseStationAppearsWithItsDistanceAndGoesToTheLibrary)
{
    CFormView* page = Make(L"CStatePlane");
    double x, y, z;
    // The station is given in earth-centred coordinates, so the dialog has to convert it back to
    // show the latitude, longitude and height put in here.
    Wgs84ToEcef(39.9, 116.4, 60.0, x, y, z);
    // The monitor must know the station before the solution is sent, because Fix asks it for the
    // base when it builds the texts.
    source.monitor.CheckBase(x, y, z, 2026, 12, 12, 8, 0, 0.0);
    Send(page, Fix3D());
    EXPECT_TRUE(driver.Enabled(1271, page));
    EXPECT_FALSE(driver.Text(1056, page).empty());

    std::array<std::wstring, 9> texts;
    // The handler has to be in place before the click on 1271: the dialog is modal, and that click
    // returns after the handler has ended it.
    driver.OnNextDialog(CStatePlaneBaseInfoDlg::kTemplate, [&](CDialog& dialog) {
        for (int i = 0; i < 9; ++i)
            texts[static_cast<size_t>(i)] = driver.Text(1272 + i, &dialog);
        // The second of three points, the geodetic one, is refused. The save must go on to the
        // third, so two message boxes are expected and their answers are queued before the click
        // that raises them.
        source.failAppend = 2;
        driver.Boxes().Answer(IDOK);  // "Error to Save…" for the failed second point
        driver.Boxes().Answer(IDOK);  // "Base Coordinate Save Finished!"
        driver.Click(3, &dialog);
        dialog.EndDialog(IDOK);
    });
    driver.Click(1271, page);
    EXPECT_EQ(texts[0], FormatW(L"%.3fm", x));
    // Degrees, minutes and seconds are packed into one number: 39.9 degrees is 39 degrees 54
    // minutes, written 39.54, and 116.4 becomes 116.24.
    EXPECT_EQ(texts[3], L"39.5400000000");
    EXPECT_EQ(texts[4], L"116.2400000000");
    EXPECT_EQ(texts[5], L"60.000m");
    ASSERT_EQ(source.points.size(), 3u);
    EXPECT_EQ(source.points[0].nCoordKind, kCorLibXYZ);
    // The library gets four decimals where the dialog shows three.
    EXPECT_EQ(source.points[0].strNorthOrLat, FormatW(L"%.4f", x));
    EXPECT_EQ(source.points[1].nCoordKind, kCorLibGeodetic);
    EXPECT_EQ(source.points[2].nCoordKind, kCorLibPlane);
    for (const CorLibPoint& p : source.points) {
        EXPECT_EQ(p.strName, L"Base");
        EXPECT_EQ(p.nSource, kSourceControl);
        // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves
        // the time open. The year 2025 comes from the manual clock, not from the solution.
        EXPECT_EQ(p.strCode.rfind(L"Get Base 2025-12-12 ", 0), 0u) << p.strCode;
    }
    ASSERT_EQ(driver.Boxes().Boxes().size(), 2u);
    EXPECT_EQ(driver.Boxes().Boxes()[0].text, L"Error to Save to Coordinate Library!");
    EXPECT_EQ(driver.Boxes().Boxes()[1].text, L"Base Coordinate Save Finished!");
}

TEST_F(LivePagesTest, SatelliteTableListsTheFirstTwelveUsableSlots)
{
    CFormView* page = Make(L"CStateSatInfo");
    SolutionRecord r = Fix3D();
    r.satsTracked = 15;
    // Index 13 lies within the 15 tracked satellites but after the twelve slots 0 to 11, so PRN 30
    // must not appear.
    r.satellites[13] = SatInfoRecord{30, 1, 40, 40, 40.0};  // beyond the 12 shown slots
    Send(page, r);
    auto* list = driver.Get<CListCtrl>(CStateSatInfo::kList, page);
    ASSERT_NE(list, nullptr);
    // Eight slots give six rows: the empty slot and the weak PRN 21 are left out, and the others
    // keep their order. Status bit 1 gives the code lock text and bit 2 the carrier lock; the
    // extra bit in 0x81 adds one blank.
    const std::vector<std::vector<std::wstring>> expected = {
        {L"05", L"45.0", L"90", L"000", L"Code lock. "},
        {L"12", L"40.0", L"00", L"090", L"Code lock. Carrier lock. "},
        {L"17", L"33.0", L"45", L"180", L""},
        {L"200", L"38.0", L"20", L"045", L"Code lock. "},
        {L"24", L"30.0", L"00", L"000", L"Code lock. "},
        {L"02", L"25.0", L"10", L"300", L"Code lock.  "},
    };
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < list->GetItemCount(); ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(list->GetItemText(row, col), expected[size_t(row)][size_t(col)]) << row << "," << col;
    Shot("satellite_table.png");

    // A new ratio alone is no change; a new elevation is.
    r.satellites[0].snr = 20.0;
    Send(page, r);
    EXPECT_EQ(list->GetItemText(0, 1), L"45.0");
    r.satellites[0].elevation = 80;
    Send(page, r);
    // The ratio sent with the previous solution appears now, together with the elevation that
    // caused the refresh.
    EXPECT_EQ(list->GetItemText(0, 1), L"20.0");
    EXPECT_EQ(list->GetItemText(0, 2), L"80");
}

TEST_F(LivePagesTest, SkyPlotPutsDiscsBarsAndRingsWhereTheyBelong)
{
    CFormView* page = Make(L"CStateSatGraph");
    // Before the first solution the page shows a question mark in this field.
    EXPECT_EQ(driver.Text(1037, page), L"?");
    Send(page, Fix3D());
    EXPECT_EQ(driver.Text(1085, page), L"PDOP:1.50");
    EXPECT_EQ(driver.Text(1039, page), L"50.500m");
    const std::string shot = Shot("sky_plot.png");

    // The page sits at (2, 143) on the screen. Client 477 x 444: sky (0, 6)-(477, 264),
    // R2 = 123 about (238, 135); bars 344..444.
    auto pixel = [&](int x, int y) { return ScreenSurface()->At(2 + x, 143 + y); };
    const uint32_t green = PixelFromColor(kSkyGreen), yellow = PixelFromColor(kSkyYellow);
    // Discs are probed 12 pixels beside their centre, away from the number written in the middle.
    // Distance from the plot's centre falls with elevation: 90 degrees is the centre, 0 the full
    // 123, and 45 gives 61.5, rounded to 62.
    EXPECT_EQ(pixel(238 - 12, 135), green) << shot;        // PRN 5 at the zenith
    EXPECT_EQ(pixel(238 + 123 - 12, 135), green) << shot;  // PRN 12, horizon east
    EXPECT_EQ(pixel(238 + 12, 135 + 62), yellow) << shot;  // PRN 17, 45 degrees south
    // PRN 24 at elevation 0, azimuth 0 gets no disc; PRN 200 none at all.
    EXPECT_NE(pixel(238, 12 + 2), green) << shot;
    // Bars: 477 / 16 = 29 wide, 3 apart from x = 3, ratio x 1.6 high, from the bottom.
    const struct {
        int left, height;
        uint32_t colour;
    } bars[] = {{3, 72, green}, {35, 64, green}, {67, 53, yellow}, {99, 48, green}, {131, 40, green}};
    for (const auto& b : bars) {
        // Three probes fix a bar's height: the bottom row and the top row have its colour, the row
        // above does not. For 72 these are rows 443, 372 and 371.
        EXPECT_EQ(pixel(b.left + 20, 443), b.colour) << b.left;
        EXPECT_EQ(pixel(b.left + 20, 444 - b.height), b.colour) << b.left;
        EXPECT_NE(pixel(b.left + 20, 444 - b.height - 1), b.colour) << b.left;
    }
    EXPECT_NE(pixel(163 + 20, 443), green) << "no sixth bar";
}

// Satellites close together on the sky: every number shows whole, none over another, the first in its disc.
TEST_F(LivePagesTest, SkyPlotNeverWritesOneNumberOverAnother)
{
    CFormView* page = Make(L"CStateSatGraph");
    SolutionRecord r = Fix3D();
    // At about 40 degrees elevation a disc lies some 68 pixels from the middle, where 2 degrees of
    // azimuth are under 3 pixels. The four discs therefore cover one another, and their numbers
    // cannot all stay inside.
    const int crowd[][3] = {{7, 40, 100}, {8, 41, 102}, {9, 39, 104}, {10, 42, 98}};  // prn, elevation, azimuth
    for (size_t i = 0; i < std::size(crowd); ++i) {
        SatInfoRecord& e = r.satellites[i];
        e.prn = crowd[i][0], e.status = 1, e.elevation = crowd[i][1], e.azimuth = crowd[i][2], e.snr = 40;
    }
    Send(page, r);
    const std::string shot = Shot("sky_plot_crowded.png");
    // The numbers as the plot places them, in its font: white, 26 pixels, weight 300.
    LOGFONTW lf{};
    lf.lfHeight = 26;
    lf.lfWeight = 300;
    std::wcscpy(lf.lfFaceName, L"system");
    HFONT font = CreateFontIndirect(&lf);
    HDC mem = CreateCompatibleDC(0);
    DC* dc = DcFromHandle(mem);
    // The font must be selected before SkyLabelsFor is called, since the label boxes depend on the
    // size of the text in this device context.
    dc->SelectObject(font);
    const std::vector<SkyDisc> discs = SkyDiscsFor(r, SkyPlotRectsFor(RECT{0, 0, 477, 444}).sky);
    const std::vector<SkyLabel> labels = SkyLabelsFor(*dc, discs);
    ASSERT_EQ(labels.size(), discs.size()) << shot;
    EXPECT_TRUE(labels.front().inDisc);
    // Every pixel of each number, drawn alone, is white on the screen too; and no two boxes meet.
    for (const SkyLabel& l : labels) {
        const int w = l.box.right - l.box.left, h = l.box.bottom - l.box.top;
        HBITMAP bitmap = CreateBitmapFromSurface(Surface(w, h));
        // The bitmap is exactly as large as the label's box, so (0, 0) in it is the box's corner
        // on the page. The old bitmap is kept because one that is still selected must not be
        // deleted.
        HGDIOBJ old = dc->SelectObject(bitmap);
        RECT all{0, 0, w, h};
        dc->FillSolidRect(&all, RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->TextOut(0, 0, l.text.c_str(), static_cast<int>(l.text.size()));
        const auto alone = BitmapSurface(bitmap);
        // Around the strokes: the disc's colour, in the disc or on a patch of it beside the disc.
        const uint32_t face = PixelFromColor(l.codeLock ? kSkyGreen : kSkyYellow);
        int ink = 0, shown = 0, around = 0, faced = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t screen = ScreenSurface()->At(2 + l.box.left + x, 143 + l.box.top + y) & 0xFFFFFF;
                // The mask drops the top byte, leaving the colour alone to be compared. White
                // pixels belong to the number; the rest of the box is its surroundings.
                if ((alone->At(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                    ++ink;
                    shown += screen == 0xFFFFFF;
                } else {
                    ++around;
                    faced += screen == face;
                }
            }
        // The corners of a box may stand out from a round disc, so more than half its surroundings
        // must have the disc's colour. A patch beside the disc fills the box, so there the whole
        // of it must.
        if (l.inDisc)
            EXPECT_GT(faced, around / 2) << WideToUtf8(l.text) << " " << shot;
        else
            EXPECT_EQ(faced, around) << WideToUtf8(l.text) << " " << shot;
        dc->SelectObject(old);
        DeleteObject(bitmap);
        // Without a minimum of ink a number that was not drawn would pass the next check with 0
        // equal to 0.
        EXPECT_GT(ink, 20) << WideToUtf8(l.text);
        EXPECT_EQ(shown, ink) << WideToUtf8(l.text) << " " << shot;
        for (const SkyLabel& other : labels) {
            if (&other != &l) {
                // Two boxes overlap if they do so in both directions. The comparisons are strict,
                // so boxes that share just an edge are allowed.
                EXPECT_FALSE(l.box.left < other.box.right && other.box.left < l.box.right &&
                             l.box.top < other.box.bottom && other.box.top < l.box.bottom)
                    << WideToUtf8(l.text) << " meets " << WideToUtf8(other.text);
            }
        }
    }
    // The font is still selected here, so the device context goes first.
    DeleteDC(mem);
    DeleteObject(font);
}

TEST(SkyPlotGeometry, RingsFollowTheMask)
{
    struct Case {
        int mask;
        std::vector<std::pair<int, COLORREF>> rings;
    };
    // The red ring follows the mask and is absent at 0 and 95. Vectors compare in order, so the
    // sequence counts too: red comes before blue at mask 10 and after it at 50.
    const Case cases[] = {
        {0, {{33, kSkyBlue}}},
        {10, {{1, kSkyRed}, {33, kSkyBlue}}},
        {50, {{29, kSkyBlue}, {35, kSkyRed}}},
        {95, {{29, kSkyBlue}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, COLORREF>> got;
        for (const SkyRing& r : SkyRingsFor(100, c.mask))
            got.push_back({r.inset, r.color});
        EXPECT_EQ(got, c.rings) << c.mask;
    }
    // Extra height barely moves the layout: against the 444 pixel page the sky ends at 270 instead
    // of 264, and the bars shift by one pixel and stay 100 high.
    const SkyPlotRects tall = SkyPlotRectsFor(RECT{0, 0, 477, 600});
    EXPECT_EQ(tall.sky.bottom, 270);
    EXPECT_EQ(tall.bars.top, 345);
    EXPECT_EQ(tall.bars.bottom, 445);
}

} // namespace

const PelagorResourceTableData* LivePagesChineseTable();

namespace {

// Finds a dialog template by walking the table; returns null if there is none. The kind is
// compared as well as the id, because data is untyped and the cast holds for dialog entries alone.
const DialogTemplateData* DialogIn(const PelagorResourceTableData& table, UINT id)
{
    for (size_t i = 0; i < table.itemCount; ++i)
        if (table.items[i].kind == RESOURCE_KIND_DIALOG && table.items[i].id == id)
            return static_cast<const DialogTemplateData*>(table.items[i].data);
    return nullptr;
}

TEST(LivePageTemplates, BothLanguagesHoldTheSameControlsInTheSamePlaces)
{
    for (UINT id : {108u, 109u, 112u, 210u}) {
        SCOPED_TRACE(id);
        const DialogTemplateData* en = DialogIn(*LivePagesTestTable(), id);
        const DialogTemplateData* zh = DialogIn(*LivePagesChineseTable(), id);
        ASSERT_NE(en, nullptr);
        ASSERT_NE(zh, nullptr);
        // Equal counts are required before the loop, which indexes both templates by the English
        // count.
        ASSERT_EQ(en->itemCount, zh->itemCount);
        int translated = 0;
        for (UINT i = 0; i < en->itemCount; ++i) {
            const DialogItemData& a = en->items[i];
            const DialogItemData& b = zh->items[i];
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(std::wstring(a.kind), std::wstring(b.kind));
            // tie compares position and size in one step, so a control moved or resized in one
            // language fails under its id.
            EXPECT_EQ(std::tie(a.x, a.y, a.cx, a.cy), std::tie(b.x, b.y, b.cx, b.cy)) << a.id;
            // Controls without text in either language are passed over. The texts are wrapped in
            // wstring because comparing the pointers would compare addresses.
            if (a.text && b.text && std::wstring(a.text) != std::wstring(b.text))
                ++translated;
        }
        // A translated caption is demanded of these two templates; for 108 and 109 equal structure
        // is enough.
        if (id == 112 || id == 210) {
            EXPECT_GT(translated, 0) << "captions in Chinese";
        }
    }
}

} // namespace
