// Window objects: tree, destruction order, text, geometry, hit testing, paint requests.
#include "CoreTestSupport.h"

#include "platform/core/DebugOutput.h"

#include <string>

namespace {

// Drives window objects through their handles and checks the results against recorded messages:
// tree teardown, coordinates, text, paint merging, focus and refused creation. Two further tests
// cover a custom object used with the wait functions and the capped debug line log. A test builds
// its windows as local objects, acts on them by handle, then compares what the windows or a
// message observer logged. Observers capture locals by reference, so they are removed before the
// test that set them ends.
class CoreWindowTest : public ManualClockTest {};

// Logs creation and destruction messages by window name.
class TreeWindow : public Window {
public:
    // The log is held by reference and shared by several windows, so it has to outlive them; the
    // test declares it first for that reason.
    TreeWindow(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base class handles the message, so the entries follow the order of
        // arrival.
        if (msg == WM_DESTROY)
            m_log.push_back("destroy " + m_name);
        if (msg == WM_NCDESTROY)
            m_log.push_back("ncdestroy " + m_name);
        return Window::WindowProc(msg, wParam, lParam);
    }
    // A non-zero parent adds WS_CHILD to the style; with parent 0 the window is top-level.
    HWND Make(HWND parent, RECT r, UINT id = 0, DWORD style = WS_VISIBLE)
    {
        EXPECT_TRUE(CreateWindowObject(L"Tree", L"", style | (parent ? WS_CHILD : 0), 0, r, parent, id));
        return m_hWnd;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// WM_DESTROY travels from the parent down and WM_NCDESTROY from the deepest child up, so a
// parent's handle outlasts the teardown of its children.
TEST_F(CoreWindowTest, DestroyingAParentTearsDownItsChildrenInWindowsOrder)
{
    std::vector<std::string> log;
    TreeWindow frame("frame", log), view("view", log), button("button", log);
    HWND f = frame.Make(0, RECT{0, 50, 480, 588});
    HWND v = view.Make(f, RECT{0, 0, 480, 400}, 10);
    HWND b = button.Make(v, RECT{5, 5, 55, 25}, 1001);
    EXPECT_EQ(GetDlgItem(v, 1001), b);
    EXPECT_EQ(GetDlgItem(f, 1001), 0u);  // only direct children
    EXPECT_TRUE(IsChild(f, b));
    EXPECT_EQ(GetParent(b), v);

    ASSERT_TRUE(DestroyWindow(f));
    EXPECT_EQ(log, (std::vector<std::string>{"destroy frame", "destroy view", "destroy button", "ncdestroy button",
                                             "ncdestroy view", "ncdestroy frame"}));
    for (HWND h : {f, v, b})
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(CoreWindowTest, GeometryIsRelativeToTheParentAndHitTestingFindsTheDeepestVisibleChild)
{
    ProbeWindow frame, view, button, hidden;
    HWND f = frame.Create();
    MoveWindow(f, 0, 50, 480, 538, FALSE);
    HWND v = view.Create(f, WS_VISIBLE, 1);
    MoveWindow(v, 0, 20, 480, 500, FALSE);
    HWND b = button.Create(v, WS_VISIBLE, 2);
    MoveWindow(b, 10, 10, 100, 30, FALSE);
    HWND hid = hidden.Create(v, 0, 3);
    MoveWindow(hid, 200, 10, 100, 30, FALSE);

    RECT r;
    // The offsets add up along the tree: 0+0+10 across and 50+20+10 down give (10, 80), and the
    // 100 by 30 size gives (110, 110).
    ASSERT_TRUE(GetWindowRect(b, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 80, 110, 110}));
    ASSERT_TRUE(GetClientRect(b, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 100, 30}));
    POINT p{1, 2};
    ClientToScreen(b, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 82);
    // The view's origin on the screen is (0, 70), so (11, 82) becomes (11, 12).
    ScreenToClient(v, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 12);

    struct Hit {
        POINT at;
        HWND want;
    };
    // In order: the button; the hidden window's area, which falls through to the view; the frame
    // above the view, which starts at y 70; a point above the frame; and the frame's last pixel,
    // as right 480 and bottom 588 are exclusive.
    for (Hit h : {Hit{{20, 90}, b}, Hit{{250, 90}, v}, Hit{{5, 60}, f}, Hit{{5, 10}, 0}, Hit{{479, 587}, f}}) {
        EXPECT_EQ(WindowFromPoint(h.at), h.want) << h.at.x << "," << h.at.y;
    }
    EXPECT_FALSE(IsWindowVisible(hid));
    ShowWindow(v, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b));  // hidden with its parent
    // Hiding the view takes its whole subtree out of hit testing, so the button's old spot now
    // belongs to the frame.
    EXPECT_EQ(WindowFromPoint(POINT{20, 90}), f);
}

TEST_F(CoreWindowTest, TextStateAndUserDataGoThroughTheWindowAndItsMessages)
{
    ProbeWindow w;
    HWND h = w.Create();
    std::vector<UINT> observed;
    SetMessageObserver([&](HWND target, UINT msg, WPARAM, LPARAM) {
        if (target == h)
            observed.push_back(msg);
    });
    EXPECT_TRUE(SetWindowTextW(h, L"\u5750\u6807 N 3.5"));
    EXPECT_EQ(GetWindowTextString(h), L"\u5750\u6807 N 3.5");
    wchar_t small[4];
    EXPECT_EQ(GetWindowTextW(h, small, 4), 3);  // truncated and terminated
    EXPECT_EQ(std::wstring(small), L"\u5750\u6807 ");
    EXPECT_EQ(std::count(observed.begin(), observed.end(), WM_SETTEXT), 1);
    // The result tells whether the window was disabled before. Enabling an enabled window changes
    // nothing and sends no WM_ENABLE, so only the next call accounts for the one counted below.
    EXPECT_TRUE(EnableWindow(h, TRUE) == FALSE);
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_EQ(std::count(observed.begin(), observed.end(), WM_ENABLE), 1);
    SetMessageObserver(nullptr);

    // Returns the previous value, so 0 here is the initial user data.
    EXPECT_EQ(SetWindowLongW(h, GWL_USERDATA, 0x1234), 0);
    EXPECT_EQ(GetWindowLongW(h, GWL_USERDATA), 0x1234);
    EXPECT_EQ(SetDlgCtrlID(h, 1331), 0);
    EXPECT_EQ(GetDlgCtrlID(h), 1331);
}

TEST_F(CoreWindowTest, PaintRequestsMergeIntoOneWmPaintAndHiddenWindowsAreNotPainted)
{
    ProbeWindow w;
    HWND h = w.Create();
    // Uses up the paint owed from creation, so that what is recorded later comes from the two
    // invalidations.
    PumpUntilIdle();
    w.seen.clear();
    RECT a{0, 0, 10, 10}, b{20, 20, 30, 40};
    InvalidateRect(h, &a, TRUE);
    InvalidateRect(h, &b, TRUE);
    RECT u;
    // The update area is the bounding box of both rectangles, including the gap between them.
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ((std::vector<LONG>{u.left, u.top, u.right, u.bottom}), (std::vector<LONG>{0, 0, 30, 40}));
    PumpUntilIdle();
    EXPECT_EQ(w.Messages(), std::vector<UINT>{WM_PAINT});
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));

    ShowWindow(h, SW_HIDE);
    InvalidateRect(h, nullptr, TRUE);
    // Cleared after hiding, because the hide may itself send messages that are not under test.
    w.seen.clear();
    PumpUntilIdle();
    EXPECT_TRUE(w.seen.empty());
    ShowWindow(h, SW_SHOW);  // showing asks for a paint again
    PumpUntilIdle();
    EXPECT_EQ(w.Messages(), std::vector<UINT>{WM_PAINT});
}

