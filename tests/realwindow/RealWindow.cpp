/*
 * Starts a private X server and the program as child processes, drives the program with xdotool
 * and judges it by comparing captured pixels with expected ones. A VirtualDisplay has to come up
 * first and outlive the ProgramInWindow that uses it. FindWindow then fills in the window id and
 * the pixel reader, which captures, taps and keys depend on. The waiting methods repeat a capture
 * and a comparison until a time limit, and put the last picture's path in the failure message.
 * RealWindowTest supplies the expected side: it opens a menu in-process and records its items,
 * place and pixels.
 */
#include "RealWindow.h"

#include "platform/core/MessageQueue.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Png.h"
#include "receiver/SolutionRecord.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"
#include "shell/app/MainFrame.h"
#include "shell/app/TopView.h"

#include "XPixels.h"
#include "tests/Waiting.h"

#include <algorithm>
#include <filesystem>

#include <sys/prctl.h>
#include <csignal>

namespace {
constexpr int kMenuItemHeight = 26, kMenuSeparatorHeight = 8;
}  // namespace

// The name stays empty on each early return, so callers test it to learn whether the server came
// up. The wait has two stages of up to 60 seconds: the display number from the pipe, then a first
// answer to a client.
VirtualDisplay::VirtualDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with the test, even one killed at its time limit, and holds
        // none of the test's files (a lock the test's runner holds, for one).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // The write end of the pipe must survive the closing loop under a number of 4 or more. If
        // it is 3 it is copied to 4, and the loop then closes 3 along with the rest.
        const int keep = fds[1] > 3 ? fds[1] : dup2(fds[1], 4);
        for (int f = 3; f < 1024; ++f)
            if (f != keep)
                close(f);
        const std::string fd = std::to_string(keep);
        // -displayfd: the server picks a free display number and says which.
        // -noreset: a server whose last client leaves resets, and a client that
        // connects meanwhile (the program, while xdotool looks for its window) is
        // refused.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x700x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the exit handlers and buffered output that
        // this child copied from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies makes read return 0 and
    // ends the loop at once, not at the time limit.
    close(fds[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        // Waiting in slices of 100 ms lets the loop look at its time limit again. The number may
        // arrive in pieces, so the bytes are gathered until a newline marks it complete.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) != 1)
            continue;
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return;
    // The server says its number once it listens; a program started now is served.
    // On a busy machine the first client can still find it not answering: the name
    // is given out only once a client has been answered.
    const std::string candidate = ":" + number.substr(0, number.find('\n'));
    // xdotool answers with width and height, such as "640 700", so a space in the output means a
    // client was served. Error text is discarded and cannot be taken for an answer.
    if (PollFor(60, [&] { return RunCommand("DISPLAY=" + candidate + " xdotool getdisplaygeometry 2>/dev/null").find(' ') != std::string::npos; }, 100))
        name = candidate;
}

VirtualDisplay::~VirtualDisplay()
{
    // The pid is -1 when no server was forked, and kill with -1 would signal every process the
    // user may signal. Waiting afterwards reaps the child, so the server has ended when the object
    // is gone.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool PollFor(double seconds, const std::function<bool()>& done, int everyMs)
{
    // Fractions of a second count down to whole milliseconds: 1.5 becomes 1500.
    return WaitUntil(done, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)),
                     std::chrono::milliseconds(everyMs));
}

// The right and bottom of r are exclusive: {10, 20, 40, 50} gives a picture of 30 by 30. The
// rectangle is not clipped here, so it must lie within s.
Surface Crop(const Surface& s, const RECT& r)
{
    Surface out(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x)
            out.Row(y)[x] = s.At(r.left + x, r.top + y);
    return out;
}

bool ShowsAt(const Surface& shot, const Surface& picture, int left, int top)
{
    // A picture that would stick out of the shot counts as not shown: 40 pixels wide at left 610
    // ends at 650, past a shot 640 wide. This also keeps the reads below within the shot.
    if (left < 0 || top < 0 || left + picture.Width() > shot.Width() || top + picture.Height() > shot.Height())
        return false;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (shot.At(left + x, top + y) != picture.At(x, y))
                return false;
    return true;
}

