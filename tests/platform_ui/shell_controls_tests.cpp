// The shared custom controls: coloured label, alarm sound, colour sample
// button, bitmap buttons, menu button and the coloured list.
#include "UiTestEnv.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/SafeWrite.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sound.h"
#include "platform/ui/TestDriver.h"
#include "shell/controls/AlarmSound.h"
#include "shell/controls/ButtonColor.h"
#include "shell/controls/ColorLabel.h"
#include "shell/controls/ColorListCtrl.h"
#include "shell/controls/Compass.h"
#include "shell/controls/ImageButton.h"
#include "shell/controls/MenuButton.h"

#include <cwchar>
#include <set>

namespace {

// Drives the shared controls as real windows and checks what can be observed from outside: screen
// pixels, commands sent, sounds played, menus opened and GDI objects left over. Host stands in as
// parent and as main frame, keeping the id of each command it gets so that a test can tell who
// received it. The base fixture makes the host; the sound fixture adds a recording player and the
// menu fixture a separate main frame. Painting waits for the message pump, so tests pump between a
// change and a look at the pixels, except where drawing at once is itself under test.
struct Host : CWnd {
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The low word is the control or menu id; the high word holds the notification code and is
        // dropped, so a click compares equal to a plain id.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// Controls are placed in the host's client coordinates, but pixels are read from the screen. The
// host starts 50 down, so a label created at y 10 stands at screen y 60, and tests convert before
// they read.
class ShellControlsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a host
        // without a window.
        ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    }
    // Colours found in a screen rectangle.
    static std::set<uint32_t> Colours(const RECT& r)
    {
        std::set<uint32_t> seen;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                seen.insert(ScreenPixel(x, y));
        return seen;
    }
    // A fixture member outlives the controls a test makes as locals, so a parent is never
    // destroyed before its children.
    Host host;
};

TEST_F(ShellControlsTest, LabelFontHeightIsACharacterHeightKeptWhenMadeBold)
{
    CColorLabel label;
    ASSERT_TRUE(label.Create(L"12", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 40}, &host, 100));
    label.SetFontHeight(20);
    // Bold comes after the height on purpose: a change of weight must carry the height over.
    label.SetBold(TRUE);
    // A negative lfHeight asks for the height of the characters; a positive one would mean the
    // whole cell.
    EXPECT_EQ(label.FontDescription().lfHeight, -20);
    EXPECT_EQ(label.FontDescription().lfWeight, FW_BOLD);
    HDC dc = CreateCompatibleDC(0);
    DcFromHandle(dc)->SelectObject(label.LabelFont());
    TEXTMETRICW tm{};
    DcFromHandle(dc)->GetTextMetrics(&tm);
    DeleteDC(dc);
    // tmHeight is the cell with its internal leading, so taking the leading off gives the
    // character height. A cell of 24 with 4 of leading would give 20.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_GE(tm.tmWeight, FW_BOLD);
}

TEST_F(ShellControlsTest, LabelDrawsItsTextColourOnItsBrushWithATransparentTextBackground)
{
    CColorLabel label;
    ASSERT_TRUE(label.Create(L"测试 Fix", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 40}, &host, 100));
    label.SetBkColor(RGB(255, 255, 255));
    label.SetTextColor(RGB(136, 0, 0));
    PumpUntilIdle();
    RECT r{};
    label.GetWindowRect(&r);
    // The sets must be equal, so a text background of another colour or smoothed letter edges
    // would fail as a third colour.
    EXPECT_EQ(Colours(r), (std::set<uint32_t>{PixelFromColor(RGB(255, 255, 255)), PixelFromColor(RGB(136, 0, 0))}));
}

