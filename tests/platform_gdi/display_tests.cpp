// Display back ends: PNG screenshots (read back by ImageMagick) and the SDL2
// window showing the same pixels as the headless screen.
#include "platform/gdi/Display.h"
#include "platform/gdi/Png.h"
#include "tests/platform_gdi/GdiTestUtil.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// Something with every kind of pixel: shapes, text, noise.
void DrawScene(const std::shared_ptr<Surface>& screen)
{
    // The DC spans the whole screen from its origin, so the coordinates below are screen pixels.
    HDC h = CreateSurfaceDC(screen, POINT{0, 0}, RECT{0, 0, screen->Width(), screen->Height()});
    DC& dc = *DcFromHandle(h);
    // Red grows with x, green with y and blue with x ^ y. The largest factor is 63 and 63 * 4 =
    // 252, so no channel overflows a byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            dc.SetPixel(x, y, RGB(x * 4, y * 4, (x ^ y) * 4));
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 90));
    dc.SelectObject(brush);
    dc.Ellipse(100, 100, 300, 220);
    // The length counts wide characters: 2 + 1 + 6 + 1 + 7 = 17.
    dc.TextOut(20, 300, L"屏幕 Screen 480x640", 17);
    // The stock brush takes the place of the coloured one first, because a GDI object must not be
    // deleted while a DC still has it selected.
    dc.SelectObject(GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    DeleteDC(h);
}

// Decodes one screenshot with two independent readers. If the writer and ReadPng shared a mistake,
// a round trip alone would hide it, but ImageMagick's result would differ.
TEST(Png, ScreenshotsReadBackExactlyByImageMagickAndByUs)
{
    HeadlessDisplay display;
    ASSERT_EQ(display.Screen()->Width(), kScreenWidth);
    ASSERT_EQ(display.Screen()->Height(), kScreenHeight);
    DrawScene(display.Screen());
    const std::string path = std::string(::testing::TempDir()) + "/screen.png";
    ASSERT_TRUE(display.Screenshot(path));

    // Raw RGB output has no header, just three bytes per pixel, row by row. If convert fails or is
    // not installed, too few bytes arrive and the size check stops the test before the loop
    // indexes into them.
    const std::vector<uint8_t> rgb = RunCommand("/usr/bin/convert " + path + " -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), size_t(kScreenWidth) * kScreenHeight * 3) << "ImageMagick (/usr/bin/convert) reads the file";
    const Surface& s = *display.Screen();
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            // Pixel (2, 1) starts at byte (1 * kScreenWidth + 2) * 3.
            const uint8_t* p = rgb.data() + (size_t(y) * kScreenWidth + x) * 3;
            ASSERT_EQ(ColorFromPixel(s.At(x, y)), RGB(p[0], p[1], p[2])) << x << "," << y;
        }

    Surface back;
    ASSERT_TRUE(ReadPng(path, back));
    EXPECT_TRUE(back == s);

    // A part of the screen, as a window screenshot.
    const RECT part{90, 95, 310, 230};
    // Overwrites the full screenshot at the same path. The right and bottom edges are exclusive,
    // so the size is 310 - 90 = 220 by 230 - 95 = 135.
    ASSERT_TRUE(display.Screenshot(path, &part));
    ASSERT_TRUE(ReadPng(path, back));
    ASSERT_EQ(back.Width(), 220);
    ASSERT_EQ(back.Height(), 135);
    // Pixel (0, 0) of the part must be (90, 95) of the screen, so a wrong offset fails even when
    // the size is right.
    for (int y = 0; y < 135; ++y)
        for (int x = 0; x < 220; ++x)
            ASSERT_EQ(back.At(x, y), s.At(x + 90, y + 95));
}