// An empty rectangle gives true, as no pixel contradicts it. The rectangle must lie within the
// shot.
bool AllOf(const Surface& shot, const RECT& r, uint32_t pixel)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (shot.At(x, y) != pixel)
                return false;
    return true;
}

bool MenuShowsAt(const Surface& shot, const Surface& picture, int left, int top)
{
    const int w = picture.Width(), h = picture.Height();
    // The least size of 8 by 8 leaves room inside the two-pixel edges and puts the sample point
    // (3, 3) within the picture.
    if (w < 8 || h < 8 || left < 0 || top < 0 || left + w > shot.Width() || top + h > shot.Height())
        return false;
    // Inside the edge and above the first item's text: the menu's own background.
    const uint32_t background = picture.At(3, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For a menu 100 wide the edge is columns 0, 1, 98 and 99. Edge pixels are compared
            // whatever their colour, inner ones only where the expected picture has its
            // background, so what the shot holds under the expected text is not looked at.
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            if ((edge || picture.At(x, y) == background) && shot.At(left + x, top + y) != picture.At(x, y))
                return false;
        }
    return true;
}

namespace {
// `text` as a status-line label draws it (dark red, 22 pixels, on white), cut to the glyphs' box.
Surface LabelGlyphs(const std::wstring& text)
{
    auto canvas = std::make_shared<Surface>(200, 40);
    HDC dc = CreateSurfaceDC(canvas, POINT{0, 0}, RECT{0, 0, 200, 40});
    LOGFONTW font{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    // A negative height asks GDI for the character height without the internal leading. The other
    // font settings stay those of the system font.
    font.lfHeight = -22;
    font.lfWeight = FW_NORMAL;
    HFONT handle = CreateFontIndirect(&font);
    DC* d = DcFromHandle(dc);
    d->SelectObject(handle);
    d->SetTextColor(RGB(136, 0, 0));
    d->SetBkMode(TRANSPARENT);
    d->TextOut(4, 4, text.c_str(), static_cast<int>(text.size()));
    // The device context goes before the font, as GDI does not allow a font to be deleted while it
    // is selected into one. The canvas is held by its own pointer and can still be read.
    DeleteDC(dc);
    DeleteObject(handle);
    // The text starts at (4, 4), so the corner pixel serves as the background colour.
    const uint32_t white = canvas->At(0, 0);
    // The box starts inside out, so that the first glyph pixel sets all four sides. Right and
    // bottom are exclusive: ink in columns 5 to 60 gives left 5 and right 61, a width of 56. With
    // no ink, right stays 0 and an empty surface is returned.
    int left = 200, top = 40, right = 0, bottom = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas->At(x, y) != white) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return right > left ? Crop(*canvas, RECT{left, top, right, bottom}) : Surface();
}
}  // namespace

bool ShowsAFix(const Surface& shot)
{
    static const Surface glyphs = LabelGlyphs(SolutionStatusText(2));
    // An empty picture would match at the first position tried and report a fix that is not there.
    if (glyphs.Empty() || shot.Height() < 94)
        return false;
    // Tries each position that keeps the glyphs within rows 50 to 93. Glyphs 16 rows high are
    // tried with their top at 50 up to 78, as 78 + 16 = 94.
    for (int top = 50; top + glyphs.Height() <= 94; ++top)
        for (int left = 0; left + glyphs.Width() <= kScreenWidth; ++left)
            if (ShowsAt(shot, glyphs, left, top))
                return true;
    return false;
}

// Defined here so that the header needs no XPixels.h. The unique_ptr to it needs the full type
// where it is destroyed, so the destructor of ProgramInWindow has to stay below this definition.
struct ProgramInWindow::Reader {
    XPixelReader x;
};

