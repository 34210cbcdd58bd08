// The DXF reader: drawings made by ezdxf read as ezdxf and GDAL read them, and the
// faults a CAD office's files bring (line ends, long lines, unknown entities,
// blocks, broken files) handled without losing the rest of the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "mapview/MapMessages.h"
#include "mapview/dxf/BackgroundList.h"
#include "mapview/dxf/DxfDrawing.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/Window.h"
#include "tests/mapview/MapTestSupport.h"

namespace {

// Checks the DXF reader from two sides: drawings made by a Python helper are compared with what
// that helper and ogrinfo report, and short texts written in the tests pin down single rules. Make
// writes a drawing under the device root and returns the path that Read takes, while ReadBytes
// takes the bytes themselves. After either, the tests look at the entities, the extents, the
// problem number and the counts of damaged and passed-over records. The texts run in pairs of
// lines, a group code and then its value; code 10 gives the easting and code 20 the northing.
const std::string kFixtures = std::string("/usr/bin/python3 ") + PELAGOR_SOURCE_DIR + "/tests/mapview/dxf_fixtures.py";

class DxfReaderTest : public MapDeviceRoot {
protected:
    // Makes a drawing with ezdxf in the device root and returns its device path.
    std::wstring Make(const std::string& name)
    {
        const std::wstring device = L"\\Maps\\" + Utf8ToWide(name) + L".dxf";
        std::filesystem::create_directories(std::filesystem::path(Host(device)).parent_path());
        int status = 0;
        // The command goes through a shell. The path is quoted but the name is not, so names must
        // stay plain words without blanks or shell characters.
        RunPeer(kFixtures + " make " + name + " '" + Host(device) + "'", &status);
        // The ASSERT macros return without a value and cannot stand in a function that returns
        // one, so a failed make is only recorded here and the test goes on with the path.
        EXPECT_EQ(status, 0) << "ezdxf could not make " << name;
        return device;
    }
    std::string Summary(const std::wstring& device) { return RunPeer(kFixtures + " summary '" + Host(device) + "'"); }

