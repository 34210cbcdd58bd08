// The raster background: the ".gcp" reader, the choice of pyramid level and tiles,
// and the tiles drawn by the map engine where GDAL puts the ground.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "mapview/engine/Graph.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Surface.h"
#include "tests/mapview/MapTestSupport.h"
#include "tests/platform_gdi/GdiTestUtil.h"

namespace {

class RasterTest : public MapDeviceRoot {
protected:
    bool Read(const std::string& text)
    {
        WriteHost(L"\\Maps\\img.gcp", text);
        return image.ReadGeoref(L"\\Maps\\img.gcp");
    }
    CRasterImage image;
};

TEST_F(RasterTest, GeoreferenceFileFieldsAndRefusals)
{
    EXPECT_FALSE(image.ReadGeoref(L"\\Maps\\none.gcp"));
    ASSERT_TRUE(Read("0\r\n\r\n 100.5 , 200.25\n640,480,0.5,0.25\n64,32\n3\n2,3,0.5,0.25\n"));
    EXPECT_TRUE(image.IsLoaded());
    EXPECT_TRUE(image.FirstLineZero());
    EXPECT_EQ(image.Folder(), L"\\Maps\\");
    EXPECT_DOUBLE_EQ(image.OriginX(), 100.5);
    EXPECT_DOUBLE_EQ(image.OriginY(), 200.25);
    int w, h;
    image.GetImageSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(image.LevelCount(), 3);
    ASSERT_EQ(image.Levels().size(), 1u);  // three announced, one present
    EXPECT_EQ(image.Levels()[0].columns, 3);
    double x0, x1, y0, y1;
    ASSERT_TRUE(image.GetBounds(x0, x1, y0, y1));
    EXPECT_DOUBLE_EQ(x0, 100.5 - 480 * 0.5);
    EXPECT_DOUBLE_EQ(x1, 100.5);
    EXPECT_DOUBLE_EQ(y0, 200.25);
    EXPECT_DOUBLE_EQ(y1, 200.25 + 640 * 0.25);

    // Files refused keep what was loaded; accepted ones replace it.
    struct Case {
        const char* text;
        bool accepted;
        size_t levels;
        bool bounds;
    };
    const Case cases[] = {
        {"1\n0,0\n10,10,1,1\n64,64\n1\n", false, 1, true},                     // five lines
        {"1\n0,0\n10,10,1,1\n64,64\n1\n1,1,1,1", false, 1, true},              // last line without an end
        {"1\n0,0\n10,10,1,1\n0,64\n1\n1,1,1,1\n", false, 1, true},             // tile of no width
        {"1\n0,0\n10,10,1,1\nx,-3\n1\n1,1,1,1\n", false, 1, true},             // non-numeric, negative
        {"7\nnorth,east\n10,10,2,1e-9\n64,64\n2\n1,1,1,1\n2,2,2,2\n", true, 2, true},  // one pixel size tiny
        {"7\n0,0\n10,10,0,1e-9\n64,64\n-4\n1,1,1,1\n", true, 0, false},       // both tiny; no levels
        {"7\n1e999,nan\n10,10,1,1\n64,64\n1\n1,1,1,1\n", true, 1, true},      // not finite reads as 0
        {"1\n0,0\n10,10,1,1\n64,64\n1\n11,1,1,1\n", false, 1, true},           // more tile rows than pixels
        {"1\n0,0\n10,10,1,1\n64,64\n1\n1,-1,1,1\n", false, 1, true},           // negative columns
        {"1\n0,0\n-10,10,1,1\n64,64\n0\n1,1,1,1\n", false, 1, true},           // negative width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), c.accepted);
        EXPECT_TRUE(image.IsLoaded());
        EXPECT_EQ(image.Levels().size(), c.levels);
        EXPECT_EQ(image.GetBounds(x0, x1, y0, y1), c.bounds);
        if (c.bounds) {
            EXPECT_TRUE(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1));
        }
    }
    EXPECT_FALSE(image.FirstLineZero());
    EXPECT_DOUBLE_EQ(image.OriginX(), 0);
    image.Clear();
    EXPECT_FALSE(image.GetBounds(x0, x1, y0, y1));
}

