// The program in its SDL window on an X server of the test's own (Xvfb on a
// display number it picks itself), driven only by X events (xdotool taps, key
// presses, typed text) and seen only through the window's pixels (read with
// Xlib) and the device's files. Where things are on the screen and how they
// look is learnt first from the same program run in-process on a device of
// its own: the same window layer draws both.
#pragma once

#include "tests/app/AppTestEnv.h"
#include "tests/app/ProgramProcess.h"

#include "platform/gdi/Surface.h"
#include "platform/ui/Menu.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Xvfb on a free display number, gone with the object.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    std::string name;  // ":N"; empty when the server did not come up

private:
    pid_t pid_ = -1;
};

// The bounds of the window tests. The program in its window is a debug or
// sanitizer build sharing a loaded machine with the rest of the suite: its
// start up to its first fix can take minutes there, each picture after an X
// event tens of seconds. A test that passes waits only as long as it takes.
inline constexpr double kStartSeconds = 300;  // the window, then the first fix
inline constexpr double kShowSeconds = 120;   // a picture after a tap or a key, a file the program writes
// The program's own end (--run-for), past the longest window test: the test
// ends it before then.
inline const std::string kRunForSeconds = "3000";

// Polls `done` every `everyMs` until it holds or `seconds` pass.
bool PollFor(double seconds, const std::function<bool()>& done, int everyMs = 50);

// The part `r` of a picture.
Surface Crop(const Surface& s, const RECT& r);
// Whether `picture` shows at (left, top) of `shot`.
bool ShowsAt(const Surface& shot, const Surface& picture, int left, int top);
// Whether every pixel of `r` in `shot` is `pixel`.
bool AllOf(const Surface& shot, const RECT& r, uint32_t pixel);
// Whether the pop-up menu `picture` shows at (left, top) of `shot`: its frame and
// the background between its texts as pictured; the texts' colours are not held,
// so an item greyed here and not there (the state of a port, a file) matches.
bool MenuShowsAt(const Surface& shot, const Surface& picture, int left, int top);
// Whether the status line shows a fix (its solution text, as that label draws it).
bool ShowsAFix(const Surface& shot);

// The program on `display` with a fresh device below `dir`, ended with the object.
class ProgramInWindow {
public:
    // `english`: the English resource library is put in place first.
    ProgramInWindow(const VirtualDisplay& display, const std::string& dir, const std::string& runForSeconds,
                    bool english = false);
    ~ProgramInWindow();
    ProgramInWindow(const ProgramInWindow&) = delete;
    ProgramInWindow& operator=(const ProgramInWindow&) = delete;
    // Waits for the program's window and opens the picture reader on it.
    ::testing::AssertionResult FindWindow(double seconds);
    // FindWindow, then waits (a generous bound) for the status line to show a fix.
    ::testing::AssertionResult FindWindowWithAFix();
    // The window's pixels at screen size; false when they cannot be read now.
    bool Capture(Surface& shot);
    // Keeps a picture as a PNG for the failure message (its path).
    std::string Keep(const Surface& shot, const std::string& name) const;
    // Waits (a generous bound) until `picture` shows at the top-left of `at`, or
    // until it shows there no more; on failure the last picture is kept as `name`.
    ::testing::AssertionResult WaitToShow(const Surface& picture, const RECT& at, const std::string& name,
                                          double seconds = kShowSeconds);
    // The window `picture` shows whole in the first picture that has its top rows
    // (read as fast as they can be), and in each of 30 pictures taken 100 ms apart.
    ::testing::AssertionResult ShowsWholeAndStaysWhole(const Surface& picture, const RECT& at,
                                                       const std::string& name);
    ::testing::AssertionResult WaitToGo(const Surface& picture, const RECT& at, const std::string& name,
                                        double seconds = kShowSeconds);
    // X events: a tap at a screen point, key presses by their X names, typed text;
    // a drag: the button pressed at `from`, the pointer moved in steps to `to`, released there.
    void Tap(POINT p);
    void Drag(POINT from, POINT to);
    void Key(const std::string& keys);
    void Type(const std::string& text);
    std::string Errors() const { return ReadAll(program_.errPath); }
    std::string dir;

private:
    void Xdotool(const std::string& arguments);
    // The program's window that shows now (its X id), or "".
    std::string ShownWindow() const;
    // "runs" or "ended", for a failure's message.
    const char* RunsOrEnded() const;
    std::string display_;
    std::string window_;
    Child program_;
    struct Reader;
    std::unique_ptr<Reader> reader_;
};

// The in-process side: the same program started here headless, to learn where
// its controls and menus stand and how its windows look.
class RealWindowTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;
    UiTestDriver& D() { return *driver_; }
    // The screen rectangle of a control of the main frame or of `root`.
    RECT RectOf(int id, CWnd* root = nullptr);
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The menu a tap on `button` opens: its items, where it stands, how it looks
    // (shown for real, then closed by a tap outside).
    struct ShownMenu {
        PopupMenuRecord record;
        RECT rect{};
        Surface picture;
        // Where a person taps item `id`.
        POINT Item(UINT id) const;
    };
    ShownMenu ShowMenu(CWnd* button);
    // The same for a button that may open no menu (nullopt then).
    std::optional<ShownMenu> ShowMenuIfAny(CWnd* button);
    std::unique_ptr<UiTestDriver> driver_;
};
