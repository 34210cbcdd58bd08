// The view transform and its settings file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/IoFaults.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "tests/mapview/MapTestSupport.h"

namespace {

// Checks a view's world-to-screen transform, and that its settings survive being saved, failing to
// save, and being loaded from damaged text. The transform tests work in memory on a bare GraphPar.
// The file tests use this fixture, because their device paths must resolve under a host directory.
// They write through one GraphPar and read back through a fresh one, so what is compared comes
// from the file and not from the writer's memory.
class GraphParTest : public MapDeviceRoot {};

TEST(GraphPar, WorldAndScreenMeetAtTheCornerPoints)
{
    GraphPar v;
    v.SetClientRect(0, 0, 480, 400);
    int X = 0, Y = 0;
    // World arguments are north then east. X grows with east and Y falls as north grows, so at the
    // starting scale of 1 this gives X = 20 and Y = 400 - 10 = 390.
    v.WorldToScreen(10, 20, X, Y);
    EXPECT_EQ(X, 20);
    EXPECT_EQ(Y, 390);
    double n = 0, e = 0;
    v.ScreenToWorld(20, 390, n, e);
    EXPECT_DOUBLE_EQ(n, 10);
    EXPECT_DOUBLE_EQ(e, 20);

    // Truncation is toward zero: -0.7 becomes 0, not -1.
    v.WorldToScreen(10, -1.2, X, Y);
    // The -0.7 is -1.2 with a half added before the cut; cutting -1.2 itself would give -1.
    EXPECT_EQ(X, 0);

    EXPECT_EQ(v.LengthToPixels(10.0), 10);
    v.SetScale(0.5);
    EXPECT_EQ(v.LengthToPixels(10.0), 20);
    // The setter takes 0, so the conversions themselves must avoid dividing by it; they answer 0,
    // and the point lands at 0,0.
    v.SetScale(0);
    EXPECT_EQ(v.LengthToPixels(10.0), 0);
    v.WorldToScreen(10, 20, X, Y);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
}

TEST(GraphPar, RotationTurnsNorthTowardEastAndScreenToWorldUndoesIt)
{
    GraphPar v;
    v.SetClientRect(0, 0, 480, 400);
    v.SetRotateUse(1);
    v.SetRotateAngle(90);
    const GraphPoint r = v.Rotate(GraphPoint{10, 0, 5}, false);
    EXPECT_NEAR(r.dCoorx, 0, 1e-12);
    EXPECT_NEAR(r.dCoory, 10, 1e-12);
    EXPECT_EQ(r.dCoorh, 5);
    int X = 0, Y = 0;
    v.WorldToScreen(10, 0, X, Y);
    double n = 0, e = 0;
    v.ScreenToWorld(X, Y, n, e);
    // WorldToScreen gives whole pixels, and at scale 1 a pixel is one world unit, so the way back
    // can be off by up to that much.
    EXPECT_NEAR(n, 10, 1.0);
    EXPECT_NEAR(e, 0, 1.0);
}

TEST(GraphPar, FarPointsAtFineScalesStayFarInsteadOfWrapping)
{
    GraphPar v;
    v.SetClientRect(0, 0, 480, 538);
    v.SetScale(1e-4);
    int X = 0, Y = 0;
    // East gives 500000 / 1e-4 = 5e9 pixels and north 3e10, both beyond a 32-bit int, so each is
    // held at a billion with its sign kept.
    v.WorldToScreen(3000000, 500000, X, Y);
    EXPECT_EQ(X, 1000000000);
    EXPECT_EQ(Y, -1000000000);
    // A NaN north has no side to lie on, so only the size of Y is checked, while X still follows
    // its own east.
    v.WorldToScreen(std::numeric_limits<double>::quiet_NaN(), -3000000, X, Y);
    EXPECT_EQ(X, -1000000000);
    EXPECT_EQ(std::abs(Y), 1000000000);
}

TEST_F(GraphParTest, SavesOnlyWhatChangedAndLoadsWhatIsThere)
{
    std::filesystem::create_directories(Host(L"\\Project"));
    GraphPar v;
    v.SetFilePath(L"\\Project\\GraphPar");
    EXPECT_FALSE(v.SaveIfChanged());
    v.SetAutoCenter(1);
    EXPECT_FALSE(v.SaveIfChanged());
    v.SetScale(2.0);
    EXPECT_TRUE(v.SaveIfChanged());
    // The save before this cleared the pending change. False here means nothing to write; the same
    // false also reports a failed write.
    EXPECT_FALSE(v.SaveIfChanged());

    v.SetStartCor(3000000.25, 500000.5, 12);
    v.SetRotateUse(1);
    v.SetRotateAngle(33.5);
    v.SetRotateCor(1, 2, 3);
    // Must come after the setters above: no other save follows, so the start point and rotation
    // reach the file only through this one.
    v.SetBackColor(RGB(10, 20, 30));  // saves at once

    GraphPar w;
    w.SetFilePath(L"\\Project\\GraphPar");
    ASSERT_TRUE(w.Load());
    EXPECT_DOUBLE_EQ(w.GetStartCor().dCoorx, 3000000.25);
    EXPECT_DOUBLE_EQ(w.GetStartCor().dCoory, 500000.5);
    EXPECT_DOUBLE_EQ(w.GetScale(), 2.0);
    EXPECT_EQ(w.GetRotateUse(), 1);
    EXPECT_DOUBLE_EQ(w.GetRotateAngle(), 33.5);
    EXPECT_DOUBLE_EQ(w.GetRotateCor().dCoory, 2);
    EXPECT_EQ(w.GetBackColor(), RGB(10, 20, 30));
    EXPECT_EQ(w.GetAutoCenter(), 1);

    GraphPar none;
    EXPECT_FALSE(none.Load());
    none.SetFilePath(L"\\Project\\Missing");
    EXPECT_FALSE(none.Load());
}

// A full card: the failed save is said once in a Warning box, until a save works
// again; the file keeps its last good values and the change is saved once there is room.
TEST_F(GraphParTest, AFailedSaveIsSaidOnceAndTriedAgain)
{
    std::filesystem::create_directories(Host(L"\\Project"));
    GraphPar v;
    v.SetFilePath(L"\\Project\\GraphPar");
    v.SetScale(2.0);
    ASSERT_TRUE(v.SaveIfChanged());
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK).Answer(IDOK);  // a third box would be one too many
    // Reads through a new GraphPar, so it shows the file's scale and not the unsaved one in v; -1
    // means the file did not load.
    auto scaleOnFile = [] {
        GraphPar w;
        w.SetFilePath(L"\\Project\\GraphPar");
        return w.Load() ? w.GetScale() : -1.0;
    };
    {
        // The fault lasts as long as this object, so the block's end is what makes room again.
        IoFaultInjector full;
        full.FailAtByte(0);
        v.SetScale(3.0);
        EXPECT_FALSE(v.SaveIfChanged());
        v.SetBackColor(RGB(1, 2, 3));  // saves at once, fails again
        EXPECT_FALSE(v.Save());
        // Three saves have failed by now, yet only one box was shown.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
        EXPECT_NE(boxes.Boxes()[0].text.find(L"GraphPar"), std::wstring::npos) << boxes.Boxes()[0].text;
        // The system's reason, in the program's language ("No space left on device").
        EXPECT_NE(boxes.Boxes()[0].text.find(LoadStringW(8700 + ENOSPC)), std::wstring::npos) << boxes.Boxes()[0].text;
        EXPECT_EQ(scaleOnFile(), 2.0);
    }
    // No setter runs between the failure and this call, so true proves the failed change was still
    // pending. This success also lets the next failure be reported.
    EXPECT_TRUE(v.SaveIfChanged());
    EXPECT_EQ(scaleOnFile(), 3.0);
    IoFaultInjector broken;
    // Here the failure comes at the rename, and the file under the real name must still hold 3.0.
    broken.FailRename();
    v.SetScale(4.0);
    EXPECT_FALSE(v.SaveIfChanged());
    EXPECT_EQ(boxes.Boxes().size(), 2u) << "a new failure after a success is said again";
    EXPECT_EQ(scaleOnFile(), 3.0);
}

