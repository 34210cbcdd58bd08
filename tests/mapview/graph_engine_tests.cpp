// The map drawing engine: view changes for zoom, pan and follow, the overlays it
// draws, the tools driven by pointer events, and the rendered back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "mapview/MapMessages.h"
#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "gis/GisMap.h"
#include "mapview/engine/Graph.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"
#include "tests/mapview/MapTestSupport.h"
#include "tests/platform_gdi/GdiTestUtil.h"

namespace {

class GraphEngineTest : public MapDeviceRoot {
protected:
    void SetUp() override
    {
        MapDeviceRoot::SetUp();
        std::filesystem::create_directories(Host(L"\\Project"));
        par.SetFilePath(L"\\Project\\GraphPar");
        par.SetClientRect(0, 0, 400, 200);
        graph.SetGraphPar(&par);
    }
    void TearDown() override
    {
        for (HWND h : TopLevelWindows()) ::DestroyWindow(h);
        MapDeviceRoot::TearDown();
    }
    GraphPoint World(int x, int y) const
    {
        GraphPoint w;
        par.ScreenToWorldPt(x, y, w);
        return w;
    }
    GraphPar par;
    CGraph graph;
};

TEST_F(GraphEngineTest, ZoomsKeepThePointUnderThePointerAndFitRectangles)
{
    par.SetScale(1.0);
    const GraphPoint clicked = World(102, 53);
    EXPECT_EQ(graph.ZoomInAt(POINT{100, 50}, POINT{102, 53}), 1);  // a drag of five pixels or less is a click
    EXPECT_DOUBLE_EQ(par.GetScale(), 0.75);
    // The clicked point stays under the pointer.
    const GraphPoint after = World(102, 53);
    EXPECT_NEAR(after.dCoorx, clicked.dCoorx, 1e-9);
    EXPECT_NEAR(after.dCoory, clicked.dCoory, 1e-9);

    par.SetScale(1.0);
    EXPECT_EQ(graph.ZoomOutAt(POINT{10, 10}, POINT{10, 10}), 1);
    EXPECT_DOUBLE_EQ(par.GetScale(), 2.0);
    EXPECT_EQ(graph.ZoomOutAt(POINT{0, 0}, POINT{100, 50}), 1);  // a quarter of the window each way
    EXPECT_DOUBLE_EQ(par.GetScale(), 8.0);

    par.SetScale(0.0001);
    EXPECT_EQ(graph.ZoomInAt(POINT{5, 5}, POINT{5, 5}), 0);  // the zoom-in limit
    EXPECT_DOUBLE_EQ(par.GetScale(), 0.0001);

    EXPECT_EQ(graph.ZoomToRect(100, 0, 50, 10), 0);  // north maximum below its minimum
    EXPECT_EQ(graph.ZoomToRect(1000, 2000, 1100, 2050), 1);  // 100 m tall, 50 m wide in 400 x 200
    EXPECT_DOUBLE_EQ(par.GetScale(), 0.5);
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoorx, 1050 - 50);
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoory, 2025 - 100);
}

TEST_F(GraphEngineTest, DegenerateViewsNeverReachTheTransformOrTheFile)
{
    par.SetScale(2.0);
    // One point: centred at the present scale.
    EXPECT_EQ(graph.ZoomToRect(3000000, 500000, 3000000, 500000), 1);
    EXPECT_DOUBLE_EQ(par.GetScale(), 2.0);
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoorx, 3000000 - 200);
    GraphPar reread;
    reread.SetFilePath(L"\\Project\\GraphPar");
    ASSERT_TRUE(reread.Load());
    EXPECT_DOUBLE_EQ(reread.GetScale(), 2.0);

    // No client rectangle yet: nothing to fit into.
    par.SetClientRect(0, 0, 0, 0);
    EXPECT_EQ(graph.ZoomToRect(0, 0, 10, 10), 0);
    par.SetClientRect(0, 0, 400, 200);

    graph.SetOrigin(GraphPoint{1, 1, 0}, 0.0, true);
    graph.SetOrigin(GraphPoint{1, 1, 0}, std::nan(""), true);
    EXPECT_DOUBLE_EQ(par.GetScale(), 2.0);

    // A change under 0.0001 is no change: the file is not written again.
    std::filesystem::remove(Host(L"\\Project\\GraphPar"));
    const GraphPoint s = par.GetStartCor();
    graph.SetOrigin(GraphPoint{s.dCoorx + 0.00005, s.dCoory, 0}, 2.00005, true);
    EXPECT_FALSE(std::filesystem::exists(Host(L"\\Project\\GraphPar")));
}