// Lets ImageMagick write each kind of PNG and decode it again as the reference, so the random
// plasma content never has to be known here. The fixed seed makes the picture repeatable.
TEST(Png, ImageMagickPicturesOfOtherKindsAreRead)
{
    const std::string dir = ::testing::TempDir();
    struct Case {
        const char* options;
        const char* name;
        // Largest difference allowed in each colour channel; 0 asks for an exact match.
        int tolerance; // 16-bit samples: ImageMagick and libpng may round the last bit apart
    } cases[] = {{"-type Grayscale -depth 8", "grey.png", 0}, {"-type Palette", "palette.png", 0},
                 {"-alpha on -depth 8", "alpha.png", 0}, {"-interlace PNG -depth 8", "interlaced.png", 0},
                 {"-depth 16", "deep.png", 1}};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        // The result is not looked at here; a picture that cannot be decoded shows up in the size
        // check below, which wants 17 * 9 * 3 = 459 bytes.
        RunCommand("/usr/bin/convert -size 17x9 -seed 3 plasma:fractal " + std::string(c.options) + " " + path + " 2>&1");
        const std::vector<uint8_t> rgb = RunCommand("/usr/bin/convert " + path + " -depth 8 rgb:- 2>/dev/null");
        ASSERT_EQ(rgb.size(), 17u * 9u * 3u) << c.name;
        Surface s;
        ASSERT_TRUE(ReadPng(path, s)) << c.name;
        ASSERT_EQ(s.Width(), 17);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) {
                const uint8_t* p = rgb.data() + (size_t(y) * 17 + x) * 3;
                const COLORREF got = ColorFromPixel(s.At(x, y));
                ASSERT_NEAR(GetRValue(got), p[0], c.tolerance) << c.name << " " << x << "," << y;
                ASSERT_NEAR(GetGValue(got), p[1], c.tolerance) << c.name << " " << x << "," << y;
                ASSERT_NEAR(GetBValue(got), p[2], c.tolerance) << c.name << " " << x << "," << y;
            }
    }
}