TEST_F(ShellControlsTest, LabelReleasesItsBrushAndFont)
{
    // Counted with the host already there, so a difference can come only from the label.
    const GdiObjectCounts before = GetGdiObjectCounts();
    {
        // The inner scope destroys the label before the second count. It is painted once first, so
        // whatever painting creates is counted too.
        CColorLabel label;
        ASSERT_TRUE(label.Create(L"x", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 40}, &host, 100));
        label.SetBkColor(RGB(1, 2, 3));
        label.SetFontHeight(30);
        PumpUntilIdle();
    }
    const GdiObjectCounts after = GetGdiObjectCounts();
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.fonts, before.fonts);
}

// The control shows exactly the rose drawn on its own, and a new rotation waits
// for the value (which invalidates) before it shows.
TEST_F(ShellControlsTest, CompassShowsTheRoseAndRepaintsOnANewValue)
{
    CCompass compass;
    ASSERT_TRUE(compass.Create(L"", WS_CHILD | WS_VISIBLE, RECT{20, 20, 220, 180}, &host, 101));
    compass.SetRotation(45);
    compass.SetValue(45);
    PumpUntilIdle();
    RECT onScreen{};
    compass.GetWindowRect(&onScreen);
    const int w = onScreen.right - onScreen.left, h = onScreen.bottom - onScreen.top;

    // Draws a second rose off screen, with the heading as both rotation and value, and compares it
    // with the control pixel by pixel. The area is 200 by 160, so mismatches are counted and
    // reported as one failure, not as up to 32000.
    auto matchesRose = [&](int heading) {
        CompassRose reference;
        reference.SetRotation(heading);
        reference.SetValue(heading);
        HDC mem = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);  // full colour, as the screen
        // A new memory DC holds a one-pixel monochrome bitmap, so the real one must be selected
        // before the rose is painted.
        HGDIOBJ old = DcFromHandle(mem)->SelectObject(bitmap);
        reference.Paint(*DcFromHandle(mem), RECT{0, 0, w, h});
        int differing = 0;
        uint32_t firstOurs = 0, firstReference = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t ours = ScreenPixel(onScreen.left + x, onScreen.top + y);
                // GetPixel gives a COLORREF, which must be converted to the screen's pixel format
                // before the two can be compared.
                const uint32_t expected = PixelFromColor(DcFromHandle(mem)->GetPixel(x, y));
                // The counter goes up only on a mismatch, and its old value is zero only the first
                // time, so just the first differing pair is kept.
                if (ours != expected && differing++ == 0) {
                    firstOurs = ours;
                    firstReference = expected;
                }
            }
        // A bitmap cannot be deleted while a DC holds it, so the old one goes back first.
        DcFromHandle(mem)->SelectObject(old);
        DeleteObject(bitmap);
        DeleteDC(mem);
        if (differing)
            ADD_FAILURE() << differing << " of " << w * h << " pixels differ at heading " << heading << std::hex
                          << ", first " << firstOurs << " against " << firstReference;
        return differing == 0;
    };
    EXPECT_TRUE(matchesRose(45));
    compass.SetRotation(90);
    PumpUntilIdle();
    EXPECT_TRUE(matchesRose(45));  // not repainted yet
    compass.SetValue(90);
    PumpUntilIdle();
    EXPECT_TRUE(matchesRose(90));
}