TEST_F(GraphEngineTest, FollowingRecentresOnlyWhenThePositionLeavesTheWindow)
{
    par.SetScale(1.0);
    bool moved = true;
    graph.EnsureVisible(GraphPoint{200, 400, 0}, moved);  // the top-right corner, on the edge
    EXPECT_FALSE(moved);
    graph.EnsureVisible(GraphPoint{500, 1000, 0}, moved);
    EXPECT_TRUE(moved);
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoorx, 400);
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoory, 800);
}

TEST_F(GraphEngineTest, ThePositionArrowPointsAlongTheMotionAndErasesItself)
{
    par.SetClientRect(0, 0, 480, 538);
    par.SetScale(1.0);
    Canvas canvas(480, 538);
    graph.DrawPositionArrow(canvas.dc(), GraphPoint{100, 200, 0}, false);
    graph.DrawPositionArrow(canvas.dc(), GraphPoint{110, 200, 0}, false);
    EXPECT_TRUE(canvas.Changed().empty());  // two positions known, nothing drawn yet
    graph.DrawPositionArrow(canvas.dc(), GraphPoint{120, 200, 0}, false);
    const auto& a = graph.ArrowOutline();
    ASSERT_EQ(a.size(), 4u);
    int px = 0, py = 0;
    par.WorldToScreen(120, 200, px, py);
    EXPECT_EQ(a[2].x, px);
    EXPECT_EQ(a[2].y, py);
    EXPECT_EQ(a[0].x, px);  // due north: the tip 30 pixels above the position
    EXPECT_EQ(a[0].y, py - 30);
    EXPECT_EQ(a[1].y - a[0].y, 47);
    EXPECT_EQ(a[3].y - a[0].y, 47);
    EXPECT_EQ(std::min(a[1].x, a[3].x) - a[0].x, -14);
    EXPECT_EQ(std::max(a[1].x, a[3].x) - a[0].x, 15);
    EXPECT_FALSE(canvas.Changed().empty());

    const auto drawn = canvas.Changed();
    graph.DrawPositionArrow(canvas.dc(), GraphPoint{120.00005, 200, 0}, false);  // no real movement
    EXPECT_EQ(canvas.Changed(), drawn);
    graph.DrawPositionArrow(canvas.dc(), GraphPoint{120, 230, 0}, false);  // moved east
    EXPECT_EQ(graph.ArrowOutline()[0].x, graph.ArrowOutline()[2].x + 30);
}

// A coordinate system of 1e308 values gives positions far beyond the screen, or none
// at all: the arrow saturates at the screen's bounds or stays away, never overflowing.
TEST_F(GraphEngineTest, ThePositionArrowSurvivesPositionsNoScreenHolds)
{
    par.SetClientRect(0, 0, 480, 538);
    par.SetScale(1.0);
    Canvas canvas(480, 538);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const GraphPoint track[] = {{100, 200, 0},   {1e308, -1e308, 0}, {-1e308, 1e308, 0}, {nan, 200, 0},
                                {inf, -inf, 0},  {120, 200, 0},      {1e308, 1e308, 0},  {-1e308, -1e308, 0},
                                {130, 200, 0},   {140, 200, 0}};
    for (const GraphPoint& p : track) {
        graph.DrawPositionArrow(canvas.dc(), p, false);
        graph.DrawPositionArrow(canvas.dc(), p, true);
        for (const POINT& q : graph.ArrowOutline()) {
            EXPECT_LE(std::abs(q.x), 1000000100);
            EXPECT_LE(std::abs(q.y), 1000000100);
        }
    }
    // Back on the screen, the arrow points along the last real motion (north).
    const auto& a = graph.ArrowOutline();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].x, a[2].x);
    EXPECT_EQ(a[0].y, a[2].y - 30);
}