// Starts the program but does not wait for its window. Until FindWindow succeeds, Capture returns
// false and the taps and keys have no window id to go to.
ProgramInWindow::ProgramInWindow(const VirtualDisplay& display, const std::string& directory,
                                 const std::string& runForSeconds, bool english)
    : dir(directory), display_(display.name)
{
    std::filesystem::create_directories(dir + "/device");
    if (english) {
        // Where the program looks for it: beside the program in the device's program folder.
        const std::string folder = dir + "/device/Program Files/Pelagor";
        // copy_file does not make missing folders, so the target folder has to exist first.
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(PELAGOR_ENGLISH_MUI, folder + "/Pelagor.exe.0409.mui",
                                   std::filesystem::copy_options::overwrite_existing);
        // The program takes up a language newly installed from its next start on: a first, short one.
        RunCommand(std::string("'") + PELAGOR_APP_BINARY + "' --root '" + dir + "/device' --headless --run-for 1 --position-port " +
                   std::to_string(FreeLoopbackPort()) + " > '" +
                   dir + "/first-start.err' 2>&1");
    }
    program_ = Spawn({"--root", dir + "/device", "--display", "--run-for", runForSeconds}, dir + "/program.err",
                     FreeLoopbackPort(), {"DISPLAY=" + display.name});
}

ProgramInWindow::~ProgramInWindow()
{
    // The reader's X connection is closed while the server is still up. Xlib ends the whole
    // process when it finds its connection lost, which is why the display must outlive this
    // object.
    reader_.reset();
    kill(program_.pid, SIGTERM);
    waitpid(program_.pid, nullptr, 0);
}

const char* ProgramInWindow::RunsOrEnded() const
{
    // With WNOHANG, waitpid gives 0 while the child runs, its pid when it has just ended and -1
    // once it was reaped by an earlier call. The last two both read as "ended".
    return waitpid(program_.pid, nullptr, WNOHANG) == 0 ? "runs" : "ended";
}