// Swaps the host's sound player for one that notes the path and the wait flag and reports success,
// so the tests see what would be played.
class AlarmSoundTest : public ShellControlsTest {
protected:
    void SetUp() override
    {
        ShellControlsTest::SetUp();
        ClearPlayedSounds();
        previous_ = SetHostSoundPlayer([this](const std::string& path, bool wait) {
            hostCalls_.push_back(path);
            waited_ = wait;
            return true;
        });
    }
    void TearDown() override
    {
        // The player captures this fixture, so it must be taken out before the fixture goes away.
        SetHostSoundPlayer(previous_);
        ShellControlsTest::TearDown();
    }
    static void WriteWav(const std::wstring& path)
    {
        // The result is not checked because the folder may be there from an earlier case; if it
        // could not be made, the write below fails.
        CreateDirectoryW(DeviceParent(path));
        // A minimal PCM WAV: header and two silent samples.
        const char bytes[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x04\0\0\0\0\0\0\0";
        // The explicit length keeps the zeros inside the data, where a plain C string would end at
        // the first, and leaves out the literal's closing zero.
        ASSERT_TRUE(SafeWriteFile(path, std::string(bytes, sizeof bytes - 1)));
    }
    HostSoundPlayer previous_;
    std::vector<std::string> hostCalls_;
    // Starts true, so a check for background playing cannot pass on the initial value.
    bool waited_ = true;
};

TEST_F(AlarmSoundTest, PicksTheSettingsAlarmThenTheSystemSoundAndPlaysInTheBackground)
{
    // The two flags say which files exist before the call; a null played means that nothing may
    // sound.
    struct Case {
        bool alarm, system;
        const wchar_t* argument;
        BOOL result;
        const wchar_t* played;
    };
    // With no argument the alarm file wins over the system sound. A named file wins over the alarm
    // even when both exist, and its trailing spaces are dropped. With nothing to play, the result
    // is 0.
    const Case cases[] = {
        {false, false, L"", 0, nullptr},
        {false, true, L"", TRUE, L"\\Windows\\Infend.wav"},
        {true, true, L"", TRUE, L"\\Application Data\\Wav\\Alarm5.wav"},
        {true, true, L"\\Windows\\Infend.wav   ", TRUE, L"\\Windows\\Infend.wav"},
        {false, false, L"\\Nowhere\\x.wav", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.argument)) + (c.alarm ? " alarm" : "") + (c.system ? " system" : ""));
        // Both files are removed first, so one written for an earlier case cannot satisfy this
        // one.
        DeleteFileW(L"\\Application Data\\Wav\\Alarm5.wav");
        DeleteFileW(L"\\Windows\\Infend.wav");
        if (c.alarm)
            WriteWav(L"\\Application Data\\Wav\\Alarm5.wav");
        if (c.system)
            WriteWav(L"\\Windows\\Infend.wav");
        ClearPlayedSounds();
        hostCalls_.clear();
        ScriptedMessageBoxes boxes;  // a box would fail here: the sound never shows one
        EXPECT_EQ(CAlarmSound().Play(c.argument), c.result);
        EXPECT_TRUE(boxes.Boxes().empty());
        const auto played = PlayedSounds();
        if (!c.played) {
            EXPECT_TRUE(played.empty());
            EXPECT_TRUE(hostCalls_.empty());
            continue;
        }
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].path, c.played);
        // Masked, since other flags may be set beside SND_ASYNC.
        EXPECT_EQ(played[0].flags & SND_ASYNC, SND_ASYNC);
        ASSERT_EQ(hostCalls_.size(), 1u);
        EXPECT_FALSE(waited_);
    }
}

TEST_F(AlarmSoundTest, AFileThatIsNotAWavIsRefused)
{
    // The file exists and is named .wav, so the refusal has to come from its content.
    ASSERT_TRUE(SafeWriteFile(L"\\Application Data\\notes.wav", std::string("plain text, not a sound")));
    EXPECT_EQ(CAlarmSound().Play(L"\\Application Data\\notes.wav"), FALSE);
    EXPECT_TRUE(hostCalls_.empty());
}