TEST_F(RasterTest, TileSelectionPicksTheLevelAndOnlyTilesInTheWindow)
{
    // 4 x 4 tiles of 10 px at 1 m, 2 x 2 at 2 m; every tile file exists but one.
    ASSERT_TRUE(Read("0\n1000,500\n40,40,1,1\n10,10\n2\n4,4,1,1\n2,2,2,2\n"));
    for (int l = 0; l < 2; ++l)
        for (int r = 0; r < 4 >> l; ++r)
            for (int c = 0; c < 4 >> l; ++c)
                if (!(l == 0 && r == 1 && c == 2)) WriteHost(L"\\Maps\\" + std::to_wstring(l) + L"\\" +
                                                                 std::to_wstring(r) + L"x" + std::to_wstring(c) + L".jpg",
                                                             "x");
    struct Case {
        double minX, maxX, minY, maxY;
        int view;  // square view, pixels
        bool any;
        int level;
        std::set<std::wstring> names;
    };
    const Case cases[] = {
        // 20 m x 20 m at the top left in 20 px: two tiles fit, level 0 needs two; the
        // column that only touches the window's edge is listed (and later drawn as nothing).
        {980, 1000, 500, 520, 20, true, 0, {L"0\\0x0.jpg", L"0\\0x1.jpg", L"0\\0x2.jpg", L"0\\1x0.jpg", L"0\\1x1.jpg"}},
        // The missing tile leaves a gap.
        {975, 985, 515, 525, 20, true, 0, {L"0\\1x1.jpg", L"0\\2x1.jpg", L"0\\2x2.jpg"}},
        // The whole image in 20 px: level 0 needs 4, level 1 needs 2.
        {960, 1000, 500, 540, 20, true, 1, {L"1\\0x0.jpg", L"1\\0x1.jpg", L"1\\1x0.jpg", L"1\\1x1.jpg"}},
        // No level fits in 5 px: the coarsest one is used; a window beyond the top-left starts at 0.
        {995, 2000, 0, 505, 5, true, 1, {L"1\\0x0.jpg"}},
        // Outside the image, near and very far: nothing.
        {0, 10, 0, 10, 20, false, 0, {}},
        {-1e300, -1e299, 1e299, 1e300, 20, false, 1, {}},
        {1e299, 1e300, -1e300, -1e299, 20, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minX << " " << c.minY << " view " << c.view);
        image.SetWorldWindow(c.minX, c.maxX, c.minY, c.maxY);
        image.SetViewRect(0, 0, c.view, c.view);
        EXPECT_EQ(image.SelectTiles(), c.any);
        std::set<std::wstring> names;
        for (const TileRecord& t : image.Tiles()) names.insert(t.path.substr(image.Folder().size()));
        EXPECT_EQ(names, c.names);
        if (c.any) {
            EXPECT_EQ(image.SelectedLevel(), c.level);
        }
    }
}

