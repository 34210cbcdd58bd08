// Pictures that play their GIF frames on a worker thread: frames and delays as
// ImageMagick wrote them (tests/data/mapview/anim/make.sh), played on the manual clock, and a thread that always
// stops when the picture is emptied.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "mapview/raster/AnimatedPicture.h"
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/Threads.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "tests/mapview/MapTestSupport.h"
#include "tests/Waiting.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kLime = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

class AnimatedPictureTest : public MapDeviceRoot {
protected:
    void SetUp() override
    {
        MapDeviceRoot::SetUp();
        PlatformClock::UseManualClock(1'765'500'000'000);
        screen_ = CreateCompatibleDC(0);
        screenBitmap_ = CreateBitmap(16, 16, 1, 32, nullptr);
        old_ = DcFromHandle(screen_)->SelectObject(screenBitmap_);
    }
    void TearDown() override
    {
        DcFromHandle(screen_)->SelectObject(old_);
        DeleteDC(screen_);
        DeleteObject(screenBitmap_);
        PlatformClock::UseRealClock();
        MapDeviceRoot::TearDown();
    }
    // One of the ImageMagick GIFs of tests/data/mapview/anim, copied into the device folder.
    std::wstring Gif(const std::string& name)
    {
        std::filesystem::create_directories(Host(L"\\Pics"));
        std::filesystem::copy_file(std::string(PELAGOR_TEST_DATA) + "/mapview/anim/" + name,
                                   Host(L"\\Pics") + "/" + name, std::filesystem::copy_options::overwrite_existing);
        return L"\\Pics\\" + std::wstring(name.begin(), name.end());
    }
    // What the picture shows now, read through its own copy.
    COLORREF Shown(const CAnimatedPicture& picture, int x = 3, int y = 2)
    {
        DC* dc = DcFromHandle(screen_);
        const RECT all{0, 0, 16, 16};
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        dc->FillRect(&all, grey);
        DeleteObject(grey);
        if (!picture.Copy(*dc, 0, 0)) return CLR_INVALID;
        return dc->GetPixel(x, y);
    }
    std::wstring ThreeFrames() { return Gif("three.gif"); }

    HDC screen_ = 0;
    HBITMAP screenBitmap_ = 0;
    HGDIOBJ old_ = 0;
};

TEST_F(AnimatedPictureTest, PlaysEachFrameForItsDelayOnTheManualClock)
{
    CAnimatedPicture picture;
    ASSERT_TRUE(picture.Load(ThreeFrames()));
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_EQ(picture.Width(), 8);
    EXPECT_EQ(picture.Height(), 6);
    ASSERT_EQ(picture.FrameCount(), 3);
    ASSERT_EQ(picture.Frames().size(), 3u);
    const int delays[] = {20, 3, 50};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(picture.Frames()[i].delay, delays[i]) << i;
        EXPECT_EQ(picture.Frames()[i].width, 8);
        EXPECT_EQ(picture.Frames()[i].height, 6);
    }

    // Playing, the picture reports false: its frames change under any copy taken.
    EXPECT_FALSE(picture.Render(screen_, 0));
    ASSERT_TRUE(picture.IsRendered());
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    EXPECT_TRUE(picture.IsRunning());
    // Frame, how long it shows (ms): 200, then 100 for a delay below 5, then 500; then round again.
    const struct {
        COLORREF colour;
        int frame;
        DWORD hold;
    } steps[] = {{kRed, 0, 200}, {kLime, 1, 100}, {kBlue, 2, 500}, {kRed, 0, 200}, {kLime, 1, 100}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        EXPECT_EQ(picture.CurrentFrame(), step.frame);
        EXPECT_EQ(Shown(picture), step.colour);
        AdvanceClock(step.hold - 1);
        EXPECT_EQ(picture.CurrentFrame(), step.frame);
        EXPECT_EQ(Shown(picture), step.colour);
        AdvanceClock(1);
    }
    picture.Unload();
    EXPECT_FALSE(picture.IsRunning());
    EXPECT_FALSE(picture.IsRendered());
    EXPECT_EQ(picture.MemoryDC(), 0u);
    EXPECT_EQ(picture.FrameCount(), 0);
    EXPECT_EQ(picture.BackgroundColor(), RGB(255, 255, 255));
}

TEST_F(AnimatedPictureTest, StaticPicturesAndRefusals)
{
    CAnimatedPicture picture;
    EXPECT_FALSE(picture.Load(L"\\Pics\\notes.xyz"));  // a type the image library does not know
    EXPECT_FALSE(picture.Load(L"\\Pics\\missing.gif"));
    EXPECT_FALSE(picture.Render(0, 0));

    // One frame: a GIF, yet no thread plays it.
    ASSERT_TRUE(picture.Load(Gif("blue.gif")));
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_EQ(picture.FrameCount(), 1);
    ASSERT_TRUE(picture.Render(screen_, 0));
    EXPECT_FALSE(picture.IsRunning());
    EXPECT_EQ(Shown(picture), kBlue);
    EXPECT_EQ(Shown(picture, 8, 2), RGB(128, 128, 128));  // nothing copied past the picture

    // Turned a quarter: the bitmap takes the turned size.
    ASSERT_TRUE(picture.Load(Gif("red.gif")));
    ASSERT_TRUE(picture.Render(screen_, 90));
    EXPECT_EQ(Shown(picture, 5, 7), kRed);
    EXPECT_EQ(Shown(picture, 6, 7), RGB(128, 128, 128));
    EXPECT_EQ(Shown(picture, 5, 8), RGB(128, 128, 128));
}

