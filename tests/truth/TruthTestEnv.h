// The program's real frame on a fresh device root, in the language of the
// test's parameter, with fixes fed through the receiver road as the port
// hands them: elements stored by the store key and the record dialogs, the
// map's pixels read where an independent peer puts the stored positions.
#pragma once

#include "tests/records/RecordTestSupport.h"

#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "geodesy/CoordSysParams.h"
#include "mapview/screens/GraphView.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Screen.h"
#include "shell/app/AppIds.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "tests/geodesy/PeerRun.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

inline constexpr UINT kZoomAllCommand = 32874;

// The map's colours of a point, a line and a surface.
inline constexpr COLORREF kPointBlue = RGB(0, 0, 255);
inline constexpr COLORREF kLineGreen = RGB(0, 255, 0);
inline constexpr COLORREF kSurfaceFill = RGB(51, 185, 255);

// Runs a command; its standard output, and its exit status in `status`.
inline std::string RunTool(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

// One stored vertex as the data file keeps it: latitude, longitude, height,
// GPS week and seconds (fields 4, 5, 6, 18 and 19 of its line).
struct SogVertex {
    std::string name;
    double latitude = 0, longitude = 0, height = 0;
    int week = 0;
    double seconds = 0;
    std::string localTime;  // field 17
};

inline std::vector<SogVertex> ReadSogVertices(const std::string& text)
{
    std::vector<SogVertex> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');)
            f.push_back(field);
        if (f.size() < 20)
            continue;
        SogVertex v;
        v.name = f[3];
        v.latitude = std::stod(f[4]);
        v.longitude = std::stod(f[5]);
        v.height = std::stod(f[6]);
        v.localTime = f[17];
        v.week = std::stoi(f[18]);
        v.seconds = std::stod(f[19]);
        out.push_back(v);
    }
    return out;
}