// A 93-byte file whose level claims 2^31 - 1 tiles each way: a redraw looks only at the
// tiles the window can show, and gives up on a window that would need more than the
// screen can hold.
TEST_F(RasterTest, AHugeLevelIsWalkedOnlyWhereTheWindowIs)
{
    const std::string text = "0\r\n1000,0\r\n2147483647,2147483647,1,1\r\n1,1\r\n1\r\n2147483647,2147483647,1,1\r\n";
    ASSERT_TRUE(Read(text));
    ASSERT_EQ(image.Levels().size(), 1u);
    WriteHost(L"\\Maps\\0\\1x2.jpg", "x");
    WriteHost(L"\\Maps\\0\\2147483646x2147483646.jpg", "x");
    // A few metres at the top left: the tiles there, and only they, are looked up.
    image.SetViewRect(0, 0, 480, 538);
    image.SetWorldWindow(995, 1000, 0, 5);
    ASSERT_TRUE(image.SelectTiles());
    ASSERT_EQ(image.Tiles().size(), 1u);
    EXPECT_EQ(image.Tiles()[0].path, L"\\Maps\\0\\1x2.jpg");
    // The far corner of the image.
    image.SetWorldWindow(1000 - 2147483647.0, 1000 - 2147483640.0, 2147483640, 2147483647);
    ASSERT_TRUE(image.SelectTiles());
    EXPECT_EQ(image.Tiles()[0].path, L"\\Maps\\0\\2147483646x2147483646.jpg");
    // The whole image, or the whole plane, on one screen: tiles far below a pixel.
    for (double span : {2147483647.0, 1e300}) {
        image.SetWorldWindow(1000 - span, 1000, 0, span);
        EXPECT_FALSE(image.SelectTiles());
        EXPECT_TRUE(image.Tiles().empty());
    }
}

// A georeferenced image made by GDAL, its pyramid cut by ImageMagick, and the
// ".gcp" written from GDAL's geotransform.
class RasterPyramidTest : public MapDeviceRoot {
protected:
    static constexpr double kEast0 = 500000, kNorth0 = 4000000, kPixel = 0.5;
    static constexpr int kWidth = 512, kHeight = 384, kTile = 64;
    // The ground point: the centre of pixel (200, 140) at full resolution.
    static constexpr double kGroundEast = kEast0 + 100.25, kGroundNorth = kNorth0 - 70.25;

    void SetUp() override
    {
        MapDeviceRoot::SetUp();
        dir_ = Host(L"\\Maps");
        std::filesystem::create_directories(dir_);
        int rc = 0;
        const std::string geo = dir_ + "/blank.tif";
        RunPeer("/usr/bin/convert -size " + Size() + " xc:'#3060a0' " + dir_ + "/blank.png && gdal_translate -q -a_ullr " +
                    Num(kEast0) + " " + Num(kNorth0) + " " + Num(kEast0 + kWidth * kPixel) + " " +
                    Num(kNorth0 - kHeight * kPixel) + " " + dir_ + "/blank.png " + geo,
                &rc);
        ASSERT_EQ(rc, 0);
        const std::string where = RunPeer("gdallocationinfo -geoloc " + geo + " " + Num(kGroundEast) + " " + Num(kGroundNorth));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(where, m, std::regex("\\((\\d+)P,(\\d+)L\\)"))) << where;
        pixel_ = std::stoi(m[1]);
        line_ = std::stoi(m[2]);
        const std::string info = RunPeer("gdalinfo " + geo);
        ASSERT_TRUE(std::regex_search(info, m, std::regex("Origin = \\(([-0-9.]+),([-0-9.]+)\\)"))) << info;
        const double originEast = std::stod(m[1]), originNorth = std::stod(m[2]);
        ASSERT_TRUE(std::regex_search(info, m, std::regex("Pixel Size = \\(([-0-9.]+),([-0-9.]+)\\)"))) << info;
        const double sizeEast = std::stod(m[1]), sizeNorth = -std::stod(m[2]);

