// The program in its SDL window on a virtual X server of the test's own: on a
// fresh device the start-up notice stands in front of everything, a key
// synthesised in the X server answers it, and the status line then shows the
// fix; then a point is stored with the handheld's keys alone. Only the X
// window's pixels and the device's files are looked at (pixels read back with
// ImageMagick's "import"); the expected pictures are drawn here by the same
// window layer.
#include "AppTestEnv.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/Png.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "receiver/SolutionRecord.h"
#include "shell/app/AppIds.h"
#include "tests/app/ProgramProcess.h"

#include <poll.h>

#include <filesystem>
#include <functional>

namespace {

// Xvfb on a display number it picks itself, gone with the object.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x700x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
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
        if (number.find('\n') != std::string::npos)
            name = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string name;  // empty when the server did not come up

private:
    pid_t pid_ = -1;
};

// Polls `done` every 100 ms until it holds or `seconds` pass.
bool PollFor(double seconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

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
    if (left < 0 || top < 0 || left + picture.Width() > shot.Width() || top + picture.Height() > shot.Height())
        return false;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (shot.At(left + x, top + y) != picture.At(x, y))
                return false;
    return true;
}

// `text` as a status-line label draws it (dark red, 22 pixels, on white),
// cut to the glyphs' box.
Surface LabelGlyphs(const std::wstring& text)
{
    auto canvas = std::make_shared<Surface>(200, 40);
    HDC dc = CreateSurfaceDC(canvas, POINT{0, 0}, RECT{0, 0, 200, 40});
    LOGFONTW font{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    font.lfHeight = -22;
    font.lfWeight = FW_NORMAL;
    HFONT handle = CreateFontIndirect(&font);
    DC* d = DcFromHandle(dc);
    d->SelectObject(handle);
    d->SetTextColor(RGB(136, 0, 0));
    d->SetBkMode(TRANSPARENT);
    d->TextOut(4, 4, text.c_str(), static_cast<int>(text.size()));
    DeleteDC(dc);
    DeleteObject(handle);
    const uint32_t white = canvas->At(0, 0);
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

// The program on display `x` with a fresh device below `dir`, ended when the object goes.
class ProgramInWindow {
public:
    ProgramInWindow(const VirtualDisplay& x, const std::string& dir, const std::string& runFor)
        : display_("DISPLAY=" + x.name + " ")
    {
        std::filesystem::create_directories(dir + "/device");
        program_ = Spawn({"--root", dir + "/device", "--display", "--run-for", runFor}, dir + "/program.err",
                         FreeLoopbackPort(), {"DISPLAY=" + x.name});
    }
    ~ProgramInWindow()
    {
        kill(program_.pid, SIGTERM);
        waitpid(program_.pid, nullptr, 0);
    }
    // The X window's id, once the program has made it.
    ::testing::AssertionResult FindWindow(double seconds)
    {
        if (PollFor(seconds, [&] {
                window = RunCommand(display_ + "xdotool search --name '^Pelagor$' 2>/dev/null");
                window = window.substr(0, window.find('\n'));
                return !window.empty();
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no Pelagor window\n" << Errors();
    }
    std::string Errors() const { return ReadAll(program_.errPath); }
    std::string window;

private:
    std::string display_;
    Child program_;
};

}  // namespace

TEST_F(AppTest, SdlWindowShowsTheStartNoticeInFrontAndAnswersATapEnterOrEscape)
{
    // The notice and the fix's text as this window layer draws them (Chinese,
    // as on a device without the English library).
    CMessageBoxDialog notice(0, LoadStringW(IDS_EXPANSION_UART), LoadStringW(IDS_TIP), MB_OK);
    ASSERT_TRUE(notice.Create(0));
    notice.ShowWindow(SW_SHOW);
    notice.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    PumpUntilIdle();
    RECT box{}, ok{};
    notice.GetWindowRect(&box);
    ASSERT_NE(notice.GetDlgItem(IDOK), nullptr);
    notice.GetDlgItem(IDOK)->GetWindowRect(&ok);
    const Surface noticePicture = Crop(*ScreenSurface(), box);
    notice.DestroyWindow();
    const Surface fixGlyphs = LabelGlyphs(SolutionStatusText(2));
    ASSERT_FALSE(fixGlyphs.Empty());

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    const std::string display = "DISPLAY=" + x.name + " ";
    const std::string tap = "mousemove --window %W " + std::to_string((ok.left + ok.right) / 2) + " " +
                            std::to_string((ok.top + ok.bottom) / 2) + " click 1";
    int run = 0;
    for (const std::string& answer : {std::string("key --window %W Return"), std::string("key --window %W Escape"), tap}) {
        SCOPED_TRACE(answer);
        // A fresh device each time: the notice comes on a device's first start only.
        const std::string dir = root_ + "/sdl" + std::to_string(++run);
        ProgramInWindow program(x, dir, "120");
        ASSERT_TRUE(program.FindWindow(30));
        const std::string& window = program.window;

        Surface shot;
        const std::string shotPath = dir + "/window.png";
        auto capture = [&] {
            int status = -1;
            RunCommand(display + "import -window " + window + " png:" + shotPath, &status);
            return status == 0 && ReadPng(shotPath, shot) && shot.Width() >= kScreenWidth &&
                   shot.Height() >= kScreenHeight;
        };
        // The notice, whole and in front, where the layer puts it.
        EXPECT_TRUE(PollFor(60, [&] { return capture() && ShowsAt(shot, noticePicture, box.left, box.top); }))
            << "the notice is not on the window's pixels; last picture " << shotPath << "\n"
            << program.Errors();

        // The answer synthesised in the X server; the status line then shows the
        // fix. An answer the window never took (the notice still stands seconds
        // later) is given again: the modal notice is all that takes keys then.
        std::string command = answer;
        command.replace(command.find("%W"), 2, window);
        int answers = 0;
        auto lastAnswer = std::chrono::steady_clock::now() - std::chrono::hours(1);
        auto fixShown = [&] {
            for (int top = 50; top + fixGlyphs.Height() <= 94; ++top)
                for (int left = 0; left + fixGlyphs.Width() <= kScreenWidth; ++left)
                    if (ShowsAt(shot, fixGlyphs, left, top))
                        return true;
            return false;
        };
        EXPECT_TRUE(PollFor(60, [&] {
            if (!capture())
                return false;
            if (ShowsAt(shot, noticePicture, box.left, box.top)) {
                if (std::chrono::steady_clock::now() - lastAnswer > std::chrono::seconds(3)) {
                    RunCommand(display + "xdotool " + command);
                    lastAnswer = std::chrono::steady_clock::now();
                    ++answers;
                }
                return false;
            }
            return fixShown();
        })) << "no fix in the status line after " << answers << " answers; last picture " << shotPath << "\n"
            << program.Errors();
        // Nothing drawn twice: above and below the main window (x 0, y 50, 480 x 538)
        // only the desktop shows. A window never captured whole has been reported above.
        if (shot.Width() < kScreenWidth || shot.Height() < kScreenHeight)
            continue;
        bool bare = true;
        for (int y = 0; y < kScreenHeight && bare; ++y)
            for (int x = 0; x < kScreenWidth && bare; ++x)
                if ((y < 50 || y >= 588) && shot.At(x, y) != shot.At(0, 0))
                    bare = false;
        EXPECT_TRUE(bare) << "something besides the desktop above or below the main window; picture " << shotPath;
    }
}

// A surveyor's first point in the real window, with the handheld's keys only:
// the store key (F5 on the host keyboard) opens the record dialog, which fills
// from the simulated receiver's fixes; Enter confirms it, the new element's
// name and the antenna height; the point is then in the project's data file.
TEST_F(AppTest, SdlWindowStoresAPointWithTheHandheldsKeys)
{
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    const std::string display = "DISPLAY=" + x.name + " ";
    const std::string dir = root_ + "/store";
    ProgramInWindow program(x, dir, "240");
    ASSERT_TRUE(program.FindWindow(60));
    const std::string& window = program.window;
    auto key = [&](const std::string& name) { RunCommand(display + "xdotool key --window " + window + " " + name); };

    // The start-up notice first (Enter answers it), then the fix in the status line.
    const Surface fixGlyphs = LabelGlyphs(SolutionStatusText(2));
    ASSERT_FALSE(fixGlyphs.Empty());
    const std::string shotPath = dir + "/window.png";
    Surface shot;
    auto fixShown = [&] {
        int status = -1;
        RunCommand(display + "import -window " + window + " png:" + shotPath, &status);
        if (status != 0 || !ReadPng(shotPath, shot) || shot.Width() < kScreenWidth || shot.Height() < 94)
            return false;
        for (int top = 50; top + fixGlyphs.Height() <= 94; ++top)
            for (int left = 0; left + fixGlyphs.Width() <= kScreenWidth; ++left)
                if (ShowsAt(shot, fixGlyphs, left, top))
                    return true;
        return false;
    };
    auto lastKey = std::chrono::steady_clock::now() - std::chrono::hours(1);
    ASSERT_TRUE(PollFor(90, [&] {
        if (fixShown())
            return true;
        if (std::chrono::steady_clock::now() - lastKey > std::chrono::seconds(3)) {
            key("Return");
            lastKey = std::chrono::steady_clock::now();
        }
        return false;
    })) << "no fix in the status line; last picture " << shotPath << "\n" << program.Errors();

    // The store key, then Enter for each dialog of the store until the point is written.
    key("F5");
    const std::string sog = dir + "/device/Application Data/PLProject/Data/PLProject.sog";
    std::string stored;
    lastKey = std::chrono::steady_clock::now();
    const bool pointStored = PollFor(120, [&] {
        std::ifstream in(sog, std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (stored.find(",[POINT],") != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() - lastKey > std::chrono::seconds(3)) {
            key("Return");
            lastKey = std::chrono::steady_clock::now();
        }
        return false;
    });
    EXPECT_TRUE(pointStored) << "no point in " << sog << ": \"" << stored << "\"; last picture " << shotPath
                             << "\n" << program.Errors();
    // One whole record line: the point, where the simulator stands near Beijing.
    if (pointStored) {
        EXPECT_EQ(stored.rfind("1,[POINT],", 0), 0u) << stored;
        EXPECT_NE(stored.find(",39.9"), std::string::npos) << stored;
        EXPECT_NE(stored.find(",116.3"), std::string::npos) << stored;
    }
}