class TruthTest : public RecordTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        StartProgram(GetParam());
        PastTheStartingTicks();
        SetRecording();
        // The site's zone: Gauss-Kruger on the WGS-84 ellipsoid, central meridian 117 E.
        CoordSysParams cs = DefaultCoordSysParams();
        cs.szdDa = 6378137.0;
        cs.szdDf = 298.257223563;
        cs.szdCenter = 117.0;
        Frame().ApplyCoordSys(cs);
    }
    // Every answer, dialog script and menu choice the journey prepared was used:
    // a box or dialog that never came is a road the program did not take.
    void TearDown() override
    {
        if (driver_) {
            EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u) << "a message box the test answered never came";
            EXPECT_EQ(D().UnusedDialogScripts(), 0u) << "a dialog the test waited for never came";
            EXPECT_EQ(D().UnusedMenuScripts(), 0u) << "a menu the test waited for never came";
        }
        RecordTest::TearDown();
    }
    // Any fix is good enough to store, and a vertex is due every second.
    void SetRecording()
    {
        RecordPar& p = Frame().m_params.m_RecordPar;
        p.nRecordForm = 0;
        p.nElementInterval = 1;
    }
    // The third tick opens the correction link, whose port these tests do not have:
    // its warning answered, later ticks of the clock raise nothing.
    void PastTheStartingTicks()
    {
        D().Boxes().Answer(IDOK);
        AdvanceClock(2000);
        PumpUntilIdle();
        ASSERT_EQ(D().Boxes().UnusedAnswers(), 0u);
    }
    // Stops the program and starts it again on the same device root.
    void Restart()
    {
        driver_.reset();
        Stop();
        StartProgram(GetParam());
        PastTheStartingTicks();
        SetRecording();
    }
    std::wstring Text(UINT id) const { return LoadStringW(id); }
    // The residual and the height the stored fixes report.
    float fixSigma_ = 0.02f;
    float fixHeight_ = 50.0f;

    // A new element by the store key: the record dialog collects the fix at
    // `second` (`north`, `east` metres off the place), the create dialog gets
    // the form, the typed name and `settings`.
    void StoreElement(int form, const std::wstring& name, int second, double north, double east,
                      const std::function<void(CDialog&)>& settings = {},
                      const std::function<void(CDialog&)>& collected = {})
    {
        using Rec = CDataFileRecordCorDlg;
        using Create = CDataFileRecordCreateDlg;
        D().OnNextDialog(Rec::kTemplate, [=, this](CDialog& rec) {
            FeedFix(second, north, east, fixSigma_, fixHeight_);
            if (collected)
                collected(rec);
            D().OnNextDialog(Create::kTemplate, [=, this](CDialog& c) {
                D().SelectListRow(Create::kFormList, form, &c);
                D().SetEditText(Create::kName, name, &c);
                if (settings)
                    settings(c);
                D().Click(IDOK, &c);
            });
            D().Click(IDOK, &rec);
        });
        D().Key(kVkStore);
        D().Pump();
    }
    // A line or surface of `count` vertices taken by time, one a second along `corners`.
    void StoreByTime(int form, const std::wstring& name, int first, const std::vector<std::pair<double, double>>& corners)
    {
        using Create = CDataFileRecordCreateDlg;
        // The number combo offers "Absoluteness", 1, 3, 5...: index 2 is three vertices.
        ASSERT_EQ(corners.size(), 3u);
        StoreElement(form, name, first, corners[0].first, corners[0].second, [this](CDialog& c) {
            D().SelectCombo(Create::kNumber, 2, &c);
            D().SelectCombo(Create::kElementMode, 1, &c);
        });
        ASSERT_TRUE(Frame().AutoRecording());
        for (size_t i = 1; i < corners.size(); ++i)
            FeedFix(first + static_cast<int>(i), corners[i].first, corners[i].second);
        ASSERT_FALSE(Frame().AutoRecording());
    }

    // A section of the status line's main menu, then a command of a sub-menu bar button.
    void SubMenu(UINT section, int button, UINT command)
    {
        ChooseSection(D(), Frame(), section);
        D().ChooseNextMenu(command);
        D().Click(button, Frame().SubMenuView());
        D().Pump();
    }
    // The map section, zoomed to all it holds; its backgrounds (none here) are
    // loaded two seconds after it is first shown, and only then does it paint whole.
    void ShowWholeMap()
    {
        SubMenu(ID_MAIN_MAP, IDC_SUB_MAP, kZoomAllCommand);
        AdvanceClock(2100);
        PumpUntilIdle();
        SubMenu(ID_MAIN_MAP, IDC_SUB_MAP, kZoomAllCommand);
    }

    // Grid north and east of stored positions by PROJ, in the installed
    // coordinate system (a transverse Mercator zone without corrections).
    std::vector<std::pair<double, double>> GridByProj(const std::vector<SogVertex>& vertices)
    {
        const CoordSysParams& cs = Frame().m_coordSys;
        EXPECT_TRUE(cs.nTouYin == 0 || cs.nTouYin == 1 || cs.nTouYin == 2) << cs.nTouYin;
        char command[256];
        std::snprintf(command, sizeof command,
                      "cct -d 4 +proj=tmerc +a=%.4f +rf=%.9f +lon_0=%.9f +k=%.9f +x_0=%.4f +y_0=%.4f", cs.szdDa,
                      cs.szdDf, cs.szdCenter, cs.szdTk, cs.szlTy, cs.szlTx);
        std::string input;
        for (const SogVertex& v : vertices) {
            char line[128];
            std::snprintf(line, sizeof line, "%.10f %.10f %.3f 0\n", v.longitude, v.latitude, v.height);
            input += line;
        }
        const PeerResult cct = RunPeer(command, input);
        EXPECT_TRUE(cct.ok) << cct.error;
        std::vector<std::pair<double, double>> grid;
        for (const std::string& line : cct.lines)
            if (const std::vector<double> n = NumbersOf(line); n.size() >= 2)
                grid.push_back({n[1], n[0]});
        EXPECT_EQ(grid.size(), vertices.size());
        return grid;
    }
    // The screen point of a world point on the map view.
    POINT OnScreen(double north, double east)
    {
        CView* view = Frame().MasterFrame()->FindView(11);
        EXPECT_NE(view, nullptr);
        int x = 0, y = 0;
        Frame().m_graphPar.WorldToScreen(north, east, x, y);
        POINT p{x, y};
        if (view)
            view->ClientToScreen(&p);
        return p;
    }
    // Pixels of `colour` within `radius` of a world point on the map.
    int PixelsNear(double north, double east, COLORREF colour, int radius)
    {
        const POINT c = OnScreen(north, east);
        const Surface& s = *ScreenSurface();
        int count = 0;
        for (int y = c.y - radius; y <= c.y + radius; ++y)
            for (int x = c.x - radius; x <= c.x + radius; ++x)
                if (x >= 0 && y >= 0 && x < s.Width() && y < s.Height())
                    count += ColorFromPixel(s.At(x, y)) == colour;
        return count;
    }
};