        // A red square centred on GDAL's pixel; level 1 is GDAL's half-size copy.
        const std::string marked = dir_ + "/marked.tif";
        RunPeer("/usr/bin/convert " + dir_ + "/blank.png -fill red -draw 'rectangle " + std::to_string(pixel_ - 3) + "," +
                    std::to_string(line_ - 3) + " " + std::to_string(pixel_ + 3) + "," + std::to_string(line_ + 3) +
                    "' " + dir_ + "/marked.png && gdal_translate -q -a_ullr " + Num(kEast0) + " " + Num(kNorth0) + " " +
                    Num(kEast0 + kWidth * kPixel) + " " + Num(kNorth0 - kHeight * kPixel) + " " + dir_ +
                    "/marked.png " + marked + " && gdal_translate -q -of PNG -r average -outsize 50% 50% " + marked + " " +
                    dir_ + "/half.png",
                &rc);
        ASSERT_EQ(rc, 0);
        Cut(dir_ + "/marked.png", 0);
        Cut(dir_ + "/half.png", 1);
        char gcp[512];
        std::snprintf(gcp, sizeof gcp, "0\n%.6f,%.6f\n%d,%d,%.9f,%.9f\n%d,%d\n2\n%d,%d,%.9f,%.9f\n%d,%d,%.9f,%.9f\n",
                      originNorth, originEast, kWidth, kHeight, sizeNorth, sizeEast, kTile, kTile, kHeight / kTile,
                      kWidth / kTile, sizeNorth, sizeEast, kHeight / 2 / kTile, kWidth / 2 / kTile, sizeNorth * 2,
                      sizeEast * 2);
        WriteHost(L"\\Maps\\img.gcp", gcp);

        par.SetFilePath(L"\\Maps\\GraphPar");
        par.SetClientRect(0, 0, 256, 256);
        par.SetBackColor(RGB(255, 255, 255));
        graph.SetGraphPar(&par);
        images.items.push_back(BackgroundFileItem{});
        images.items.back().path = L"\\Maps\\img.gcp";
        images.items.back().enabled = 1;
        graph.SetImageFileList(&images);
    }
    void Cut(const std::string& png, int level)
    {
        const std::string out = dir_ + "/" + std::to_string(level);
        std::filesystem::create_directories(out);
        int rc = 0;
        RunPeer("/usr/bin/convert " + png + " -crop " + std::to_string(kTile) + "x" + std::to_string(kTile) +
                    " -set filename:t '%[fx:page.y/" + std::to_string(kTile) + "]x%[fx:page.x/" +
                    std::to_string(kTile) + "]' +repage -quality 95 '" + out + "/%[filename:t].jpg'",
                &rc);
        ASSERT_EQ(rc, 0);
        ASSERT_TRUE(std::filesystem::exists(out + "/0x0.jpg"));
    }
    static std::string Size() { return std::to_string(kWidth) + "x" + std::to_string(kHeight); }
    static std::string Num(double v)
    {
        char b[64];
        std::snprintf(b, sizeof b, "%.4f", v);
        return b;
    }
    // Puts the ground point at the centre of the view at the given scale.
    void CentreOnGround(double scale, double shiftEast = 0)
    {
        par.SetScale(scale);
        par.SetStartCor(kGroundNorth - 128 * scale, kGroundEast - 128 * scale + shiftEast, 0);
        graph.Render();
    }
    COLORREF At(int x, int y) { return ColorFromPixel(BitmapSurface(graph.GetBackBuffer())->At(x, y)); }
    // The colour of the map at the centre of level 0's tile (row r, column c) when
    // the ground point is centred at full resolution: that tile covers screen x
    // from 128 + (64c - 200.5), y from 128 + (64r - 140.5).
    COLORREF AtTile(int r, int c) { return At(128 + 64 * c - 200 + 32, 128 + 64 * r - 140 + 32); }
    // Within the rounding of a JPEG of one colour.
    static bool Looks(COLORREF c, int red, int green, int blue)
    {
        return std::abs(GetRValue(c) - red) < 16 && std::abs(GetGValue(c) - green) < 16 && std::abs(GetBValue(c) - blue) < 16;
    }
    static bool IsBlue(COLORREF c) { return Looks(c, 0x30, 0x60, 0xa0); }
    // The centre of the red pixels of the rendered map.
    bool RedCentre(double& x, double& y)
    {
        auto s = BitmapSurface(graph.GetBackBuffer());
        double sx = 0, sy = 0;
        int n = 0;
        for (int j = 0; j < s->Height(); ++j)
            for (int i = 0; i < s->Width(); ++i) {
                const COLORREF c = ColorFromPixel(s->At(i, j));
                if (GetRValue(c) > 170 && GetGValue(c) < 110 && GetBValue(c) < 110) sx += i, sy += j, ++n;
            }
        if (n == 0) return false;
        x = sx / n, y = sy / n;
        return true;
    }
    // The red square is centred, within a pixel, where the view puts the ground point.
    void ExpectRedOnGround()
    {
        POINT expected;
        par.WorldToScreenPt(GraphPoint{kGroundNorth, kGroundEast, 0}, expected);
        double x, y;
        ASSERT_TRUE(RedCentre(x, y));
        EXPECT_NEAR(x, expected.x, 1.0);
        EXPECT_NEAR(y, expected.y, 1.0);
    }
    std::set<std::wstring> Selected() const
    {
        std::set<std::wstring> s;
        for (const TileRecord& t : graph.RasterBackground().Image().Tiles()) s.insert(t.path);
        return s;
    }

    std::string dir_;
    int pixel_ = 0, line_ = 0;
    GraphPar par;
    CGraph graph;
    BackgroundFileList images;
};