TEST_F(CoreWindowTest, FocusMovesWithKillAndSetFocusMessages)
{
    ProbeWindow a, b;
    HWND ha = a.Create(), hb = b.Create();
    std::vector<std::pair<HWND, UINT>> seen;
    SetMessageObserver([&](HWND target, UINT msg, WPARAM, LPARAM) {
        if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
            seen.emplace_back(target, msg);
    });
    SetFocus(ha);
    EXPECT_EQ(SetFocus(hb), ha);
    EXPECT_EQ(GetFocus(), hb);
    SetMessageObserver(nullptr);
    // The loser hears of the change before the winner. The first SetFocus produced no
    // WM_KILLFOCUS, as neither window had the focus yet.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{ha, WM_SETFOCUS}, {ha, WM_KILLFOCUS}, {hb, WM_SETFOCUS}}));
    // Destroying the focused window leaves no focus at all; it does not go back to the first
    // window.
    DestroyWindow(hb);
    EXPECT_EQ(GetFocus(), 0u);
}

// Answering WM_CREATE with -1 cancels the creation; other messages get default handling.
LRESULT RefusingProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, w, l);
}

TEST_F(CoreWindowTest, ClassWindowWhoseCreationIsRefusedIsNotCreated)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RefusingProc;
    wc.lpszClassName = L"Refusing";
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(CreateWindowW(L"Refusing", L"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(CreateWindowW(L"NoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // The class was registered as "Refusing": class names match regardless of case.
    EXPECT_TRUE(UnregisterClassW(L"REFUSING", 0));
}

// The device library builds its own waitable objects (message queues) on the
// kernel-object interface; the wait functions treat them like events.
class Counter : public KernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return count > 0; }
    // Each satisfied wait uses up one unit, as with a semaphore.
    void OnWaitSatisfied(DWORD) override { count--; }
    int count = 0;
};

TEST_F(CoreWindowTest, OwnWaitableObjectsWorkWithTheWaitFunctions)
{
    auto counter = std::make_shared<Counter>();
    HANDLE h = AddObjectHandle(counter);
    DWORD result = 0;
    std::function<DWORD()> waiter = [&] {
        result = WaitForSingleObject(h, INFINITE);
        return 0;
    };
    HANDLE t = StartThread(&waiter);
    // The waiter must already be blocked, otherwise it could find the count positive and never
    // need the wake.
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    {
        // The count changes and the wake goes out under one hold of the core lock.
        CoreLockGuard lock;
        counter->count = 2;
        counter->WakeWaiters();
    }
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(result, WAIT_OBJECT_0);
    // Of the two units the waiter took one; this wait takes the other, so the next one times out.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    CloseHandle(t);
    CloseHandle(h);
}

TEST_F(CoreWindowTest, DebugOutputKeepsTheLatestLines)
{
    DebugOutputLog::Clear();
    for (int i = 0; i < 1005; i++)
        OutputDebugStringW((L"AddToSessionIdList: invalid id = " + std::to_wstring(i) + L"\n").c_str());
    auto lines = DebugOutputLog::Lines();
    // 1005 lines against a cap of 1000 push out the oldest five, numbers 0 to 4.
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), L"AddToSessionIdList: invalid id = 5\n");
    EXPECT_EQ(lines.back(), L"AddToSessionIdList: invalid id = 1004\n");
}

} // namespace