    // For bytes the reader is expected to accept, damaged or not: ReadBytes also returns true for
    // a drawing with faults, which then show in ProblemId and the counts.
    CDxfDrawing ReadText(const std::string& text)
    {
        CDxfDrawing d;
        EXPECT_TRUE(d.ReadBytes(text, 0));
        return d;
    }
};

// Model-space entities per "type layer" as this reader holds them.
std::map<std::string, int> OurCounts(const CDxfDrawing& d)
{
    // The text of type_info::name() depends on the compiler, so the keys are taken from typeid at
    // run time. The lookup below uses at(), which throws for a class not listed: a new entity kind
    // must be added here before a drawing that holds it can be counted.
    static const std::map<std::string, std::string> names = {
        {typeid(CDxfLine).name(), "LINE"},       {typeid(CDxfPoint).name(), "POINT"},
        {typeid(CDxfCircle).name(), "CIRCLE"},   {typeid(CDxfArc).name(), "ARC"},
        {typeid(CDxfEllipse).name(), "ELLIPSE"}, {typeid(CDxfText).name(), "TEXT"},
        {typeid(CDxfSolid).name(), "SOLID"},     {typeid(CDxfInsert).name(), "INSERT"},
        {typeid(CDxfPolyline).name(), "POLYLINE"}, {typeid(CDxfDimension).name(), "DIMENSION"}};
    std::map<std::string, int> counts;
    for (const auto& e : d.Entities()) {
        // A layer name that matches no table entry leaves the layer pointer null. Such an entity
        // still counts as shown, so the pointer is tested before IsHidden is asked.
        if (e->inBlock || (e->layer && e->layer->IsHidden())) continue;
        // typeid gives the derived class only when applied to the object itself; applied to the
        // pointer it would name the pointer's type, the same for every entity.
        const CDxfEntity& entity = *e;
        counts[names.at(typeid(entity).name()) + " " + WideToUtf8(*e->layerName)]++;
    }
    return counts;
}

TEST_F(DxfReaderTest, DrawingsReadAsEzdxfAndGdalReadThem)
{
    for (const std::string name : {"all", "r2000"}) {
        SCOPED_TRACE(name);
        const std::wstring path = Make(name);
        CDxfDrawing d;
        ASSERT_TRUE(d.Read(path, 0));
        EXPECT_EQ(d.DamagedEntities(), 0u);
        // The newer drawing also holds kinds the map does not draw: they are said, not shown.
        if (name == "all") {
            EXPECT_EQ(d.ProblemId(), 0u) << WideToUtf8(d.Problem());
        } else {
            // Passed-over kinds are not damage: the damaged count above stays 0 while the problem
            // number is 8402.
            EXPECT_EQ(d.ProblemId(), 8402u) << WideToUtf8(d.Problem());
            EXPECT_EQ(d.PassedOver(), (std::map<std::string, size_t>{{"HATCH", 1}, {"LWPOLYLINE", 1}, {"MTEXT", 1}}));
        }

        std::map<std::string, int> expected;
        std::map<std::string, int> layerColors;
        std::vector<std::pair<double, double>> inserts;
        // The bounds start inside out so that the first E record sets all four: with northings 5
        // to 9, min(1e300, 5) gives 5 and max(-1e300, 9) gives 9.
        double minN = 1e300, maxN = -1e300, minE = 1e300, maxE = -1e300;
        int blockEntities = 0;
        std::istringstream in(Summary(path));
        // The summary is read word by word and each keyword takes its own fields, so line breaks
        // carry no meaning. A layer name with a blank in it would put the fields after it out of
        // step.
        for (std::string word; in >> word;) {
            if (word == "LAYER") {
                std::string layer;
                int color = 0;
                in >> layer >> color;
                layerColors[layer] = color;
            } else if (word == "E") {
                std::string type, layer;
                double n0, n1, e0, e1;
                in >> type >> layer >> n0 >> n1 >> e0 >> e1;
                expected[type + " " + layer]++;
                minN = std::min(minN, n0), maxN = std::max(maxN, n1);
                minE = std::min(minE, e0), maxE = std::max(maxE, e1);
            } else if (word == "INSERT") {
                double n, e;
                in >> n >> e;
                inserts.push_back({n, e});
            } else if (word == "BLOCKENTITIES") {
                in >> blockEntities;
            }
        }
        // Stops at a summary without entities, as when the helper printed nothing, before the
        // bounds still at 1e300 are compared.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(OurCounts(d), expected);

        std::map<std::string, int> ourColors;
        for (const auto& l : d.Layers()) ourColors[WideToUtf8(l->name)] = l->colorIndex;
        EXPECT_EQ(ourColors, layerColors);

        double n0, n1, e0, e1;
        ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
        // The extents get a tolerance because they are worked out separately on both sides and
        // pass through printed text.
        EXPECT_NEAR(n0, minN, 1e-6);
        EXPECT_NEAR(n1, maxN, 1e-6);
        EXPECT_NEAR(e0, minE, 1e-6);
        EXPECT_NEAR(e1, maxE, 1e-6);

        std::vector<std::pair<double, double>> ourInserts;
        int ourBlockEntities = 0;
        for (const auto& e : d.Entities()) {
            ourBlockEntities += e->inBlock;
            if (auto* insert = dynamic_cast<const CDxfInsert*>(e.get()); insert && !e->inBlock)
                ourInserts.push_back({insert->insertion.north, insert->insertion.east});
        }
        // Compared as whole vectors, so the inserts must come in the same order as in the summary,
        // and their coordinates must be equal without any tolerance.
        EXPECT_EQ(ourInserts, inserts);
        EXPECT_EQ(ourBlockEntities, blockEntities);

        // GDAL's DXF driver, without expanding blocks, sees the same model space per layer
        // (it also reads the kinds this map passes over, which the R12 drawing has none of).
        if (name == "all") {
            // The two settings hold for this one command. With block inlining off, an INSERT stays
            // one feature instead of becoming the contents of its block, which matches how
            // OurCounts counts it. Each feature prints one line with its layer, and those lines
            // are what is counted below.
            const std::string gdal =
                RunPeer("DXF_ENCODING=CP936 DXF_INLINE_BLOCKS=FALSE ogrinfo -ro -q -al '" + Host(path) + "' entities");
            std::map<std::string, int> gdalLayers, ourLayers;
            std::istringstream lines(gdal);
            for (std::string line; std::getline(lines, line);) {
                const std::string key = "Layer (String) = ";
                if (auto at = line.find(key); at != std::string::npos) gdalLayers[line.substr(at + key.size())]++;
            }
            for (const auto& [key, n] : OurCounts(d)) ourLayers[key.substr(key.find(' ') + 1)] += n;
            // GDAL also lists the entities of the switched-off layer.
            for (const auto& e : d.Entities())
                if (!e->inBlock && e->layer && e->layer->IsHidden()) ourLayers[WideToUtf8(*e->layerName)]++;
            EXPECT_EQ(ourLayers, gdalLayers) << gdal.substr(0, 400);
        }
    }
}

TEST_F(DxfReaderTest, ChineseTextAndStylesLinkByExactName)
{
    CDxfDrawing d;
    ASSERT_TRUE(d.Read(Make("all"), 0));
    bool sawChinese = false, sawFixed = false;
    for (const auto& e : d.Entities()) {
        auto* t = dynamic_cast<const CDxfText*>(e.get());
        if (!t) continue;
        // The flag is gathered with |= so that a later text that does not match cannot undo an
        // earlier hit.
        sawChinese |= t->text == L"中文标注";
        if (t->text == L"Fixed height") {
            sawFixed = true;
            // The link to the style entry must exist before its height is read; going through a
            // null pointer would end the whole test program, not just fail this test.
            ASSERT_NE(t->textStyle, nullptr);
            EXPECT_DOUBLE_EQ(t->textStyle->fixedHeight, 2.5);
        }
    }
    EXPECT_TRUE(sawChinese);
    EXPECT_TRUE(sawFixed);
}

TEST_F(DxfReaderTest, EveryLineEndGivesTheSameDrawing)
{
    std::string lf;
    {
        std::ifstream in(Host(Make("all")), std::ios::binary);
        lf.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Any CR is dropped first, so that the copies below differ from this text in their line ends
    // and in nothing else.
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    // An empty text value on its own line must not shift the pairs after it.
    const std::string emptyText = "  0\nTEXT\n  8\n0\n 10\n1.0\n 20\n2.0\n  1\n\n 40\n1.0\n";
    // The search for ENDSEC starts at the word ENTITIES because earlier sections close with the
    // same two lines. Placed right before that mark, the text becomes the last entity, which the
    // check of back() at the end relies on.
    lf.insert(lf.find("  0\nENDSEC\n", lf.find("ENTITIES")), emptyText);
    std::string crlf, cr;
    // The empty value becomes CR LF CR LF in one copy and CR CR in the other. A reader that took a
    // run of line ends as one would lose the empty line, take "40" as the text and read "1.0" as a
    // code.
    for (char c : lf) {
        if (c == '\n') crlf += "\r\n", cr += '\r';
        else crlf += c, cr += c;
    }
    CDxfDrawing a, b, c;
    ASSERT_TRUE(a.ReadBytes(lf, 0));
    ASSERT_TRUE(b.ReadBytes(crlf, 0));
    ASSERT_TRUE(c.ReadBytes(cr, 0));
    EXPECT_EQ(a.ProblemId(), 0u);
    ASSERT_EQ(a.Entities().size(), b.Entities().size());
    ASSERT_EQ(a.Entities().size(), c.Entities().size());
    for (size_t i = 0; i < a.Entities().size(); ++i) {
        double x[4], y[4], z[4];
        const bool ea = a.Entities()[i]->GetExtents(x[0], x[1], x[2], x[3]);
        EXPECT_EQ(ea, b.Entities()[i]->GetExtents(y[0], y[1], y[2], y[3]));
        EXPECT_EQ(ea, c.Entities()[i]->GetExtents(z[0], z[1], z[2], z[3]));
        if (ea) {
            // Exact equality is meant: the same digits must give the same doubles whatever ends
            // the line. Where GetExtents returned false the four values are not compared.
            for (int k = 0; k < 4; ++k) EXPECT_TRUE(x[k] == y[k] && x[k] == z[k]) << i;
        }
    }
    EXPECT_EQ(a.Layers().size(), b.Layers().size());
    const auto* last = dynamic_cast<const CDxfText*>(a.Entities().back().get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, L"");
    // The height comes from the pair right after the empty value, so 1.0 shows that the pairs
    // stayed in step.
    EXPECT_DOUBLE_EQ(last->height, 1.0);
}

// Small drawings written by hand, each showing one rule.
std::string Entities(const std::string& body)
{
    // The body must end with a line end, because the closing marks follow directly: a last value
    // "1" without one would run into the next "0" and read as "10".
    return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}
// Includes the entities of block definitions, which Entities() holds together with those of model
// space.
size_t Count(const CDxfDrawing& d) { return d.Entities().size(); }

TEST_F(DxfReaderTest, RecordsThisMapDoesNotDrawArePassedOverWithoutEndingTheSection)
{
    const std::string mixed = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                              "0\nLWPOLYLINE\n90\n2\n10\n0\n20\n0\n10\n1\n20\n1\n"
                              "0\nMTEXT\n1\nnote\n"
                              "0\nHATCH\n2\nSOLID\n"
                              "0\nCIRCLE\n10\n5\n20\n5\n40\n1\n";
    // Only the LINE and the CIRCLE are kept. The circle stands after the three kinds passed over,
    // so a count of 2 also shows that the section was read on to its end.
    const CDxfDrawing flat = ReadText(Entities(mixed));
    EXPECT_EQ(Count(flat), 2u);
    // They are counted by kind and said, so a drawing of them never shows blank in silence.
    EXPECT_EQ(flat.PassedOver(), (std::map<std::string, size_t>{{"HATCH", 1}, {"LWPOLYLINE", 1}, {"MTEXT", 1}}));
    EXPECT_EQ(flat.ProblemId(), 8402u);
    EXPECT_NE(flat.Problem().find(L"HATCH 1, LWPOLYLINE 1, MTEXT 1"), std::wstring::npos);
    const std::string block = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + mixed +
                              "0\nENDBLK\n0\nENDSEC\n" + Entities("0\nPOINT\n10\n1\n20\n2\n");
    const CDxfDrawing d = ReadText(block);
    // The block gives its line and circle and the entities section one point, 2 + 1 = 3, held in
    // file order. The inBlock checks by index depend on that order.
    ASSERT_EQ(Count(d), 3u);
    EXPECT_TRUE(d.Entities()[0]->inBlock && d.Entities()[1]->inBlock && !d.Entities()[2]->inBlock);
    EXPECT_TRUE(d.PassedOver().empty());  // block contents are never drawn anyway
    // A polyline's end marker is passed over and the line after it is read.
    EXPECT_EQ(Count(ReadText(Entities("0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n1\n"
                                      "0\nSEQEND\n8\n0\n0\nLINE\n10\n0\n20\n0\n11\n3\n21\n3\n"))),
              2u);
}

TEST_F(DxfReaderTest, BlockDefinitionsAreNotModelSpace)
{
    // The block's line runs from -1 to 1 around the origin and the insert stands far away. If
    // block contents were measured, the smallest northing would be -1 and not 3000000.
    const CDxfDrawing d = ReadText("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n"
                                   "0\nLINE\n10\n-1\n20\n-1\n11\n1\n21\n1\n0\nENDBLK\n0\nENDSEC\n" +
                                   Entities("0\nINSERT\n2\nB\n10\n500000\n20\n3000000\n"));
    double n0, n1, e0, e1;
    ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
    EXPECT_EQ(n0, 3000000);
    EXPECT_EQ(e0, 500000);
    ASSERT_EQ(d.Blocks().size(), 1u);
    EXPECT_EQ(d.Blocks()[0]->name, L"B");
}

TEST_F(DxfReaderTest, MirroredTextStaysAtItsAnchor)
{
    // Generation flags 2 (mirrored in X) and 4 (upside down) must not move the text
    // across the grid origin: anchor, rotation and extent stay as read.
    const CDxfDrawing d = ReadText(Entities("0\nTEXT\n1\nA\n10\n500010\n20\n3000020\n40\n2\n50\n30\n71\n2\n"
                                            "0\nTEXT\n1\nB\n10\n500030\n20\n3000040\n40\n2\n50\n30\n71\n4\n"));
    ASSERT_EQ(Count(d), 2u);
    for (const auto& e : d.Entities()) {
        // A cast to a reference throws if the entity is not a text, so another kind fails the test
        // instead of being skipped.
        const auto& t = dynamic_cast<const CDxfText&>(*e);
        EXPECT_GT(t.first.north, 0);
        EXPECT_GT(t.first.east, 0);
        EXPECT_EQ(t.rotation, 30);
    }
    double n0, n1, e0, e1;
    ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
    // A text is measured by its anchor alone: the bounds are exactly the two anchors, and the
    // height of 2 and the rotation of 30 add nothing to them.
    EXPECT_EQ(n0, 3000020);
    EXPECT_EQ(n1, 3000040);
    EXPECT_EQ(e0, 500010);
    EXPECT_EQ(e1, 500030);
}

TEST_F(DxfReaderTest, LongLinesStayOneLineAndKeepThePairsInStep)
{
    const std::string text(1000, 'x');
    const CDxfDrawing d = ReadText(Entities("0\nTEXT\n10\n1\n20\n2\n1\n" + text + "\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"));
    // The LINE after the long value is the real check. Had the 1000 characters been split into two
    // lines, the second would be read as a code and every later pair would shift by one line.
    ASSERT_EQ(Count(d), 2u);
    EXPECT_EQ(dynamic_cast<const CDxfText&>(*d.Entities()[0]).text.size(), 1000u);
}

TEST_F(DxfReaderTest, CodesMayHaveLeadingBlanksButSectionNamesMustBeExact)
{
    EXPECT_EQ(Count(ReadText("  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n1\n 20\n2\n  0\nENDSEC\n  0\nEOF\n")), 1u);
    // The blank after ENTITIES makes it the name of no known section, so the point inside is not
    // read. The line above shows that blanks before a code are harmless.
    EXPECT_EQ(Count(ReadText("0\nSECTION\n2\nENTITIES \n0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n")), 0u);
    // Entries of tables other than the four kinds leave nothing.
    const CDxfDrawing d = ReadText("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nVPORT\n0\nVPORT\n2\n*ACTIVE\n0\nENDTAB\n"
                                   "0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nWalls\n62\n5\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(d.Layers().size(), 1u);
    EXPECT_EQ(d.Layers()[0]->name, L"Walls");
    EXPECT_EQ(d.Layers()[0]->colorIndex, 5);
}

TEST_F(DxfReaderTest, LayersLinkByExactCaseAndSwitchedOffLayersHideTheirEntities)
{
    // A negative colour number marks a layer as switched off. -1 and -7 are both tried, so the
    // sign must decide and not one special value.
    const std::string tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                               "0\nLAYER\n2\nRoads\n62\n3\n0\nLAYER\n2\nOff\n62\n-1\n0\nLAYER\n2\nOdd\n62\n-7\n"
                               "0\nENDTAB\n0\nENDSEC\n";
    const CDxfDrawing d = ReadText(tables + Entities("0\nPOINT\n8\nRoads\n10\n1\n20\n1\n"
                                                     "0\nPOINT\n8\nROADS\n10\n2\n20\n2\n"
                                                     "0\nPOINT\n8\nOff\n10\n50\n20\n50\n"
                                                     "0\nPOINT\n8\nOdd\n10\n60\n20\n60\n"));
    // Hiding does not act on reading: all four points are held, and only GetExtents leaves the
    // hidden ones out. ROADS differs from Roads in case and gets a null layer, yet its point still
    // counts, so the largest northing is 2; with the hidden points it would be 60.
    ASSERT_EQ(Count(d), 4u);
    EXPECT_NE(d.Entities()[0]->layer, nullptr);
    EXPECT_EQ(d.Entities()[1]->layer, nullptr);
    double n0, n1, e0, e1;
    EXPECT_FALSE(d.Entities()[2]->GetExtents(n0, n1, e0, e1));
    EXPECT_FALSE(d.Entities()[3]->GetExtents(n0, n1, e0, e1));
    ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
    EXPECT_EQ(n1, 2);
    EXPECT_EQ(e1, 2);
}

TEST_F(DxfReaderTest, BrokenFilesSayWhatIsWrongAndKeepWhatCanBeRead)
{
    const std::string good = Entities("0\nPOINT\n10\n1\n20\n2\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n");
    // read is what ReadBytes must return. Only the binary file is refused; the other damaged ones
    // return true with a problem number, and entities says how many records survived.
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
        UINT problem;
        size_t entities;
    };
    // The cuts count from the "0" that opens the LINE record. Twelve characters take in 0, LINE,
    // 10 and 0 with their line ends, so the line has one easting and nothing more; two characters
    // leave a code without its value. Both times the point before is whole, hence 1 entity. Texts
    // with NUL bytes carry their length, since a plain literal would end at the first NUL.
    const Case cases[] = {
        {"sound", good, true, 0, 2},
        {"cut inside a record", good.substr(0, good.find("0\nLINE") + 12), true, 7103, 1},
        {"cut after a code", good.substr(0, good.find("0\nLINE") + 2), true, 7103, 1},
        {"no end of section", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nEOF\n", true, 7103, 1},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24), false, 7101, 0},
        {"value not a number", Entities("0\nPOINT\n10\nabc\n20\n2\n0\nPOINT\n10\n1\n20\nxyz\n"), true, 7104, 0},
        {"code not a number", Entities("0\nPOINT\nten\n1\n20\n2\n"), true, 7105, 0},
        {"odd line count", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n0\n", true, 7103, 1},
        {"empty", "", true, 7103, 0},
        {"garbage", std::string("\xff\xfe\x00\x01garbage\r\r\n\n", 14), true, 7105, 0},
    };
    for (const Case& c : cases) {
        CDxfDrawing d;
        EXPECT_EQ(d.ReadBytes(c.bytes, 0), c.read) << c.what;
        EXPECT_EQ(d.ProblemId(), c.problem) << c.what;
        EXPECT_EQ(Count(d), c.entities) << c.what;
    }
    CDxfDrawing d;
    ASSERT_TRUE(d.ReadBytes(Entities("0\nPOINT\n10\n1\n20\n2\n0\nPOINT\n10\n1\n20\nxyz\n"), 0));
    EXPECT_EQ(d.ProblemId(), 7104u);
}

// Damage inside a record: a number with a letter in it, a record cut by the end of the
// file, a polyline whose groups lost their step. The entity is left out and counted,
// the message names the first bad value, and the extent holds only whole entities.
TEST_F(DxfReaderTest, DamagedEntitiesAreLeftOutCountedAndNotMeasured)
{
    // open has no closing marks, so a case built on it ends with the file, unlike those built with
    // Entities. The sound point stands at northing 200 and easting 100 in every case.
    const std::string open = "0\nSECTION\n2\nENTITIES\n", point = "0\nPOINT\n10\n100\n20\n200\n";
    struct Case {
        const char* what;
        std::string bytes;
        UINT problem;
        size_t damaged;
        // The bad value that the message must quote, or null where the fault is something absent
        // and there is no value to quote.
        const wchar_t* said;
    };
    // 7104 goes with a value that is no number and 7103 with a file that ends early. 8401 goes
    // with a record made of sound pairs that lacks a coordinate, such as the second vertex with a
    // 10 and no 20. One bad vertex costs the whole polyline and counts as one damaged entity.
    const Case cases[] = {
        {"a letter in a number", Entities(point + "0\nPOINT\n10\n12O4.5\n20\n7\n"), 7104, 1, L"12O4.5"},
        {"cut by the end of the file", open + point + "0\nPOINT\n10\n5002\n", 7103, 1, nullptr},
        {"a polyline out of step",
         Entities(point + "0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n101\n20\n201\n0\nVERTEX\n10\n102\n0\nSEQEND\n"),
         8401, 1, nullptr},
        {"a vertex with a value out of step",
         Entities(point + "0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n101\n20\nAcDbVertex\n0\nSEQEND\n"), 7104, 1,
         L"AcDbVertex"},
        {"a line without its end point", Entities(point + "0\nLINE\n10\n0\n20\n0\n"), 8401, 1, nullptr},
        {"a polyline cut in its vertices", open + point + "0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n", 7103,
         1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDxfDrawing d;
        ASSERT_TRUE(d.ReadBytes(c.bytes, 0));
        EXPECT_EQ(d.ProblemId(), c.problem);
        EXPECT_EQ(d.DamagedEntities(), c.damaged);
        const std::wstring said = d.Problem();
        EXPECT_GT(d.FirstDamagedLine(), 0u);
        // The text of message 8401, filled with the count 1 and the line, must be part of the
        // message even where ProblemId is 7103 or 7104.
        EXPECT_NE(said.find(FormatW(LoadStringW(8401).c_str(), 1, static_cast<int>(d.FirstDamagedLine()))),
                  std::wstring::npos)
            << WideToUtf8(said);
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::wstring::npos) << WideToUtf8(said);
        }
        // One sound point remains, so both bounds of each axis are equal; any coordinate of the
        // damaged record that slipped in, such as 5002 or 101, would move one of them.
        ASSERT_EQ(Count(d), 1u);
        double n0, n1, e0, e1;
        ASSERT_TRUE(d.GetExtents(n0, n1, e0, e1));
        EXPECT_EQ(n0, 200);
        EXPECT_EQ(n1, 200);
        EXPECT_EQ(e0, 100);
        EXPECT_EQ(e1, 100);
    }
    // Blanks around a number are no damage; hexadecimal handles are no numbers anyway.
    CDxfDrawing d;
    ASSERT_TRUE(d.ReadBytes(Entities("0\nPOINT\n5\n1F\n10\n 100 \n20\n200  \n"), 0));
    EXPECT_EQ(d.ProblemId(), 0u);
    EXPECT_EQ(Count(d), 1u);
}

// A line lost from the middle of a drawing puts every pair after it out of step: code
// lines are read as values and values as codes. The message says that damage once,
// with the line of the first record it spoiled, and lists as kinds passed over only what are kinds:
// numbers read where a kind stands are damage, not kinds.
TEST_F(DxfReaderTest, GroupLinesOutOfStepAreSaidAsDamageNotAsKinds)
{
    std::string all;
    {
        std::ifstream in(Host(Make("r2000")), std::ios::binary);
        all.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The value line of the first line's layer goes.
    const size_t line = all.find("\nLINE\n", all.find("ENTITIES"));
    ASSERT_NE(line, std::string::npos);
    // The match is five characters long, from the line end before the code to the one after it, so
    // adding 5 gives the first character of the value line.
    const size_t layerValue = all.find("\n  8\n", line) + 5;
    // The damage starts with that line's record, its "0" line.
    const size_t recordLine = static_cast<size_t>(std::count(all.begin(), all.begin() + line, '\n')) + 1;
    // The value goes together with its line end, so the next line moves into its place. From 8,
    // Walls, 10, 1.5 there remains 8, 10, 1.5: "10" becomes the layer name and "1.5" is read as a
    // code.
    all.erase(layerValue, all.find('\n', layerValue) + 1 - layerValue);
    CDxfDrawing d;
    ASSERT_TRUE(d.ReadBytes(all, 0));
    EXPECT_EQ(d.ProblemId(), 7105u);
    for (const auto& [kind, n] : d.PassedOver())
        EXPECT_TRUE(std::any_of(kind.begin(), kind.end(), [](char c) { return std::isalpha(c); })) << kind << " " << n;
    EXPECT_GT(d.DamagedEntities(), 0u);
    const std::wstring said = d.Problem();
    EXPECT_NE(said.find(FormatW(LoadStringW(8401).c_str(), static_cast<int>(d.DamagedEntities()),
                                static_cast<int>(recordLine))),
              std::wstring::npos)
        << WideToUtf8(said) << " (the record on line " << recordLine << ")";
}

TEST_F(DxfReaderTest, FilesThatCannotBeReadAreRefusedByTheBackgroundListWithTheirReason)
{
    WriteHost(L"\\Maps\\good.dxf", Entities("0\nPOINT\n10\n10\n20\n20\n"));
    WriteHost(L"\\Maps\\other.dxf", Entities("0\nPOINT\n10\n-5\n20\n40\n"));
    WriteHost(L"\\Maps\\binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
    // A sparse file larger than the reader takes costs no disk space.
    std::filesystem::resize_file((WriteHost(L"\\Maps\\huge.dxf", ""), Host(L"\\Maps\\huge.dxf")),
                                 CDxfDrawing::kMaxFileBytes + 1);
    CBackgroundList list;
    // The blanks after the file name are part of the test: the entry must load in spite of them.
    list.LoadFile({1, L"\\Maps\\good.dxf  ", 8, L"", L"", L""}, 0);
    list.LoadFile({0, L"\\Maps\\other.dxf", 8, L"", L"", L""}, 0);  // disabled
    list.LoadFile({1, L"\\Maps\\missing.dxf", 8, L"", L"", L""}, 0);
    list.LoadFile({1, L"\\Maps\\binary.dxf", 8, L"", L"", L""}, 0);
    list.LoadFile({1, L"\\Maps\\huge.dxf", 8, L"", L"", L""}, 0);
    // Of five entries one loads. The disabled and the missing one are left out without a message,
    // so only the binary and the oversized file appear among the problems, in the order they were
    // tried.
    ASSERT_EQ(list.GetCount(), 1u);
    const auto problems = list.TakeProblems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find(L"binary.dxf"), std::wstring::npos);
    EXPECT_NE(problems[1].find(L"huge.dxf"), std::wstring::npos);
    EXPECT_NE(problems[0], problems[1]);

    list.LoadFile({1, L"\\Maps\\other.dxf", 8, L"", L"", L""}, 0);
    double n0, n1, e0, e1;
    // The extent spans both drawings: northings 20 and 40 give 20 to 40, eastings 10 and -5 give
    // -5 to 10. So the first drawing stayed in the list while the others were refused.
    ASSERT_TRUE(list.GetExtents(n0, n1, e0, e1));
    EXPECT_EQ(n0, 20);
    EXPECT_EQ(n1, 40);
    EXPECT_EQ(e0, -5);
    EXPECT_EQ(e1, 10);
    list.RemoveAll();
    EXPECT_FALSE(list.GetExtents(n0, n1, e0, e1));
}

// What a drawing read holds, as text: each entity's kind, layer, place in a block and
// extent, then the tables, the damage and the message.
std::string Fingerprint(const CDxfDrawing& d)
{
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so equal text means equal
    // coordinates and not merely close ones.
    out.precision(17);
    for (const auto& e : d.Entities()) {
        // Zeroed because the values are printed even when there is no extent; unset ones could
        // make two equal drawings differ.
        double n0 = 0, n1 = 0, e0 = 0, e1 = 0;
        const bool measured = e->GetExtents(n0, n1, e0, e1);
        const CDxfEntity& entity = *e;
        out << typeid(entity).name() << ' ' << WideToUtf8(*e->layerName) << ' ' << e->inBlock << ' ' << measured << ' '
            << n0 << ' ' << n1 << ' ' << e0 << ' ' << e1;
        if (auto* t = dynamic_cast<const CDxfText*>(e.get())) out << ' ' << WideToUtf8(t->text);
        if (auto* p = dynamic_cast<const CDxfPolyline*>(e.get())) out << " v" << p->vertices.size();
        out << '\n';
    }
    for (const auto& l : d.Layers()) out << "layer " << WideToUtf8(l->name) << ' ' << l->colorIndex << '\n';
    out << "blocks " << d.Blocks().size() << " damaged " << d.DamagedEntities() << " problem " << d.ProblemId() << ' '
        << WideToUtf8(d.Problem()) << '\n';
    for (const auto& [kind, n] : d.PassedOver()) out << kind << ' ' << n << '\n';
    return out.str();
}

// A file is read a block at a time: wherever a block ends (inside a line, between a
// CR and its LF, inside a long value), the drawing read is the same.
TEST_F(DxfReaderTest, WhereverABlockEndsTheDrawingIsTheSame)
{
    std::string all;
    {
        std::ifstream in(Host(Make("all")), std::ios::binary);
        all.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string cr = all;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    // The value of 70000 characters is longer than 17 blocks of 4099, so it must be put together
    // from many blocks. The records after it show that reading goes on in step.
    const std::string longText = Entities("0\nTEXT\n10\n1\n20\n2\n1\n" + std::string(70000, 'x') +
                                          "\r\n0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n2\n"
                                          "0\nSEQEND\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n");
    const std::string cases[] = {
        all,
        cr,
        longText,
        Entities("0\nPOINT\n10\n1\n20\n2\n0\nPOINT\n10\n12O4.5\n20\n7\n0\nLINE\n10\n0\n20\n0\n"),
        "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n0\n",
        "0\nSECTION\n2\nENTITIES\n0\nPOINT\nten\n1\n20\n2\n0\nENDSEC\n0\nEOF\nx\n  \n",
        "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n2\n0\nPOINT\n10\n5002\n",
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        CDxfDrawing whole;
        // The result is not checked here, as several cases are damaged on purpose. What counts is
        // that damage, line numbers and message also come out the same, and Fingerprint includes
        // them.
        whole.ReadBytes(cases[c], 0);
        const std::string expected = Fingerprint(whole);
        ASSERT_FALSE(expected.empty());
        // Blocks of 1 end after every byte and so part every CR from its LF and every digit from
        // the next. The larger sizes hold whole lines and cut only some of them.
        for (size_t block : {1, 2, 3, 7, 64, 4099}) {
            CDxfDrawing d;
            d.ReadBytes(cases[c], 0, block);
            EXPECT_EQ(Fingerprint(d), expected) << "case " << c << ", blocks of " << block;
        }
    }
}

// Keeps the value of each progress message in the order of arrival. Other messages go on to the
// base class, so the window is still created and destroyed in the usual way.
class ProgressWindow : public Window {
public:
    std::vector<int> seen;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_LOADPROGRESS) {
            seen.push_back(static_cast<int>(wParam));
            return 0;
        }
        return Window::WindowProc(msg, wParam, lParam);
    }
};

TEST_F(DxfReaderTest, ProgressRunsFromZeroToAHundred)
{
    ProgressWindow w;
    ASSERT_TRUE(w.CreateWindowObject(L"Progress", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
    CDxfDrawing d;
    // The test runs no message loop, so the progress messages must have reached WindowProc by the
    // time Read returns.
    ASSERT_TRUE(d.Read(Make("all"), w.GetSafeHwnd()));
    // Stops the test on too few messages before front() and back() are used, which must not be
    // called on an empty vector.
    ASSERT_GE(w.seen.size(), 10u);
    EXPECT_EQ(w.seen.front(), 0);
    EXPECT_EQ(w.seen.back(), 100);
    // Equal neighbours pass: progress may repeat a value but must not fall back.
    EXPECT_TRUE(std::is_sorted(w.seen.begin(), w.seen.end()));
    DestroyWindow(w.GetSafeHwnd());
}

}  // namespace