TEST_F(RasterPyramidTest, GroundPointLandsOnGdalsPixelAtTwoLevelsAndTurned)
{
    EXPECT_EQ(pixel_, 200);
    EXPECT_EQ(line_, 140);
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        CentreOnGround(kPixel * (1 << level));
        EXPECT_EQ(graph.RasterBackground().Image().SelectedLevel(), level);
        ExpectRedOnGround();
    }
    // Turned about a point off the ground point, both ways: the picture turns with
    // the vector data, so the ground point still lands on GDAL's pixel.
    for (double angle : {30.0, -75.0}) {
        SCOPED_TRACE(angle);
        par.SetRotateUse(1);
        par.SetRotateAngle(angle);
        par.SetRotateCor(kGroundNorth + 20, kGroundEast - 15, 0);
        CentreOnGround(kPixel);
        // The turned screen covers a larger box; the level chosen for it may be the coarser one.
        EXPECT_GE(graph.RasterBackground().Image().SelectedLevel(), 0);
        ExpectRedOnGround();
    }
    par.SetRotateUse(0);
    // The map zooms to the image's extent.
    double n0, e0, n1, e1;
    ASSERT_EQ(graph.GetBackgroundExtent(n0, e0, n1, e1), 1);
    EXPECT_NEAR(n0, kNorth0 - kHeight * kPixel, 1e-6);
    EXPECT_NEAR(e1, kEast0 + kWidth * kPixel, 1e-6);
}