TEST_F(ShellControlsTest, ColourSampleRepaintsAtOnceWithItsNotch)
{
    CButtonColor button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE, RECT{20, 20, 80, 44}, &host, 200));
    // Create was given no button type, so the control itself sets owner-draw.
    EXPECT_EQ(button.GetButtonStyle(), BS_OWNERDRAW);
    PumpUntilIdle();
    button.SetColor(RGB(255, 0, 0));  // no message pumped after this
    RECT w{};
    button.GetWindowRect(&w);
    // The sample lies 3 pixels inside the button on each side: 60 by 24 leaves 54 by 18.
    const RECT c{w.left + 3, w.top + 3, w.right - 3, w.bottom - 3};
    EXPECT_EQ(ScreenPixel(c.left + 5, c.top + 5), PixelFromColor(RGB(255, 0, 0)));
    // Outer frame: white top-left, dark shadow bottom-right.
    EXPECT_EQ(ScreenPixel(w.left, w.top + 5), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(w.right - 1, w.top + 5), PixelFromColor(GetSysColor(COLOR_3DDKSHADOW)));
    // The notch: a 5-3-1 triangle on the face colour.
    const uint32_t black = 0, face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
    // With c.right at 77 the top row of the notch covers x 73 to 77, the next starts at 74 and the
    // last is the single pixel 75. That last row is at c.bottom, just below the sample.
    for (int x = c.right - 4; x < c.right + 1; ++x)
        EXPECT_EQ(ScreenPixel(x, c.bottom - 2), black) << x;
    EXPECT_EQ(ScreenPixel(c.right - 5, c.bottom - 2), face);
    EXPECT_EQ(ScreenPixel(c.right - 3, c.bottom - 1), black);
    EXPECT_EQ(ScreenPixel(c.right - 4, c.bottom - 1), face);
    EXPECT_EQ(ScreenPixel(c.right - 2, c.bottom), black);
    EXPECT_EQ(ScreenPixel(c.right - 1, c.bottom), face);
    // The white and dark-shadow lines round the sample.
    EXPECT_EQ(ScreenPixel(c.left - 1, c.top + 2), PixelFromColor(GetSysColor(COLOR_3DDKSHADOW)));
    // Dark on the left and white on the right is the reverse of the outer frame, which makes the
    // sample look sunken.
    EXPECT_EQ(ScreenPixel(c.right, c.top + 2), 0xFFFFFFu);
}

// Colours belong to the index, not to the row's content: after row 0 goes, "BBBB" moves up and
// loses its blue, and "CCCC" takes it over. Selection states behave the other way and follow their
// rows.
TEST_F(ShellControlsTest, ColouredListKeepsColoursOnIndicesWhenRowsGo)
{
    CColorListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &host, 300));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    // Using the current count as the index appends, which gives rows 0, 1 and 2.
    for (const wchar_t* t : {L"AAAA", L"BBBB", L"CCCC"})
        list.InsertItem(list.GetItemCount(), t);
    list.SetItemColor(1, RGB(0, 0, 255));
    PumpUntilIdle();
    // GetRowRect answers in client coordinates, while Colours reads the screen.
    auto rowColours = [&](int row) {
        RECT r = list.GetRowRect(row);
        list.ClientToScreen(&r);
        return Colours(r);
    };
    const uint32_t blue = PixelFromColor(RGB(0, 0, 255));
    EXPECT_TRUE(rowColours(1).count(blue));
    EXPECT_FALSE(rowColours(0).count(blue));
    list.DeleteItem(0);
    PumpUntilIdle();
    EXPECT_TRUE(rowColours(1).count(blue));  // now "CCCC", still index 1
    EXPECT_FALSE(rowColours(0).count(blue));
    EXPECT_EQ(list.GetItemText(1, 0), L"CCCC");
}

// The parent of an owner-data list: row i reads "row i" (the first column copied
// into the list's buffer, the second a long text of its own), image i % 3.
struct OwnerHost : CWnd {
    // Ordered, so the last element is the highest row asked for.
    std::set<int> asked;
    // Handed to the list by pointer, so it must stay alive and unchanged while the list may read
    // it.
    std::wstring longText = std::wstring(300, L'x');
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        // Other notifications pass through here as well, so the code is checked before any field
        // of the display request is used.
        if (info->hdr.code != LVN_GETDISPINFO)
            return FALSE;
        asked.insert(info->item.iItem);
        // The mask says which fields are wanted; only those are filled in.
        if (info->item.mask & LVIF_TEXT) {
            // The first column writes into the list's buffer, bounded by cchTextMax; the other
            // replaces the pointer, which is how a text longer than the buffer gets through.
            if (info->item.iSubItem == 0)
                std::swprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), L"row %d",
                              info->item.iItem);
            else
                info->item.pszText = longText.data();
        }
        if (info->item.mask & LVIF_IMAGE)
            info->item.iImage = info->item.iItem % 3;
        return TRUE;
    }
};

