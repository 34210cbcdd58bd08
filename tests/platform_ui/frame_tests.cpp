// Frame, static splitter with fixed rows, views by class name, form views.
#include "TestDialog.h"
#include "UiTestEnv.h"

#include "platform/core/MessageQueue.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/Frame.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"

namespace {

// Tests a frame window whose client area is a static splitter of three rows, each filled by a view
// created from its class name. The fixture registers the view classes and empties g_events;
// creating a MainFrame then runs OnCreateClient, which looks those names up, so registration has
// to come first. The row views append their callbacks to g_events, and the tests compare that
// list, window rectangles and screen pixels with expected values.
std::vector<std::string> g_events;

struct RowView : CView {
    COLORREF color = RGB(200, 0, 0);
    void OnDraw(DC* dc) override
    {
        RECT r{};
        GetClientRect(&r);
        dc->FillSolidRect(&r, color);
    }
    void OnInitialUpdate() override { g_events.push_back("initial " + std::to_string(GetDlgCtrlID())); }
    void OnActivateView(BOOL activate, CView*, CView*) override
    {
        g_events.push_back(std::string(activate ? "activate " : "deactivate ") + std::to_string(GetDlgCtrlID()));
    }
};
struct FailingView : CView {
    // Returning -1 from OnCreate makes the creation of this window fail, which is how a test
    // breaks one row of the splitter.
    int OnCreate(CREATESTRUCTW*) override { return -1; }
};
// Leaves OnInitialUpdate to its base and writes nothing to g_events, so the first update shows
// only through the text that DoDataExchange puts in the control.
struct FormView : CFormView {
    FormView() : CFormView(IDD_INNER) {}
    std::wstring note = L"form";
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_INNER_NOTE, note); }
};

const CRuntimeClass kRowView = MakeRuntimeClass<RowView>(L"RowView");
const CRuntimeClass kFailingView = MakeRuntimeClass<FailingView>(L"FailingView");
const CRuntimeClass kFormView = MakeRuntimeClass<FormView>(L"FormView");

struct TightSplitter : CSplitterWnd {
    TightSplitter() { m_cySplitterGap = 1; }
};

struct MainFrame : CFrameWnd {
    TightSplitter splitter;
    bool failMiddle = false;
    BOOL OnCreateClient(CREATESTRUCTW*, CCreateContext* ctx) override
    {
        if (!splitter.CreateStatic(this, 3, 1))
            return FALSE;
        // The && chain stops at the first row that fails, so with failMiddle set the form view is
        // never attempted and the FALSE result fails the frame.
        return splitter.CreateView(0, 0, CRuntimeClass::FromName(L"RowView"), SIZE{0, 44}, ctx) &&
               splitter.CreateView(1, 0, CRuntimeClass::FromName(failMiddle ? L"FailingView" : L"RowView"), SIZE{0, 44}, ctx) &&
               splitter.CreateView(2, 0, CRuntimeClass::FromName(L"FormView"), SIZE{0, 200}, ctx);
    }
    void RecalcLayout(BOOL) override
    {
        RECT r{};
        GetClientRect(&r);
        // Until CreateStatic has run there is no splitter window to move.
        if (splitter.GetSafeHwnd())
            splitter.MoveWindow(r);
    }
};

class FrameTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        RegisterRuntimeClass(kRowView);
        RegisterRuntimeClass(kFailingView);
        RegisterRuntimeClass(kFormView);
        g_events.clear();
    }
};

TEST_F(FrameTest, SplitterRowsHaveFixedHeightsAOnePixelGapAndTheLastRowTakesTheRest)
{
    MainFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, L"Pelagor", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}));
    struct Row {
        int top, height;
    };
    // Tops are screen rows: the frame starts at 50, so row 1 starts at 50 + 44 + 1 = 95 and row 2
    // at 95 + 44 + 1 = 140. The last row runs to the frame's bottom, 588 - 140 = 448, whatever the
    // 200 asked for in OnCreateClient.
    const Row rows[] = {{50, 44}, {95, 44}, {140, 448}};
    for (int i = 0; i < 3; ++i) {
        CWnd* pane = frame.splitter.GetPane(i, 0);
        ASSERT_NE(pane, nullptr);
        RECT r{};
        pane->GetWindowRect(&r);
        EXPECT_EQ(r.top, rows[i].top) << "row " << i;
        EXPECT_EQ(r.bottom - r.top, rows[i].height) << "row " << i;
        EXPECT_EQ(r.right - r.left, 480);
    }
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(10, 60), PixelFromColor(RGB(200, 0, 0)));
    // Row 0 covers screen rows 50 to 93, so 94 is the single gap row.
    EXPECT_EQ(ScreenPixel(10, 94), PixelFromColor(GetSysColor(COLOR_BTNFACE)));  // the gap shows the splitter
    // The form view holds its template's controls and exchanges data on its first update.
    frame.InitialUpdateFrame();
    auto* form = dynamic_cast<FormView*>(frame.splitter.GetPane(2, 0));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetDlgItem(IDC_INNER_NOTE)->GetWindowText(), L"form");
    EXPECT_EQ(g_events, (std::vector<std::string>{"initial " + std::to_string(frame.splitter.IdFromRowCol(0, 0)),
                                                  "initial " + std::to_string(frame.splitter.IdFromRowCol(1, 0))}));
    // Active view changes tell both views.
    g_events.clear();
    auto* top = dynamic_cast<CView*>(frame.splitter.GetPane(0, 0));
    auto* middle = dynamic_cast<CView*>(frame.splitter.GetPane(1, 0));
    frame.SetActiveView(top);
    frame.SetActiveView(middle);
    // Pane ids start at 59648 and grow by 16 for each row, giving 59664 for row 1. The old view
    // hears of its loss before the new one is activated.
    EXPECT_EQ(g_events, (std::vector<std::string>{"activate 59648", "deactivate 59648", "activate 59664"}));
}

TEST_F(FrameTest, AFailingRowViewFailsTheFrame)
{
    MainFrame frame;
    // Must be set before Create, which calls OnCreateClient.
    frame.failMiddle = true;
    EXPECT_FALSE(frame.Create(nullptr, L"Pelagor", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}));
    EXPECT_EQ(frame.GetSafeHwnd(), 0u);
}

TEST_F(FrameTest, ViewsAreMadeByClassNameAndUnknownNamesGiveNothing)
{
    EXPECT_EQ(CRuntimeClass::FromName(L"NoSuchView"), nullptr);
    // CreateObject returns a raw pointer that the caller owns.
    std::unique_ptr<CWnd> made(CRuntimeClass::FromName(L"RowView")->CreateObject());
    EXPECT_NE(dynamic_cast<RowView*>(made.get()), nullptr);
    EXPECT_NE(dynamic_cast<RowView*>(CreateControlObject(L"RowView").get()), nullptr);
    EXPECT_EQ(CreateControlObject(L"NoSuchClass"), nullptr);
}

} // namespace