TEST_F(GraphEngineTest, ToolsActInTheModeOfTheirEvent)
{
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, L"MapView", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 400, 250}, nullptr, 0));
    graph.SetView(&view);
    par.SetScale(1.0);
    CMapToolRegistry* tools = graph.GetToolRegistry();
    EXPECT_EQ(tools->GetCurrentTool(), nullptr);  // no tool until a command picks one

    tools->SelectTool(kMapToolHandler, kToolPan);
    CMapTool* tool = tools->GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    tool->OnLButtonDown(CMapToolEvent(&graph, 100, 100, 0, tools->GetMode()));
    tool->OnMouseMove(CMapToolEvent(&graph, 130, 80, 0, tools->GetMode()));
    tool->OnLButtonUp(CMapToolEvent(&graph, 130, 80, 0, tools->GetMode()));
    // The map moves with the pointer: 30 pixels right and 20 up.
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoory, -30);
    EXPECT_DOUBLE_EQ(par.GetStartCor().dCoorx, -20);

    // A release made after the mode changed acts in the new mode.
    tool->OnLButtonDown(CMapToolEvent(&graph, 50, 50, 0, tools->GetMode()));
    tools->SelectTool(kMapToolHandler, kToolZoomOut);
    tool->OnLButtonUp(CMapToolEvent(&graph, 50, 50, 0, tools->GetMode()));
    EXPECT_DOUBLE_EQ(par.GetScale(), 2.0);

    // Selecting with no shapefile open selects nothing.
    tools->SelectTool(kMapToolHandler, kToolSelect);
    tool->OnLButtonDown(CMapToolEvent(&graph, 10, 10, 0, tools->GetMode()));
    EXPECT_FALSE(graph.HasSelection());
    view.DestroyWindow();
}

TEST_F(GraphEngineTest, BackgroundFileKindsAndTexts)
{
    struct Type {
        const wchar_t* path;
        int kind;
    };
    for (const Type t : {Type{L"\\a\\b.dxf", 8}, Type{L"a.dxf", 0}, Type{L"\\m\\roads.Shp", 9},
                         Type{L"\\m\\roads.shp.bak", 0}, Type{L"\\m\\x.DXF ", 8}})
        EXPECT_EQ(GetBackgroundFileType(t.path), t.kind) << WideToUtf8(t.path);

    struct Size {
        size_t bytes;
        const wchar_t* text;
    };
    for (const Size s : {Size{999, L"999B"}, Size{1000, L"1000B"}, Size{1001, L"1.00K"}, Size{2500000, L"2.50M"}}) {
        WriteHost(L"\\Maps\\plan.dxf", std::string(s.bytes, 'x'));
        BackgroundFileItem item;
        item.path = L"\\Maps\\plan.dxf";
        ASSERT_TRUE(FillBackgroundFileInfo(item));
        EXPECT_EQ(item.size, s.text);
        EXPECT_EQ(item.name, L"plan");
        EXPECT_EQ(item.kind, 8);
        EXPECT_EQ(item.date.size(), 19u);
    }
    BackgroundFileItem noExtension;
    noExtension.path = L"\\Maps\\abc";
    noExtension.name = L"kept";
    EXPECT_FALSE(FillBackgroundFileInfo(noExtension));
    EXPECT_EQ(noExtension.name, L"kept");
}