std::string ProgramInWindow::ShownWindow() const
{
    // Only a window that shows can be read; only a line of digits is a window: while
    // the server is busy, xdotool can write other text where the id goes.
    const std::string out =
        RunCommand("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Pelagor$' 2>/dev/null");
    // Takes the first line that passes as an id: "busy\n4194307\n" gives "4194307". A last line
    // without a newline ends at the end of the text.
    for (size_t at = 0; at < out.size();) {
        const size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        // The result goes to std::stoul, which throws on text that does not start with a number.
        // At most 11 digits also fit a 64-bit unsigned long.
        if (!line.empty() && line.size() < 12 && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
        at = end + 1;
    }
    return {};
}

::testing::AssertionResult ProgramInWindow::FindWindow(double seconds)
{
    // Set when the program reports that it has no display. The poll then ends early with true, and
    // the flag turns that into a failure after all.
    bool noDisplay = false;
    if (!PollFor(seconds, [&] {
            // A program that found no display says so at once: no window will come.
            if (Errors().find("Pelagor: no display") != std::string::npos)
                return noDisplay = true;
            window_ = ShownWindow();
            return !window_.empty();
        }, 100) || noDisplay)
        return ::testing::AssertionFailure()
               << "no Pelagor window; the program " << RunsOrEnded()
               << "; windows: "
               << RunCommand("DISPLAY=" + display_ + " xdotool search --name . getwindowname %@ 2>&1 | head -20")
               << "\n" << Errors();
    reader_ = std::make_unique<Reader>();
    if (!reader_->x.Open(display_, std::stoul(window_)))
        return ::testing::AssertionFailure() << "cannot read the pictures of " << display_;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramInWindow::FindWindowWithAFix()
{
    // The time limit applies twice, once to the window and once more to the fix, so this can take
    // up to 600 seconds before it fails.
    if (auto found = FindWindow(kStartSeconds); !found)
        return found;
    Surface shot;
    if (PollFor(kStartSeconds, [&] { return Capture(shot) && ShowsAFix(shot); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no fix in the status line; the program " << RunsOrEnded() << "; "
           << (shot.Empty() ? "no picture of window " + window_ + " could be read"
                            : "last picture " + Keep(shot, "no-fix"))
           << "\n" << Errors();
}

// The shot is replaced only on success. After a poll that timed out it therefore still holds the
// last picture read, or is empty if there was none, and the failure messages rely on this.
bool ProgramInWindow::Capture(Surface& shot)
{
    std::vector<uint32_t> pixels;
    if (!reader_)
        return false;
    if (!reader_->x.Read(kScreenWidth, kScreenHeight, pixels)) {
        // The window read from no longer shows: read from the one that does.
        const std::string shown = ShownWindow();
        // With no window showing, or still the same one, there is nothing to switch to. The
        // caller's next poll tries again.
        if (shown.empty() || shown == window_)
            return false;
        window_ = shown;
        reader_->x.SetWindow(std::stoul(window_));
        if (!reader_->x.Read(kScreenWidth, kScreenHeight, pixels))
            return false;
    }
    Surface s(kScreenWidth, kScreenHeight);
    std::copy(pixels.begin(), pixels.end(), s.Data());
    shot = std::move(s);
    return true;
}

// Needs a running test, as the file is named after it: outside one, current_test_info() is null.
std::string ProgramInWindow::Keep(const Surface& shot, const std::string& name) const
{
    // Beside the test program, not in the test's device root (removed at the end).
    const std::string folder = std::filesystem::current_path().string() + "/real_window_pictures";
    std::filesystem::create_directories(folder);
    std::string file = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name;
    // Names of parameterized tests hold a slash, as in "Name/Chinese", which would otherwise be
    // read as a folder.
    std::replace(file.begin(), file.end(), '/', '_');
    const std::string path = folder + "/" + file + ".png";
    WritePng(shot, path);
    return path;
}

::testing::AssertionResult ProgramInWindow::WaitToShow(const Surface& picture, const RECT& at,
                                                      const std::string& name, double seconds)
{
    Surface shot;
    // Only the top-left corner of the rectangle counts; the size compared is that of the picture.
    if (PollFor(seconds, [&] { return Capture(shot) && ShowsAt(shot, picture, at.left, at.top); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " did not show; last picture " << Keep(shot, name)
                                         << ", the picture looked for " << Keep(picture, name + "-expected") << "\n"
                                         << Errors();
}

::testing::AssertionResult ProgramInWindow::WaitToGo(const Surface& picture, const RECT& at, const std::string& name,
                                                    double seconds)
{
    Surface shot;
    // A capture that fails does not count as gone: a picture must be read, and must differ in at
    // least one pixel.
    if (PollFor(seconds, [&] { return Capture(shot) && !ShowsAt(shot, picture, at.left, at.top); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": still there; last picture " << Keep(shot, name) << "\n"
                                         << Errors();
}

::testing::AssertionResult ProgramInWindow::ShowsWholeAndStaysWhole(const Surface& picture, const RECT& at,
                                                                   const std::string& name)
{
    // A window's caption is drawn first: its top rows are the first sign of it.
    const Surface top = Crop(picture, RECT{0, 0, picture.Width(), 12});
    Surface shot;
    // The pause of 0 asks for captures in quick succession, to catch the window as early in its
    // painting as possible.
    if (!PollFor(kShowSeconds, [&] { return Capture(shot) && ShowsAt(shot, top, at.left, at.top); }, 0))
        return ::testing::AssertionFailure() << name << " did not show (or its top was drawn over); last picture "
                                             << Keep(shot, name) << "\n" << Errors();
    // Frame 0 checks the very shot in which the top rows were found, so a half-painted window
    // fails. Frames 1 to 30 take new shots over at least three seconds, and here a single failed
    // capture ends the check.
    for (int frame = 0; frame <= 30; ++frame) {
        if (frame > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!Capture(shot))
                return ::testing::AssertionFailure() << "the window's pictures cannot be read";
        }
        if (!ShowsAt(shot, picture, at.left, at.top))
            return ::testing::AssertionFailure()
                   << name << (frame == 0 ? " showed before it was painted whole" : " was not whole in picture ")
                   << (frame == 0 ? "" : std::to_string(frame)) << ": "
                   << Keep(shot, name + "-" + std::to_string(frame))
                   << ", as it should look " << Keep(picture, name + "-expected");
    }
    return ::testing::AssertionSuccess();
}

// The output is not looked at. Whether an event had its effect shows only in the pictures captured
// afterwards.
void ProgramInWindow::Xdotool(const std::string& arguments)
{
    RunCommand("DISPLAY=" + display_ + " xdotool " + arguments + " 2>&1");
}

void ProgramInWindow::Tap(POINT p)
{
    // The point is relative to the window's top-left corner. Move and click go in one command, so
    // the click follows the move.
    Xdotool("mousemove --window " + window_ + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

void ProgramInWindow::Drag(POINT from, POINT to)
{
    const auto at = [&](int x, int y) {
        return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) + " ";
    };
    std::string moves = at(from.x, from.y) + "mousedown 1 ";
    constexpr int kSteps = 6;
    // Multiplying before dividing makes the last step land exactly on the target: from 10 to 15
    // the steps are 10, 11, 12, 13, 14 and 15. All moves share one command with the press and the
    // release.
    for (int i = 1; i <= kSteps; ++i)
        moves += at(from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps);
    Xdotool(moves + "mouseup 1");
}

void ProgramInWindow::Key(const std::string& keys) { Xdotool("key --window " + window_ + " " + keys); }

// The text passes through a shell inside single quotes, so it must not contain one itself.
void ProgramInWindow::Type(const std::string& text) { Xdotool("type --window " + window_ + " '" + text + "'"); }

void RealWindowTest::SetUp()
{
    AppTest::SetUp();
    Start();
    driver_ = std::make_unique<UiTestDriver>();
}

void RealWindowTest::TearDown()
{
    // The driver goes before the program it was made for, the reverse of SetUp.
    driver_.reset();
    AppTest::TearDown();
}

RECT RealWindowTest::RectOf(int id, CWnd* root)
{
    RECT r{};
    D().Find(id, root)->GetWindowRect(&r);
    return r;
}

POINT RealWindowTest::ShownMenu::Item(UINT id) const
{
    // Walks down the items from below the two-pixel edge. With one item and a separator above it,
    // an item starts at 2 + 26 + 8 = 36 and is tapped at 36 + 13 = 49 below the menu's top. An
    // unknown id records a failure and gives (0, 0).
    int y = rect.top + 2;
    for (const PopupMenuItem& item : record.items) {
        if (!item.separator && item.id == id)
            return POINT{rect.left + 30, y + kMenuItemHeight / 2};
        y += item.separator ? kMenuSeparatorHeight : kMenuItemHeight;
    }
    ADD_FAILURE() << "no item " << id << " in the menu";
    return POINT{};
}

RealWindowTest::ShownMenu RealWindowTest::ShowMenu(CWnd* button)
{
    std::optional<ShownMenu> shown = ShowMenuIfAny(button);
    // This expectation does not stop the test: without a menu the caller goes on with an empty
    // ShownMenu.
    EXPECT_TRUE(shown.has_value()) << "the button opened no menu";
    return shown ? *shown : ShownMenu{};
}

std::optional<RealWindowTest::ShownMenu> RealWindowTest::ShowMenuIfAny(CWnd* button)
{
    // The menu shows for real; a window of this test looks at it from inside its loop and closes it.
    UiTestDriver live(UiTestDriver::Live);
    ShownMenu shown;
    struct Looker : CWnd {
        std::function<void()> look;
        bool OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) override
        {
            if (msg != WM_APP)
                return false;
            look();
            result = 0;
            return true;
        }
    } looker;
    // Runs while the menu is open, when the posted WM_APP is delivered. The menu is painted before
    // its pixels are copied from the screen, and the copy is made before the tap that closes it.
    looker.look = [&] {
        if (CWnd* menu = OpenPopupMenuWindow()) {
            PaintWindowNow(menu->GetSafeHwnd());
            menu->GetWindowRect(&shown.rect);
            shown.picture = Crop(*ScreenSurface(), shown.rect);
        }
        // A tap on the desktop below the frame: the window tests see to Escape themselves.
        InjectStylusDown(kScreenWidth - 10, kScreenHeight - 10);
        InjectStylusUp(kScreenWidth - 10, kScreenHeight - 10);
    };
    EXPECT_TRUE(looker.CreateEx(0, L"Looker", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
    RECT b{};
    button->GetWindowRect(&b);
    button->SetFocus();
    InjectStylusDown(b.left + 10, b.top + 10);
    InjectStylusUp(b.left + 10, b.top + 10);
    // Posted after the tap is injected, so that the look comes once the menu has opened. The
    // looker and the result are locals used by reference, so the message has to be handled before
    // this method returns.
    looker.PostMessage(WM_APP);
    PumpUntilIdle();
    EXPECT_EQ(OpenPopupMenuWindow(), nullptr);
    const auto menus = live.Menus();
    // Exactly one recorded menu together with a picture of it counts; anything else is reported as
    // no menu.
    if (menus.size() != 1 || shown.picture.Empty())
        return std::nullopt;
    shown.record = menus.back();
    return shown;
}
