// DXF drawings on the map: colours, shapes and whole drawings as pictures, and the
// program's own DXF export read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "datastore/DataFileStore.h"
#include "datastore/DxfExport.h"
#include "mapview/dxf/DxfDrawing.h"
#include "mapview/dxf/DxfPainter.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/Text.h"
#include "tests/mapview/MapTestSupport.h"
#include "tests/platform_gdi/GdiTestUtil.h"

namespace {

// The shell command up to the script's name; the picture test appends "make all" and a host path.
// The source directory macro lets the script be found from whatever directory the tests run in.
const std::string kFixtures = std::string("/usr/bin/python3 ") + PELAGOR_SOURCE_DIR + "/tests/mapview/dxf_fixtures.py";

// Tests call View before drawing, and Read hands each drawing the address of this one view. The
// view is a member, so it outlives the drawings a test makes. View, FitToDrawing and Read thus
// share state: a later View call changes the settings behind a drawing that was read earlier.
class DxfRenderTest : public MapDeviceRoot {
protected:
    // A 480 x 538 map whose lower-left pixel shows world (north, east) at 1 m per pixel.
    void View(double north, double east, double scale = 1.0, COLORREF back = RGB(255, 255, 255))
    {
        view.SetClientRect(0, 0, 480, 538);
        view.SetStartCor(north, east, 0);
        view.SetScale(scale);
        view.SetBackColor(back);
    }
    void FitToDrawing(const CDxfDrawing& d)
    {
        // The larger of the two ratios wins, so both directions fit. A drawing 1000 m high and 440
        // m wide gives max(2, 1) = 2 m per pixel: 500 pixels high, with the start corner 40 m, or
        // 20 pixels, below and left of it. The drawing needs some extent in at least one
        // direction, or the scale would be 0.
        double n0, n1, e0, e1;
        ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
        const double scale = std::max((n1 - n0) / 500, (e1 - e0) / 440);
        // The current background is passed on because View's default would turn it white again and
        // spoil the black picture.
        View(n0 - 20 * scale, e0 - 20 * scale, scale, view.GetBackColor());
    }
    CDxfDrawing Read(const std::string& text)
    {
        CDxfDrawing d;
        d.SetViewSettings(&view);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
        // returning a drawing cannot do.
        EXPECT_TRUE(d.ReadBytes(text, 0));
        return d;
    }
    GraphPar view;
};

// Both arguments are whole records of alternating group code and value lines, each ending in a
// line break. One missing break would shift every later pair. An empty string leaves its table or
// section without records.
std::string Drawing(const std::string& tables, const std::string& entities)
{
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n" + tables + "0\nENDTAB\n0\nENDSEC\n" +
           "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(DxfRenderTest, ColoursFollowTheirLayerAndNeverVanishIntoTheBackground)
{
    // A negative layer colour marks the layer as off, so entities on "Off" must leave no pixel.
    const std::string layers = "0\nLAYER\n2\nGreen\n62\n3\n0\nLAYER\n2\nOff\n62\n-1\n";
    struct Case {
        const char* what;
        std::string colorAndLayer;
        COLORREF back;
        bool drawn;
        COLORREF expected;
    };
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    // Rows with group 8 give no group 62, so their colour has to come from the layer. The unknown
    // layer and index 300 both fall back to white, which then turns black on the white background.
    const Case cases[] = {
        {"white on white is black", "62\n7\n", white, true, black},
        {"white on black stays white", "62\n7\n", black, true, white},
        {"by layer on a green layer", "8\nGreen\n", white, true, RGB(0, 255, 0)},
        {"by layer on a layer that is off", "8\nOff\n", white, false, 0},
        {"by layer with no such layer is white", "8\nNowhere\n", white, true, black},
        {"index past the palette", "62\n300\n", white, true, black},
        {"red", "62\n1\n", white, true, RGB(255, 0, 0)},
        {"grey 8", "62\n8\n", white, true, RGB(128, 128, 128)},
        {"index 11", "62\n11\n", white, true, RGB(255, 127, 127)},
        {"index 250", "62\n250\n", white, true, RGB(51, 51, 51)},
        {"index 254", "62\n254\n", white, true, RGB(214, 214, 214)},
    };
    for (const Case& c : cases) {
        View(0, 0, 1.0, c.back);
        // The canvas starts in the same colour as the view's background, so each pixel that
        // differs from it was put there by the line.
        Canvas canvas(480, 538, c.back);
        const CDxfDrawing d = Read(Drawing(layers, "0\nLINE\n" + c.colorAndLayer + "10\n10\n20\n100\n11\n200\n21\n100\n"));
        d.Draw(canvas.dc());
        // North 100 at 1 m per pixel is row 538 - 100.
        const PixelSet changed = canvas.Changed(c.back);
        EXPECT_EQ(!changed.empty(), c.drawn) << c.what;
        if (c.drawn) {
            EXPECT_EQ(canvas.at(100, 438), c.expected) << c.what;
            // The line runs from east 10 to 200, but the box ends at column 199 because GDI leaves
            // out a line's last pixel.
            EXPECT_EQ(Bounds(changed), (Box{10, 438, 199, 438})) << c.what;
        }
    }
}

// A run notes that it draws in "Debug_Draw.txt" of the settings folder once: a
// synced rewrite on every redraw would cost more than the redraw itself.
TEST_F(DxfRenderTest, TheDrawDiagnosticIsWrittenOncePerRun)
{
    View(0, 0);
    Canvas canvas(480, 538, RGB(255, 255, 255));
    const CDxfDrawing d = Read(Drawing("", "0\nLINE\n10\n10\n20\n100\n11\n200\n21\n100\n"));
    const std::string file = Host(L"\\Application Data\\Debug_Draw.txt");
    // This test's own process may have drawn before, in another device root.
    d.Draw(canvas.dc());
    // Removing a file that does not exist is no error here, so it doesn't matter whether the draw
    // above wrote the note.
    std::filesystem::remove(file);
    for (int draw = 0; draw < 3; ++draw) {
        d.Draw(canvas.dc());
        EXPECT_FALSE(std::filesystem::exists(file)) << draw;
    }
    // Shows that the draws really painted; otherwise the note could be absent merely because
    // nothing was drawn.
    EXPECT_FALSE(canvas.Changed(RGB(255, 255, 255)).empty());
}

TEST_F(DxfRenderTest, ShapesLandWhereTheirDefinitionsPutThem)
{
    View(0, 0);
    {
        // A quarter arc from the point east of the centre to the point north of it.
        Canvas canvas(480, 538);
        Read(Drawing("", "0\nARC\n10\n200\n20\n200\n40\n50\n50\n0\n51\n90\n")).Draw(canvas.dc());
        // With centre (200, 200) and radius 50 the quarter covers columns 200 to 250 and rows 288
        // to 338, give or take a pixel. Another quarter would reach column 150 or row 388.
        const Box b = Bounds(canvas.Changed());
        EXPECT_GE(b.left, 199);
        EXPECT_LE(b.right, 251);
        EXPECT_GE(b.top, 538 - 251);
        EXPECT_LE(b.bottom, 538 - 199);
        // A straight chord between the arc's ends would cover only about 50 pixels, so more than
        // 60 means a curve.
        EXPECT_GT(canvas.Changed().size(), 60u);
    }
    {
        // Flags 1 closes a polyline; flags 129 leaves it open.
        const std::string vertices = "0\nVERTEX\n10\n100\n20\n100\n0\nVERTEX\n10\n300\n20\n100\n"
                                     "0\nVERTEX\n10\n300\n20\n300\n0\nSEQEND\n";
        Canvas closed(480, 538), open(480, 538);
        Read(Drawing("", "0\nPOLYLINE\n70\n1\n" + vertices)).Draw(closed.dc());
        Read(Drawing("", "0\nPOLYLINE\n70\n129\n" + vertices)).Draw(open.dc());
        // The closing segment runs from (300, 300) back to (100, 100): its middle is (200, 200).
        EXPECT_NE(closed.at(200, 338), RGB(255, 255, 255));
        // The open shape's two segments follow row 438 and column 300, so neither can touch this
        // pixel.
        EXPECT_EQ(open.at(200, 338), RGB(255, 255, 255));
    }
    {
        // An ellipse whose major axis points north is drawn with its long side upright.
        Canvas canvas(480, 538);
        // Groups 11 and 21 give the major axis end relative to the centre, and group 40 the ratio
        // of minor to major. Half the width is therefore 200 * 0.25 = 50. North 269 falls on row
        // 538 - 269 = 269.
        const CDxfDrawing d = Read(Drawing("", "0\nELLIPSE\n10\n240\n20\n269\n11\n0\n21\n200\n40\n0.25\n"));
        d.Draw(canvas.dc());
        const Box b = Bounds(canvas.Changed());
        EXPECT_NEAR(b.top, 269 - 200, 2);
        EXPECT_NEAR(b.bottom, 269 + 200, 2);
        EXPECT_NEAR(b.left, 240 - 50, 2);
        EXPECT_NEAR(b.right, 240 + 50, 2);
        double n0, n1, e0, e1;
        ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
        EXPECT_DOUBLE_EQ(e0, 240 - 50);
        EXPECT_DOUBLE_EQ(n1, 269 + 200);
    }
    {
        // A rotated ellipse is measured by its real box.
        const CDxfDrawing d = Read(Drawing("", "0\nELLIPSE\n10\n0\n20\n0\n11\n30\n21\n40\n40\n0.5\n"));
        double n0, n1, e0, e1;
        ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
        // The axis (30 east, 40 north) is 50 long, and the ratio 0.5 makes the other half axis 25.
        // The top is sqrt(1600 + 225), about 42.7, whereas adding the two axes' reaches would give
        // 40 + 15 = 55.
        const double a = 50, b = 25, c = 40.0 / 50, s = 30.0 / 50;
        EXPECT_NEAR(n1, std::sqrt(a * a * c * c + b * b * s * s), 1e-9);
        EXPECT_NEAR(e1, std::sqrt(a * a * s * s + b * b * c * c), 1e-9);
    }
    {
        // A garbage ellipse many light years long is drawn in bounded steps, and only
        // near its own line.
        Canvas canvas(480, 538);
        // The half width is 1e15 * 1e-15 = 1 pixel, hence the tolerance of 2 around column 240.
        Read(Drawing("", "0\nELLIPSE\n10\n240\n20\n0\n11\n0\n21\n1e15\n40\n1e-15\n")).Draw(canvas.dc());
        for (auto [x, y] : canvas.Changed()) EXPECT_NEAR(x, 240, 2);
    }
    {
        // Text of height 0 takes its style's fixed height; without a style it is too small to draw.
        const std::string style = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nFixed\n40\n20\n0\nENDTAB\n0\nENDSEC\n";
        Canvas styled(480, 538), bare(480, 538);
        Read(style + "0\nSECTION\n2\nENTITIES\n0\nTEXT\n7\nFixed\n10\n100\n20\n100\n40\n0\n1\nAb\n0\nENDSEC\n0\nEOF\n")
            .Draw(styled.dc());
        Read(Drawing("", "0\nTEXT\n10\n100\n20\n100\n40\n0\n1\nAb\n")).Draw(bare.dc());
        EXPECT_FALSE(styled.Changed().empty());
        EXPECT_TRUE(bare.Changed().empty());
    }
}

TEST_F(DxfRenderTest, WholeDrawingsAsPictures)
{
    const std::string host = Host(L"\\all.dxf");
    int status = 0;
    RunPeer(kFixtures + " make all '" + host + "'", &status);
    ASSERT_EQ(status, 0);
    struct Case {
        const char* golden;
        COLORREF back;
        double rotation;
    };
    for (const Case c : {Case{"dxf_all_white", RGB(255, 255, 255), 0}, Case{"dxf_all_black", RGB(0, 0, 0), 0},
                         Case{"dxf_all_rotated", RGB(255, 255, 255), 30}}) {
        // Set before fitting, since FitToDrawing carries over whatever background the view has at
        // that moment.
        view.SetBackColor(c.back);
        CDxfDrawing d;
        d.SetViewSettings(&view);
        ASSERT_TRUE(d.Read(L"\\all.dxf", 0));
        FitToDrawing(d);
        // Rotation comes after the fit, so scale and start corner are those of the unrotated
        // drawing.
        if (c.rotation != 0) {
            view.SetRotateUse(1);
            view.SetRotateAngle(c.rotation);
            view.SetRotateCor(3000040, 500040, 0);
        }
        Canvas canvas(480, 538, c.back);
        d.Draw(canvas.dc());
        ExpectMatchesGoldenIn(canvas.surface(), "mapview", c.golden);
        // The view is shared by all cases, so the rotation must not stay on for a following one.
        view.SetRotateUse(0);
    }
}

TEST_F(DxfRenderTest, OurOwnExportReadsBackWithItsPointsAndNames)
{
    CDataFileStore store;
    auto fix = [](double n, double e, double h) {
        SolutionRecord r;
        r.valid = 1;
        r.north = n;
        r.east = e;
        r.up = h;
        return r;
    };
    FeatureAttributes p;
    p.name = L"界桩1";
    p.form = kFormPoint;
    store.CreateFeature(p, nullptr);
    // The vertex goes to the feature just created, so each feature gets its vertices before the
    // next CreateFeature.
    store.CurrentFeature()->PutVertex(fix(3400000.125, 500000.5, 10.25), true);
    FeatureAttributes l;
    l.name = L"Road";
    l.form = kFormLine;
    store.CreateFeature(l, nullptr);
    for (int i = 0; i < 3; ++i) store.CurrentFeature()->PutVertex(fix(3400010.0 + i, 500020.0 + 2 * i, 3.0), true);
    for (int code : {1, 2}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(WriteDxfEntities(store, L"\\export.dxf", code), 1);
        // No view settings are given, as the entities are only inspected and never drawn.
        CDxfDrawing d;
        ASSERT_TRUE(d.Read(L"\\export.dxf", 0));
        EXPECT_EQ(d.ProblemId(), 0u);
        std::vector<std::wstring> texts;
        // These point into entities owned by d and are valid only within this pass. If several
        // entities matched, the last would be kept.
        const CDxfPoint* point = nullptr;
        const CDxfPolyline* line = nullptr;
        for (const auto& e : d.Entities()) {
            if (auto* t = dynamic_cast<const CDxfText*>(e.get())) texts.push_back(t->text);
            if (auto* q = dynamic_cast<const CDxfPoint*>(e.get())) point = q;
            if (auto* q = dynamic_cast<const CDxfPolyline*>(e.get())) line = q;
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"界桩1"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Road"), texts.end());
        ASSERT_NE(point, nullptr);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->vertices.size(), 3u);
        // The export's code 2 puts east in group 10, as a DXF reader expects; code 1 swaps them.
        const double north = code == 2 ? point->location.north : point->location.east;
        const double east = code == 2 ? point->location.east : point->location.north;
        // The fractions .125 and .5 are exact in binary, so an export that rounded to two decimals
        // would fail here.
        EXPECT_DOUBLE_EQ(north, 3400000.125);
        EXPECT_DOUBLE_EQ(east, 500000.5);
        // The last vertex has i = 2: north 3400010 + 2.
        EXPECT_DOUBLE_EQ(code == 2 ? line->vertices[2].north : line->vertices[2].east, 3400012.0);
    }
}

}  // namespace