// A damaged background set of 24,000 copies of one line once kept the map loading for
// good: a file listed many times is read and drawn once.
TEST_F(GraphEngineTest, AFileListedManyTimesIsLoadedOnce)
{
    WriteHost(L"\\Maps\\a.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n");
    WriteHost(L"\\Maps\\b.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n3\n20\n4\n0\nENDSEC\n0\nEOF\n");
    BackgroundFileList list;
    for (int i = 0; i < 24000; ++i) list.items.push_back(BackgroundFileItem{1, L"\\Maps\\a.dxf", 8, L"a", L"", L""});
    list.items.push_back(BackgroundFileItem{1, L"\\MAPS\\A.DXF  ", 8, L"a", L"", L""});
    list.items.push_back(BackgroundFileItem{0, L"\\Maps\\b.dxf", 8, L"b", L"", L""});
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\b.dxf", 8, L"b", L"", L""});
    graph.SetDxfFileList(&list);
    EXPECT_EQ(graph.DxfBackgrounds().GetCount(), 2u);
}

// Adding a background loads the list again: each drawing's damage is said once, a
// drawing whose file is unchanged is not read again, and a changed file is.
TEST_F(GraphEngineTest, EachDrawingsDamageIsSaidOnceWhateverIsAddedAfterIt)
{
    const std::string damaged = "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nLINE\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    WriteHost(L"\\Maps\\a.dxf", damaged);
    WriteHost(L"\\Maps\\bin.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
    WriteHost(L"\\Maps\\b.dxf", "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n1\nx\n0\nPOINT\n10\n3\n20\n4\n0\nENDSEC\n0\nEOF\n");
    auto about = [](const std::vector<std::wstring>& said) {
        std::vector<std::wstring> files;
        for (const std::wstring& text : said)
            for (const wchar_t* name : {L"a.dxf", L"bin.dxf", L"b.dxf"})
                if (text.find(std::wstring(L"\\") + name) != std::wstring::npos) files.push_back(name);
        return files;
    };
    BackgroundFileList list;
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\a.dxf", 8, L"a", L"", L""});
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\bin.dxf", 8, L"bin", L"", L""});
    graph.SetDxfFileList(&list);
    EXPECT_EQ(about(graph.TakeBackgroundProblems()), (std::vector<std::wstring>{L"a.dxf", L"bin.dxf"}));
    ASSERT_EQ(graph.DxfBackgrounds().GetCount(), 1u);
    const CDxfDrawing* first = &graph.DxfBackgrounds().GetAt(0);

    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\b.dxf", 8, L"b", L"", L""});
    graph.SetDxfFileList(&list);
    EXPECT_EQ(about(graph.TakeBackgroundProblems()), (std::vector<std::wstring>{L"b.dxf"}));
    ASSERT_EQ(graph.DxfBackgrounds().GetCount(), 2u);
    EXPECT_EQ(&graph.DxfBackgrounds().GetAt(0), first);

    WriteHost(L"\\Maps\\a.dxf", damaged + "0\n");
    graph.SetDxfFileList(&list);
    EXPECT_EQ(about(graph.TakeBackgroundProblems()), (std::vector<std::wstring>{L"a.dxf"}));
    EXPECT_EQ(graph.DxfBackgrounds().GetCount(), 2u);
    list.items.erase(list.items.begin());
    graph.SetDxfFileList(&list);
    EXPECT_TRUE(graph.TakeBackgroundProblems().empty());
    EXPECT_EQ(graph.DxfBackgrounds().GetCount(), 1u);
}

TEST_F(GraphEngineTest, TheBackBufferHoldsBackgroundsArrowAndScaleBarInEitherLanguage)
{
    WriteHost(L"\\Maps\\site.dxf",
              "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n62\n1\n10\n250\n20\n260\n40\n80\n"
              "0\nLINE\n62\n5\n10\n100\n20\n100\n11\n400\n21\n400\n0\nENDSEC\n0\nEOF\n");
    BackgroundFileList list;
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\site.dxf", 8, L"site", L"", L""});
    par.SetClientRect(0, 0, 480, 538);
    graph.SetDxfFileList(&list);
    double n0, e0, n1, e1;
    ASSERT_EQ(graph.GetBackgroundExtent(n0, e0, n1, e1), 1);
    ASSERT_EQ(graph.ZoomToRect(n0, e0, n1, e1), 1);
    for (const auto& [lang, golden] : {std::pair{LANG_ID_CHINESE, "graph_render_zh"}, std::pair{LANG_ID_ENGLISH, "graph_render_en"}}) {
        ASSERT_EQ(UseResourceLanguageForTest(lang, PELAGOR_ENGLISH_LIBRARY), "");
        graph.Render();
        ASSERT_NE(graph.GetBackBuffer(), (HBITMAP)0);
        ExpectMatchesGoldenIn(*BitmapSurface(graph.GetBackBuffer()), "mapview", golden);
    }
    EXPECT_TRUE(graph.RenderedViewIsCurrent());
    par.SetScale(par.GetScale() * 2);  // another engine sharing the settings zoomed
    EXPECT_FALSE(graph.RenderedViewIsCurrent());
    ASSERT_EQ(UseResourceLanguageForTest(LANG_ID_CHINESE, PELAGOR_ENGLISH_LIBRARY), "");
}

}  // namespace