// All frames come from one pass over the file: each is the picture the decoder gives
// for that frame asked alone, through frames that keep, restore and clear the canvas.
TEST_F(AnimatedPictureTest, FramesReadInOnePassAreTheFramesAskedOneByOne)
{
    const std::wstring path = Gif("disposals.gif");
    CAnimatedPicture picture;
    ASSERT_TRUE(picture.Load(path));
    ASSERT_EQ(picture.FrameCount(), 5);
    ASSERT_EQ(picture.Frames().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        CDibImage alone;
        alone.SetFrame(i);
        ASSERT_TRUE(alone.Load(path, DIB_TYPE_GIF));
        const CDibImage& kept = *picture.Frames()[i].image;
        ASSERT_EQ(kept.GetWidth(), alone.GetWidth());
        ASSERT_EQ(kept.GetHeight(), alone.GetHeight());
        EXPECT_EQ(picture.Frames()[i].delay, int(alone.GetFrameDelay()));
        for (uint32_t y = 0; y < alone.GetHeight(); ++y)
            for (uint32_t x = 0; x < alone.GetWidth(); ++x) {
                const auto a = kept.GetPixelColor(x, y), b = alone.GetPixelColor(x, y);
                ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << x << "," << y;
            }
    }
    // A picture asked for frame 1 while every frame is kept still shows frame 1.
    CDibImage second;
    second.SetFrame(1);
    second.SetRetreiveAllFrames(true);
    ASSERT_TRUE(second.LoadAs(path, DIB_TYPE_GIF));
    EXPECT_EQ(second.GetFrameDelay(), 10u);
    const auto red = second.GetPixelColor(1, 6 - 1 - 1);
    EXPECT_TRUE(red.rgbRed == 255 && red.rgbGreen == 0 && red.rgbBlue == 0);
}

// A picture is what its name says: a GIF named .png is refused, never tried as
// everything else.
TEST_F(AnimatedPictureTest, AFileOfAnotherKindThanItsNameIsRefused)
{
    const std::wstring gif = ThreeFrames();
    std::filesystem::copy_file(Host(L"\\Pics") + "/three.gif", Host(L"\\Pics") + "/three.png");
    CAnimatedPicture picture;
    EXPECT_FALSE(picture.Load(L"\\Pics\\three.png"));
    EXPECT_TRUE(picture.Load(gif));
}

// Frames beyond what the picture may hold are refused whole, before the file is
// read through: 3 frames of 8 x 6 need 3 x (40 + 1024 + 48) bytes.
TEST_F(AnimatedPictureTest, FramesBeyondTheDecodeLimitAreRefused)
{
    CAnimatedPicture picture;
    picture.SetDecodeLimit(2000);
    EXPECT_FALSE(picture.Load(ThreeFrames()));
    picture.SetDecodeLimit(4000);
    EXPECT_TRUE(picture.Load(ThreeFrames()));
    EXPECT_EQ(picture.Frames().size(), 3u);
}

TEST(AnimatedPictureHold, ShortDelaysPlayAtAHundredMilliseconds)
{
    const std::pair<int, DWORD> cases[] = {{0, 100}, {4, 100}, {5, 50}, {10, 100}, {65535, 655350}};
    for (const auto& [delay, hold] : cases) EXPECT_EQ(CAnimatedPicture::FrameHoldMs(delay), hold) << delay;
}

// Started and stopped a thousand times, at every point of its loop: the thread has
// always left before the picture lets go of its frames and surface.
TEST_F(AnimatedPictureTest, StartsAndStopsAThousandTimesWithoutARace)
{
    const std::wstring path = ThreeFrames();
    CAnimatedPicture picture;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(picture.Load(path)) << i;
        ASSERT_FALSE(picture.Render(screen_, 0)) << i;
        ASSERT_TRUE(picture.IsRendered()) << i;
        switch (i % 4) {
            case 0: break;  // before the thread has run at all
            case 1: std::this_thread::yield(); break;
            case 2:  // waiting out a frame
                ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
                EXPECT_NE(Shown(picture), CLR_INVALID);
                break;
            case 3:  // between frames
                ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
                AdvanceClock(200);
                break;
        }
        picture.Unload();
        ASSERT_FALSE(picture.IsRunning()) << i;
        ASSERT_EQ(picture.MemoryDC(), 0u) << i;
    }
    // Emptied while playing, by its destructor.
    auto playing = std::make_unique<CAnimatedPicture>();
    ASSERT_TRUE(playing->Load(path));
    ASSERT_FALSE(playing->Render(screen_, 0));
    ASSERT_TRUE(playing->IsRendered());
    ASSERT_TRUE(WaitUntilOtherThreadsBlocked(kWaitLimit.count()));
    playing.reset();
}

} // namespace