// A tile is decoded once while its file stays as it is: a redraw of the same view
// decodes nothing again, yet a tile file changed, removed or added since makes the
// view out of date (so a redraw that keeps the view, as Zoom All on the whole data
// does, draws again) and shows the file as it is now.
TEST_F(RasterPyramidTest, ARedrawDecodesOnlyChangedTilesAndShowsEachFileAsItIsNow)
{
    CentreOnGround(kPixel);
    const uint64_t first = graph.RasterBackground().DecodeCount();
    ASSERT_GT(first, 0u);
    EXPECT_TRUE(graph.RenderedViewIsCurrent());
    graph.Render();
    EXPECT_EQ(graph.RasterBackground().DecodeCount(), first);
    EXPECT_TRUE(IsBlue(AtTile(2, 1)));
    EXPECT_TRUE(graph.RenderedViewIsCurrent());

    int rc = 0;
    RunPeer("/usr/bin/convert -size 64x64 xc:'#20c040' -quality 95 " + dir_ + "/0/2x1.jpg", &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_FALSE(graph.RenderedViewIsCurrent());
    graph.Render();
    EXPECT_EQ(graph.RasterBackground().DecodeCount(), first + 1);
    EXPECT_TRUE(Looks(AtTile(2, 1), 0x20, 0xc0, 0x40));
    EXPECT_TRUE(IsBlue(AtTile(3, 2)));
    EXPECT_TRUE(graph.RenderedViewIsCurrent());

    const std::string gone = dir_ + "/0/3x2.jpg", kept = dir_ + "/3x2.jpg";
    std::filesystem::rename(gone, kept);
    EXPECT_FALSE(graph.RenderedViewIsCurrent());
    graph.Render();
    EXPECT_FALSE(IsBlue(AtTile(3, 2)));
    std::filesystem::rename(kept, gone);
    EXPECT_FALSE(graph.RenderedViewIsCurrent());
    graph.Render();
    EXPECT_TRUE(IsBlue(AtTile(3, 2)));
    EXPECT_TRUE(graph.RenderedViewIsCurrent());
}

// A tile is decoded as the JPEG its name and its tile set say: a GIF, a PNG or a
// JPEG larger than the set's tiles in its place is a gap, refused before its
// pixels are decoded, and the tiles around it draw.
TEST_F(RasterPyramidTest, ATileOfAnotherKindOrLargerThanTheSetSaysIsAGap)
{
    const std::string tile = dir_ + "/0/2x1.jpg";
    const struct {
        const char* what;
        std::string make;
    } cases[] = {
        {"GIF", "/usr/bin/convert -size 64x64 xc:'#20c040' gif:" + tile},
        {"animated GIF", "/usr/bin/convert -delay 5 -size 64x64 xc:'#20c040' xc:'#20c040' xc:'#20c040' gif:" + tile},
        {"PNG", "/usr/bin/convert -size 64x64 xc:'#20c040' png:" + tile},
        {"JPEG of 65 x 64", "/usr/bin/convert -size 65x64 xc:'#20c040' -quality 95 jpg:" + tile},
        {"JPEG of 64 x 65", "/usr/bin/convert -size 64x65 xc:'#20c040' -quality 95 jpg:" + tile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int rc = 0;
        RunPeer(c.make, &rc);
        ASSERT_EQ(rc, 0);
        CentreOnGround(kPixel);
        EXPECT_FALSE(Looks(AtTile(2, 1), 0x20, 0xc0, 0x40));
        EXPECT_FALSE(IsBlue(AtTile(2, 1)));
        EXPECT_TRUE(IsBlue(AtTile(2, 2)));
        EXPECT_TRUE(IsBlue(AtTile(3, 1)));
    }
    // The set's own size is drawn.
    int rc = 0;
    RunPeer("/usr/bin/convert -size 64x64 xc:'#20c040' -quality 95 jpg:" + tile, &rc);
    ASSERT_EQ(rc, 0);
    CentreOnGround(kPixel);
    EXPECT_TRUE(Looks(AtTile(2, 1), 0x20, 0xc0, 0x40));
}

TEST_F(RasterPyramidTest, BrokenTilesLeaveGapsAndTheRestDraws)
{
    // Level 0 around the ground: row 2 holds it. Break three of its tiles three ways.
    std::filesystem::remove(dir_ + "/0/2x2.jpg");
    WriteHost(L"\\Maps\\0\\2x3.jpg", "not a picture of any kind\n");
    const auto size = std::filesystem::file_size(dir_ + "/0/1x2.jpg");
    std::filesystem::resize_file(dir_ + "/0/1x2.jpg", size / 3);
    CentreOnGround(kPixel);
    ASSERT_NE(graph.GetBackBuffer(), (HBITMAP)0);
    EXPECT_FALSE(IsBlue(AtTile(2, 2)));  // missing
    EXPECT_FALSE(IsBlue(AtTile(2, 3)));  // not a picture
    EXPECT_TRUE(IsBlue(AtTile(2, 1)));
    EXPECT_TRUE(IsBlue(AtTile(3, 2)));
    // A far view draws nothing and breaks nothing.
    par.SetStartCor(-1e12, 1e12, 0);
    graph.Render();
    EXPECT_TRUE(graph.RasterBackground().Image().Tiles().empty());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELAGOR_RASTER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PELAGOR_RASTER_SANITIZED 1
#endif
#endif

// Peak resident memory since the mark, above what was resident at the mark. Under
// a sanitizer it says nothing of ours (freed blocks wait in its quarantine, its
// shadow grows with them), and no peak is given.
class ResidentPeak {
public:
    ResidentPeak()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        base_ = Read("VmRSS:");
    }
    // -1 when the system keeps no peak that can be started again.
    long long GrowthKb() const
    {
#ifdef PELAGOR_RASTER_SANITIZED
        return -1;
#else
        const long long peak = Read("VmHWM:");
        return peak >= base_ && base_ > 0 ? peak - base_ : -1;
#endif
    }

private:
    static long long Read(const char* field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
        return -1;
    }
    long long base_ = 0;
};

// A 480 x 538 map picture, white.
struct MapPicture {
    static constexpr int kWidth = 480, kHeight = 538;
    MapPicture()
    {
        dc = CreateCompatibleDC(0);
        bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        DcFromHandle(dc)->SelectObject(bitmap);
        const RECT all{0, 0, kWidth, kHeight};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        DcFromHandle(dc)->FillRect(&all, white);
        DeleteObject(white);
    }
    ~MapPicture()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    MapPicture(const MapPicture&) = delete;
    MapPicture& operator=(const MapPicture&) = delete;
    DC& Dc() { return *DcFromHandle(dc); }
    COLORREF At(int x, int y) const { return ColorFromPixel(BitmapSurface(bitmap)->At(x, y)); }
    bool Same(const MapPicture& o) const
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (BitmapSurface(bitmap)->At(x, y) != BitmapSurface(o.bitmap)->At(x, y)) return false;
        return true;
    }
    HDC dc = 0;
    HBITMAP bitmap = 0;
};

// Sets of many tiles in view at once, the whole set on a 480 x 538 map. A redraw
// holds its layer, the tiles it keeps for later windows and the one tile being
// drawn, each decoded no larger than the screen shows it. With a time for each
// step, a redraw leaves what it had no time for to the next one, every step draws
// at least one tile, and the steps end with the picture of one redraw without steps.
class RasterCrowdTest : public MapDeviceRoot {
protected:
    static constexpr int kWidth = MapPicture::kWidth, kHeight = MapPicture::kHeight;

    // One JPEG by ImageMagick (red at the top, blue at the foot), linked under every
    // tile's name of a one-level set.
    void MakeSet(int rows, int columns, int tileWidth, int tileHeight)
    {
        const std::string dir = Host(L"\\Crowd");
        std::filesystem::create_directories(dir + "/0");
        int rc = 0;
        RunPeer("/usr/bin/convert -size " + std::to_string(tileWidth) + "x" + std::to_string(tileHeight) +
                    " gradient:'#c02020'-'#2020c0' -quality 90 " + dir + "/tile.jpg",
                &rc);
        ASSERT_EQ(rc, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                std::filesystem::create_hard_link(dir + "/tile.jpg",
                                                  dir + "/0/" + std::to_string(r) + "x" + std::to_string(c) + ".jpg");
        char gcp[256];
        std::snprintf(gcp, sizeof gcp, "0\n%d,0\n%d,%d,1,1\n%d,%d\n1\n%d,%d,1,1\n", rows * tileHeight,
                      columns * tileWidth, rows * tileHeight, tileWidth, tileHeight, rows, columns);
        WriteHost(L"\\Crowd\\set.gcp", gcp);
        // The whole set in view, its top-left corner at the map's.
        const double scale = std::max(double(columns * tileWidth) / kWidth, double(rows * tileHeight) / kHeight);
        par.SetClientRect(0, 0, kWidth, kHeight);
        par.SetScale(scale);
        par.SetStartCor(rows * tileHeight - kHeight * scale, 0, 0);
        tiles_ = rows * columns;
        columns_ = columns;
        tileWidth_ = tileWidth;
        tileHeight_ = tileHeight;
        tileBytes_ = CRasterTile::TileBytes(tileWidth, tileHeight);
    }
    bool Load(CRasterBackground& raster)
    {
        raster.SetViewSettings(&par);
        return raster.Load(L"\\Crowd\\set.gcp", 1);
    }
    // Draws as the map does, step after step until no tile waits; the number of steps.
    static int DrawAll(CRasterBackground& raster, MapPicture& picture)
    {
        int steps = 0;
        do {
            const uint64_t before = raster.DecodeCount();
            raster.Draw(picture.Dc(), 0, 0, kWidth, kHeight);
            ++steps;
            EXPECT_GT(raster.DecodeCount(), before) << "step " << steps << " drew no tile";
        } while (raster.Pending() && steps < 100000);
        return steps;
    }
    // Drawn in one redraw, then in steps of a millisecond.
    void Check(uint64_t scaledTileBytes, long long boundKb)
    {
        CRasterBackground whole;
        ASSERT_TRUE(Load(whole));
        MapPicture one;
        const ResidentPeak peak;
        whole.Draw(one.Dc(), 0, 0, kWidth, kHeight);
        const long long growthKb = peak.GrowthKb();
        EXPECT_FALSE(whole.Pending());
        EXPECT_EQ(whole.DecodeCount(), uint64_t(tiles_));
        const uint64_t layer = uint64_t(kWidth) * kHeight * 4;
        EXPECT_LE(whole.MostHeldBytes(), layer + uint64_t(tiles_) * scaledTileBytes + tileBytes_ * 7 / 3);
        if (growthKb >= 0) {
            EXPECT_LT(growthKb, boundKb) << "resident memory grew by " << growthKb << " kB";
        }
        // Red over blue at the top of the first row of tiles, none of it white.
        const COLORREF top = one.At(4, 1);
        EXPECT_GT(GetRValue(top), GetBValue(top) + 40) << std::hex << top;
        const double scale = par.GetScale();
        for (int x = 0; x < kWidth && x < columns_ * tileWidth_ / scale - 1; x += 7)
            ASSERT_NE(one.At(x, int(tileHeight_ / scale / 2)), RGB(255, 255, 255)) << "at " << x;

        CRasterBackground stepped;
        ASSERT_TRUE(Load(stepped));
        stepped.SetStepMs(1);
        MapPicture many;
        const int steps = DrawAll(stepped, many);
        EXPECT_LE(steps, tiles_);
        EXPECT_EQ(stepped.DecodeCount(), uint64_t(tiles_));
        EXPECT_TRUE(many.Same(one));
        // Drawn again unchanged, the window decodes nothing.
        stepped.Draw(many.Dc(), 0, 0, kWidth, kHeight);
        EXPECT_EQ(stepped.DecodeCount(), uint64_t(tiles_));
        EXPECT_FALSE(stepped.ChangedSinceDraw());
    }

    GraphPar par;
    int tiles_ = 0, columns_ = 0, tileWidth_ = 0, tileHeight_ = 0;
    uint64_t tileBytes_ = 0;
};

TEST_F(RasterCrowdTest, SixtyFourBySixtyFourTilesInView)
{
    MakeSet(64, 64, 256, 192);
    // Each tile is some 7 x 5 pixels on the screen: decoded at an eighth, 32 x 24.
    Check(32 * 24 * 4, 64 * 1024);
}

TEST_F(RasterCrowdTest, ThreeByThreeTilesOf4096PixelsInView)
{
    MakeSet(3, 3, 4096, 4096);
    // Each tile is some 160 pixels on the screen: decoded at an eighth, 512 x 512.
    Check(512 * 512 * 4, 64 * 1024);
}

}  // namespace