namespace {

TEST_F(GraphEngineTest, TheReadFileWindowShowsThePercentageAndHoldsItsParent)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    {
        CGraphDXFProgressDlg progress;
        ASSERT_TRUE(progress.Create(&owner));
        EXPECT_FALSE(owner.IsWindowEnabled());
        progress.SetRange(0, 100);
        progress.SetText(L"\\Maps\\site.dxf");
        struct Step {
            int pos;
            const wchar_t* text;
        };
        for (const Step s : {Step{0, L"0%"}, Step{45, L"45%"}, Step{100, L"100%"}, Step{150, L"50%"}}) {
            ::SendMessageW(progress.GetSafeHwnd(), UM_LOADPROGRESS, static_cast<WPARAM>(s.pos), 0);
            EXPECT_EQ(progress.GetDlgItem(CGraphDXFProgressDlg::kPercent)->GetWindowText(), s.text);
        }
        EXPECT_EQ(progress.GetDlgItem(CGraphDXFProgressDlg::kFile)->GetWindowText(), L"\\Maps\\site.dxf");
        // "Hide" hides the window; the owner stays held until the window goes.
        ::SendMessageW(progress.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(progress.IsWindowVisible());
        EXPECT_FALSE(progress.CancelRequested());
        EXPECT_FALSE(owner.IsWindowEnabled());
        progress.DestroyWindow();
        EXPECT_TRUE(owner.IsWindowEnabled());
    }
    owner.DestroyWindow();
}

// The map's backgrounds start loading (their first timer) while the surveyor works in
// a dialog over the map, between the stylus going down on a button and coming up. The
// Read File window then shows over the dialog but takes neither the tap nor the keys.
TEST_F(GraphEngineTest, BackgroundsLoadingUnderADialogLeaveItsTapAndItsKeys)
{
    WriteHost(L"\\Maps\\site.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n7\n20\n8\n0\nENDSEC\n0\nEOF\n");
    BackgroundFileList list;
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\site.dxf", 8, L"site", L"", L""});
    struct Dialog : CWnd {
        std::vector<UINT> commands;
        BOOL OnCommand(WPARAM wParam, LPARAM) override
        {
            commands.push_back(LOWORD(wParam));
            return TRUE;
        }
    } dialog;
    ASSERT_TRUE(dialog.CreateEx(0, L"Dialog", L"", WS_POPUP | WS_VISIBLE, RECT{0, 560, 480, 640}, nullptr, 0));
    CButton choose;
    ASSERT_TRUE(choose.Create(L"Choose", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, RECT{10, 10, 100, 50},
                              &dialog, 77));
    choose.SetFocus();
    InjectStylusDown(50, 590);
    PumpUntilIdle();
    ASSERT_EQ(::GetCapture(), choose.GetSafeHwnd());

    graph.SetDxfFileList(&list);  // shows the Read File window, reads, and takes it down

    double n0, e0, n1, e1;
    EXPECT_EQ(graph.GetBackgroundExtent(n0, e0, n1, e1), 1) << "the drawing was read";
    EXPECT_EQ(::GetFocus(), choose.GetSafeHwnd()) << "the keys stay in the dialog";
    InjectStylusUp(50, 590);
    PumpUntilIdle();
    EXPECT_EQ(dialog.commands, std::vector<UINT>{77}) << "the tap under way still lands";
    dialog.DestroyWindow();
}

// A Read File window that holds its parent takes the keys while it shows, and gives
// them back when it goes.
TEST_F(GraphEngineTest, TheReadFileWindowGivesTheKeysBackWhenItGoes)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    CButton field;
    ASSERT_TRUE(field.Create(L"Field", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, RECT{10, 10, 100, 50},
                             &owner, 78));
    field.SetFocus();
    {
        CGraphDXFProgressDlg progress;
        ASSERT_TRUE(progress.Create(&owner));
        const HWND focus = ::GetFocus();
        EXPECT_TRUE(focus == progress.GetSafeHwnd() || ::IsChild(progress.GetSafeHwnd(), focus));
        progress.DestroyWindow();
    }
    EXPECT_EQ(::GetFocus(), field.GetSafeHwnd());
    owner.DestroyWindow();
}

}  // namespace