TEST_F(ShellControlsTest, OwnerDataListAsksOnlyForTheRowsItShowsAndKeepsTheirStates)
{
    // Declared before the list, so it is still there to answer while the list is destroyed.
    OwnerHost owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    CColorListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 300, 200}, &owner, 300));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, L"Long", LVCFMT_LEFT, 100);
    list.SetColorSource([](int row, COLORREF& c) {
        c = row % 2 ? RGB(0, 0, 255) : RGB(0, 0, 0);
        return true;
    });
    // Only a count is given. A list that made all its rows would ask for index 99999 and fail the
    // limit below.
    ASSERT_TRUE(list.SetItemCount(100000));
    PumpUntilIdle();
    ASSERT_EQ(list.GetItemCount(), 100000);
    ASSERT_FALSE(owner.asked.empty());
    // With n full rows in view, indices 0 to n-1 fill the page and n may be the row cut off at the
    // bottom, hence "at most" and not "less than".
    EXPECT_LE(*owner.asked.rbegin(), list.GetCountPerPage()) << "only the rows in view are made";
    RECT r = list.GetRowRect(1);
    list.ClientToScreen(&r);
    EXPECT_TRUE(Colours(r).count(PixelFromColor(RGB(0, 0, 255)))) << "an odd row in the source's blue";

    EXPECT_EQ(list.GetItemText(99999, 0), L"row 99999");
    EXPECT_EQ(list.GetItemText(5, 1), owner.longText) << "a text of the owner's own is not cut to the buffer";
    // Valid indices end at 99999, so this is one past the end and gives an empty text.
    EXPECT_EQ(list.GetItemText(100000, 0), L"");
    EXPECT_EQ(list.GetItemImage(4), 1);
    // The content is the owner's, so the list refuses to set texts or images or to insert rows,
    // and its count stays as it was.
    EXPECT_FALSE(list.SetItemText(0, 0, L"set"));
    EXPECT_FALSE(list.SetItemImage(0, 2));
    EXPECT_EQ(list.InsertItem(0, L"new"), -1);
    EXPECT_EQ(list.GetItemCount(), 100000);

    // States belong to the list: they move up with their rows when one goes.
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 99999);
    // Row 3 was selected; with row 0 gone it is row 2.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    // Shrinking the count keeps the states of the rows that remain: 2 is below 10.
    ASSERT_TRUE(list.SetItemCount(10));
    EXPECT_EQ(list.GetItemCount(), 10);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
}

TEST_F(ShellControlsTest, DisabledBitmapButtonWithoutItsOwnImageShowsTheNormalOneChequered)
{
    CImageButton button;
    button.m_nNormalId = 143;
    button.m_nPressedId = 143;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_LEFT | BS_TOP, RECT{10, 10, 40, 40}, &host, 400));
    button.EnableWindow(FALSE);
    PumpUntilIdle();
    RECT w{};
    button.GetWindowRect(&w);
    // Left/top alignment: the image starts twice the border in.
    const int ox = w.left + 2 * kImageButtonBorderX, oy = w.top + 2 * kImageButtonBorderY;
    const uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE)), navy = 0x000080;
    EXPECT_EQ(ScreenPixel(ox + 7, oy + 1), face);  // (7 + 1) even: greyed
    EXPECT_EQ(ScreenPixel(ox + 8, oy + 1), navy);  // odd: kept
    button.EnableWindow(TRUE);
    PumpUntilIdle();
    // The same pixel is navy once enabled, so the face colour before came from the chequer and not
    // from the image.
    EXPECT_EQ(ScreenPixel(ox + 7, oy + 1), navy);
    // With its own disabled image (172, grey), that one is shown.
    button.m_nDisabledId = 172;
    // The id is set while the button is enabled; the change of state brings the repaint that shows
    // it.
    button.EnableWindow(FALSE);
    PumpUntilIdle();
    EXPECT_EQ(ScreenPixel(ox + 7, oy + 1), 0x808080u);
    // Both an even and an odd pixel are grey, so no chequer is laid over an image made for the
    // disabled state.
    EXPECT_EQ(ScreenPixel(ox + 8, oy + 1), 0x808080u);
}