TEST(Png, BrokenFilesAreRefusedAndUnwritablePathsReported)
{
    const std::string dir = ::testing::TempDir();
    Surface s(4, 4);
    ASSERT_TRUE(WritePng(s, dir + "/ok.png"));
    std::ifstream in(dir + "/ok.png", std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        // The inner scope closes the stream, so the half file is flushed to disk before ReadPng
        // opens it.
        std::ofstream out(dir + "/cut.png", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    // The fill value marks the surface, so a read that fails halfway but has already written
    // pixels is noticed.
    Surface kept(2, 2, false, 0x123456);
    EXPECT_FALSE(ReadPng(dir + "/cut.png", kept));
    EXPECT_EQ(kept.At(1, 1), 0x123456u) << "a failed read leaves the target alone";
    EXPECT_FALSE(ReadPng(dir + "/missing.png", kept));
    EXPECT_FALSE(WritePng(s, "/nonexistent-folder/x.png"));
    // Lies wholly outside the 4 by 4 surface, so there is nothing to write and the call must fail.
    const RECT outside{10, 10, 20, 20};
    EXPECT_FALSE(WritePng(s, dir + "/none.png", &outside));
}

// Selects SDL's dummy video driver before a test opens its display, so no display server is
// needed. The variable stays set in the process after the test.
class SdlTest : public testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

// ReadBack is compared with the unscaled screen, so at scale 2 it has to return screen pixels and
// not window pixels.
TEST_F(SdlTest, TheWindowShowsTheSamePixelsAsTheScreenAtAnyScale)
{
    for (int scale : {1, 2}) {
        std::string error;
        auto display = SdlDisplay::Open(scale, "Pelagor", &error);
        ASSERT_TRUE(display) << error;
        DrawScene(display->Screen());
        display->Present();
        Surface shown;
        ASSERT_TRUE(display->ReadBack(shown));
        EXPECT_TRUE(shown == *display->Screen()) << "scale " << scale;

        // A partial present updates only what changed.
        HDC h = CreateSurfaceDC(display->Screen(), POINT{0, 0}, RECT{0, 0, kScreenWidth, kScreenHeight});
        RECT r{400, 500, 440, 560};
        // This changes the screen surface behind the window's back; only the Present call below
        // carries the 40 by 60 block over to the window.
        DcFromHandle(h)->FillSolidRect(&r, RGB(200, 0, 0));
        DeleteDC(h);
        display->Present(&r);
        ASSERT_TRUE(display->ReadBack(shown));
        EXPECT_TRUE(shown == *display->Screen());
    }
}

// A display the environment names that does not answer is said, not swapped for a
// driver with no window: the program would run where nobody sees it.
TEST(SdlDisplayChoice, ADisplayThatDoesNotAnswerIsAFailureNotAnInvisibleWindow)
{
    const char* keep[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : keep) {
        const char* v = std::getenv(name);
        // The value is copied because later setenv calls may invalidate the pointer from getenv.
        // The optional keeps an unset variable apart from one set to an empty string.
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // With the driver choice and the Wayland name gone, DISPLAY is the one display the environment
    // still names.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":9731", 1);  // no server there
    std::string error;
    auto display = SdlDisplay::Open(1, "Pelagor", &error);
    // These are EXPECT checks, not ASSERT, so a failure still reaches the loop that restores the
    // environment for later tests.
    EXPECT_FALSE(display);
    EXPECT_FALSE(error.empty());
    display.reset();
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

// Turns each callback into a short text in order of arrival, so a test can compare the whole
// sequence in one step, including events that should not be there.
struct RecordingSink : InputSink {
    std::vector<std::string> events;
    void OnStylusDown(int x, int y) override { events.push_back("down " + std::to_string(x) + "," + std::to_string(y)); }
    void OnStylusMove(int x, int y) override { events.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void OnStylusUp(int x, int y) override { events.push_back("up " + std::to_string(x) + "," + std::to_string(y)); }
    void OnKey(UINT vk, bool down) override { events.push_back("key " + std::to_string(vk) + (down ? " down" : " up")); }
    void OnChar(wchar_t c) override { events.push_back("char " + std::to_string(int(c))); }
    void OnQuit() override { events.push_back("quit"); }
};

TEST_F(SdlTest, MouseIsTheStylusInScreenPixelsAndKeysArriveAsVirtualKeys)
{
    // Opened before any event is pushed, since SDL's queue works only once its event subsystem
    // runs. At scale 2 window positions are halved: 200,300 arrives as 100,150.
    auto display = SdlDisplay::Open(2, "Pelagor");
    ASSERT_TRUE(display);
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    // SDL_Event is a union, so only the member that belongs to the type is filled in.
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    };
    mouse(SDL_MOUSEMOTION, 10, 10); // no stylus yet: ignored
    mouse(SDL_MOUSEBUTTONDOWN, 200, 300);
    mouse(SDL_MOUSEMOTION, 220, 340);
    mouse(SDL_MOUSEBUTTONUP, 240, 360);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    push(key);
    key.type = SDL_KEYUP;
    push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // UTF-8 for "a" and U+4E2D, which is 20013 in decimal. One text event must therefore give two
    // OnChar calls.
    std::strcpy(text.text.text, "a\xe4\xb8\xad");
    push(text);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    RecordingSink sink;
    display->PumpInput(sink);
    const std::vector<std::string> expected = {"down 100,150", "move 110,170", "up 120,180", "key 13 down",
                                               "key 13 up",    "char 97",      "char 20013", "quit"};
    EXPECT_EQ(sink.events, expected);
}

// SDL codes keys without a character as the scancode with bit 0x40000000 set, so 0x4000003A is
// scancode 0x3A. A result of 0 means the key has no virtual key.
TEST(SdlKeys, KeyboardKeysMapToTheDevicesVirtualKeys)
{
    EXPECT_EQ(VirtualKeyFromSdl('a'), UINT('A'));
    EXPECT_EQ(VirtualKeyFromSdl('7'), UINT('7'));
    EXPECT_EQ(VirtualKeyFromSdl('\r'), 0x0Du);
    EXPECT_EQ(VirtualKeyFromSdl(27), 0x1Bu);
    EXPECT_EQ(VirtualKeyFromSdl(0x4000003A), 0x70u); // F1
    EXPECT_EQ(VirtualKeyFromSdl(0x40000052), 0x26u); // up arrow
    EXPECT_EQ(VirtualKeyFromSdl(0x40000039), 0u);    // caps lock: none
}

} // namespace