TEST_F(GraphParTest, ADamagedFileNeverRestoresAnUnusableView)
{
    struct Case {
        const char* text;
        double scale;
        double startNorth;
        COLORREF color;
    };
    // Expected values of 1.0, 0 and white are a new view's own, meaning the key was absent or
    // refused. Zero is refused as a scale but is a valid colour, black.
    const Case cases[] = {
        {"", 1.0, 0, RGB(255, 255, 255)},  // no key at all: nothing changes
        {"[GraphPar.dScale]0.0000000000\r\n", 1.0, 0, RGB(255, 255, 255)},
        {"[GraphPar.dScale]-3\r\n", 1.0, 0, RGB(255, 255, 255)},
        {"[GraphPar.dScale]nan\r\n[GraphPar.StartCor.dCoorx]inf\r\n", 1.0, 0, RGB(255, 255, 255)},
        {"[GraphPar.dScale]0.25\r\n[GraphPar.StartCor.dCoorx]12.5\r\n", 0.25, 12.5, RGB(255, 255, 255)},
        {"[GraphPar.clrBackGround]0\r\n", 1.0, 0, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        WriteHost(L"\\Project\\GraphPar", c.text);
        // A new view for each case, so a value accepted from one text can't pass for a default in
        // the next.
        GraphPar v;
        v.SetFilePath(L"\\Project\\GraphPar");
        // Load succeeds even when it refuses values; false is for a missing path or file.
        EXPECT_TRUE(v.Load()) << c.text;
        EXPECT_DOUBLE_EQ(v.GetScale(), c.scale) << c.text;
        EXPECT_DOUBLE_EQ(v.GetStartCor().dCoorx, c.startNorth) << c.text;
        EXPECT_EQ(v.GetBackColor(), c.color) << c.text;
    }
}

}  // namespace