TEST_F(ShellControlsTest, ImageWithTextButtonPutsTheImageRightAndTheTextLeft)
{
    CImageButtonEx button;
    button.m_nNormalId = 143;
    ASSERT_TRUE(button.Create(L"Set", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 40}, &host, 401));
    PumpUntilIdle();
    RECT w{};
    button.GetWindowRect(&w);
    const int right = w.right - 2 * kImageButtonBorderX;  // the image ends here
    // Centres the 16-pixel image in the 30-pixel button less its borders. The border cancels out:
    // (30 - 4b - 16) / 2 + 2b is 7 for any b.
    const int top = w.top + (30 - 2 * 2 * kImageButtonBorderY - 16) / 2 + 2 * kImageButtonBorderY;
    // Column 7, row 1 of image 143, the pixel found navy in the test before.
    EXPECT_EQ(ScreenPixel(right - 16 + 7, top + 1), 0x000080u);
    EXPECT_TRUE(Colours(RECT{w.left + 3, w.top + 4, w.left + 40, w.bottom - 4}).count(PixelFromColor(GetSysColor(COLOR_BTNTEXT))));
}

// The main frame is a window apart from the buttons' parent, so a command sent to the wrong one of
// the two is noticed.
class MenuButtonTest : public ShellControlsTest {
protected:
    void SetUp() override
    {
        ShellControlsTest::SetUp();
        ASSERT_TRUE(frame.CreateEx(0, L"Frame", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
        AfxSetMainWnd(&frame);
    }
    void TearDown() override
    {
        // Cleared while the frame still exists, so no pointer to a destroyed window stays behind.
        AfxSetMainWnd(nullptr);
        ShellControlsTest::TearDown();
    }
    Host frame;
};

TEST_F(MenuButtonTest, OpensBelowOrAboveItselfAndTheCommandGoesToTheMainFrame)
{
    struct Case {
        BOOL up;
        UINT flags;
        bool atTop;
    };
    for (const Case& c : {Case{FALSE, TPM_LEFTALIGN | TPM_TOPALIGN, false}, Case{TRUE, TPM_LEFTALIGN | TPM_BOTTOMALIGN, true}}) {
        CMenuButton button;
        button.m_bPopupUp = c.up;
        ASSERT_TRUE(button.SetMenu(9100));
        ASSERT_TRUE(button.Create(L"Menu", WS_CHILD | WS_VISIBLE, RECT{100, 300, 200, 344}, &host, 500));
        UiTestDriver ui;
        bool showingDuringLoop = false;
        // Set before the tap, because the menu opens and is answered during it. The callback is
        // the one place to see the button's state while its menu is up; the id it returns is the
        // command chosen.
        ui.OnNextMenu([&](const PopupMenuRecord&) -> UINT {
            showingDuringLoop = button.IsMenuShowing();
            return 40001;
        });
        frame.commands.clear();
        ui.Tap(&button);
        RECT w{};
        button.GetWindowRect(&w);
        const auto menus = ui.Menus();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].flags, c.flags);
        EXPECT_EQ(menus[0].position.x, w.left);
        // The button covers screen y 350 to 394. Downwards the menu starts at 393, over the
        // button's last row; upwards its lower edge is aligned to 350.
        EXPECT_EQ(menus[0].position.y, c.atTop ? w.top : w.bottom - 1);
        EXPECT_EQ(menus[0].owner, frame.GetSafeHwnd());
        EXPECT_TRUE(showingDuringLoop);
        EXPECT_FALSE(button.IsMenuShowing());
        EXPECT_EQ(frame.commands, (std::vector<UINT>{40001}));
        EXPECT_TRUE(host.commands.empty() || host.commands.back() != 40001);
    }
}