// The shapefile layer's own transform turns with the map's view settings: every
// world point lands on the pixel the map gives it, and comes back.
// An exit asked for while the backgrounds load (a timer's, or the status line's
// Exit) is the outer loop's: the reading pump puts it back and the load stops,
// the file being read and the files after it alike.
TEST_F(GraphEngineTest, AnExitAskedForWhileBackgroundsLoadStopsTheLoadAndReachesTheOuterLoop)
{
    std::string big = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 20000; ++i)
        big += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n" + std::to_string(i) + "\n21\n5\n";
    big += "0\nENDSEC\n0\nEOF\n";
    WriteHost(L"\\Maps\\big.dxf", big);
    WriteHost(L"\\Maps\\next.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n7\n20\n8\n0\nENDSEC\n0\nEOF\n");
    BackgroundFileList list;
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\big.dxf", 8, L"big", L"", L""});
    list.items.push_back(BackgroundFileItem{1, L"\\Maps\\next.dxf", 8, L"next", L"", L""});

    // Runs in the reading window's pump, as the --run-for timer or Exit would.
    struct ExitAsker : CWnd {
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_APP + 5) PostQuitMessage(18);
            return CWnd::WindowProc(msg, wParam, lParam);
        }
    } asker;
    ASSERT_TRUE(asker.CreateEx(0, L"Asker", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
    ::PostMessageW(asker.GetSafeHwnd(), WM_APP + 5, 0, 0);
    graph.SetDxfFileList(&list);

    double n0, e0, n1, e1;
    EXPECT_EQ(graph.GetBackgroundExtent(n0, e0, n1, e1), 0) << "nothing more was read after the exit";
    EXPECT_TRUE(graph.TakeBackgroundProblems().empty()) << "a load stopped for the exit is no damage";
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 18u);
    asker.DestroyWindow();
}

TEST(ShapefileViewRotation, MatchesTheViewSettingsBothWays)
{
    GraphPar par;
    par.SetClientRect(0, 0, 480, 538);
    par.SetScale(0.5);
    par.SetStartCor(3000000, 500000, 0);
    pelagor::gis::CGisMap map;
    map.SetView(3000000, 500000, 0.5, par.GetClientRect());
    for (double angle : {0.0, 30.0, -135.0}) {
        par.SetRotateUse(angle != 0);
        par.SetRotateAngle(angle);
        par.SetRotateCor(3000130, 500120, 0);
        map.SetRotation(angle != 0, angle, 3000130, 500120);
        for (const auto& [north, east] : {std::pair{3000010.0, 500010.0}, {3000200.0, 500230.0}, {3000130.0, 500120.0}}) {
            int X = 0, Y = 0;
            par.WorldToScreen(north, east, X, Y);
            double x = north, y = east;
            map.WorldToScreen(x, y);
            EXPECT_EQ(int(x), X) << angle << " " << north;
            EXPECT_EQ(int(y), Y) << angle << " " << north;
            map.ScreenToWorld(x, y);
            EXPECT_NEAR(x, north, 0.5) << angle;
            EXPECT_NEAR(y, east, 0.5) << angle;
        }
    }
}