// A menu closed with Escape leaves nothing behind: the next tap on a menu
// button opens that button's menu at once, and a tap outside closes it.
TEST_F(MenuButtonTest, EscapeClosesTheMenuAndTheNextTapOpensTheNextOne)
{
    CMenuButton first, second;
    ASSERT_TRUE(first.SetMenu(9100));
    ASSERT_TRUE(second.SetMenu(9100));
    ASSERT_TRUE(first.Create(L"First", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 44}, &host, 500));
    ASSERT_TRUE(second.Create(L"Second", WS_CHILD | WS_VISIBLE, RECT{200, 0, 300, 44}, &host, 501));
    UiTestDriver ui(UiTestDriver::Live);  // the menus show and wait for the stylus and the keys
    host.SetFocus();
    RECT a{}, b{};
    first.GetWindowRect(&a);
    second.GetWindowRect(&b);
    auto tap = [](const RECT& r) {
        InjectStylusDown(r.left + 20, r.top + 20);
        InjectStylusUp(r.left + 20, r.top + 20);
    };
    std::vector<bool> open;
    // Notes whether a menu is open at that moment. The steps alternate an action with a look, so
    // the four entries read open, closed, open, closed.
    auto look = [&] { open.push_back(OpenPopupMenuWindow() != nullptr); };
    Stepper person({[&] { tap(a); }, look, [] {
                        InjectKey(VK_ESCAPE, 0, true);
                        InjectKey(VK_ESCAPE, 0, false);
                    },
                    look, [&] { tap(b); }, look, [] { InjectStylusDown(470, 630); }, look});
    person.Start();
    ui.Pump();
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(open, (std::vector<bool>{true, false, true, false}));
    const auto menus = ui.Menus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].position.x, a.left);
    EXPECT_EQ(menus[1].position.x, b.left);
    EXPECT_FALSE(first.IsMenuShowing());
    EXPECT_FALSE(second.IsMenuShowing());
    // Neither Escape nor a tap outside chooses anything, so no command may arrive.
    EXPECT_TRUE(frame.commands.empty());
}

TEST_F(MenuButtonTest, WithoutAMenuItIsAPushButtonThatLetsGoWhenTheStylusLeaves)
{
    CMenuButton button;
    ASSERT_TRUE(button.Create(L"Plain", WS_CHILD | WS_VISIBLE, RECT{100, 100, 200, 144}, &host, 501));
    UiTestDriver ui;
    ui.Tap(&button);
    // With no menu set, the click goes to the parent with the button's own id.
    EXPECT_EQ(host.commands, (std::vector<UINT>{501}));
    RECT w{};
    button.GetWindowRect(&w);
    InjectStylusDown(w.left + 5, w.top + 5);
    ui.Pump();
    EXPECT_TRUE(button.IsPressed());
    InjectStylusMove(w.left - 30, w.top + 5);
    ui.Pump();
    EXPECT_FALSE(button.IsPressed());
    // Leaving the button also gives up the capture, so later stylus input is no longer tied to it.
    EXPECT_EQ(::GetCapture(), 0u);
    // Lifted over the button again, which must not count as a click because the press ended when
    // the stylus left.
    InjectStylusUp(w.left + 5, w.top + 5);
    ui.Pump();
    EXPECT_EQ(host.commands.size(), 1u);  // no second click
}

} // namespace
