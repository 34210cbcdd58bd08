// The program's frame with a data file of a few stored elements: a point, a
// line and a surface, with Chinese names and extended properties.
#pragma once

#include "AppTestEnv.h"

#include "datastore/SogLine.h"
#include "platform/base/Text.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"

#include <memory>
#include <string>
#include <vector>

inline const std::wstring kRecordDataFolder = L"\\Application Data\\PLProject\\Data";

inline SolutionRecord RecordFix(double lat, double lon, double h, float sigma = 0.02f)
{
    SolutionRecord r;
    r.valid = 1;
    r.latitude = lat;
    r.longitude = lon;
    r.height = h;
    r.pdop = 1.8;
    r.hdop = 1.0;
    r.vdop = 1.5;
    r.satsUsed = 9;
    r.statusText = L"Dif 3D";
    r.solutionType = 4;
    r.residualSigma = sigma;
    r.localYear = 2025;
    r.localMonth = 12;
    r.localDay = 12;
    r.localHour = 8;
    r.localMinute = 40;
    r.localSecond = 5.0;
    r.gpsWeek = 2396;
    r.gpsSeconds = 434405.0;
    return r;
}

struct StoredElement {
    FeatureAttributes attributes;
    std::vector<SolutionRecord> vertices;
};

// P1: a point; 路线: a line of three vertices (the middle one over the STD
// limit); 地块: a surface of four; with antenna heights 1.5, 2.0, 1.8.
inline std::vector<StoredElement> SampleElements()
{
    std::vector<StoredElement> e(3);
    e[0].attributes = {L"P1", L"界桩", kFormPoint, 1, 1.5, {L"红色", L"A"}};
    e[0].vertices = {RecordFix(30.5, 114.3, 25.0)};
    e[1].attributes = {L"路线", L"道路", kFormLine, 2, 2.0, {L"沥青"}};
    e[1].vertices = {RecordFix(30.5001, 114.3001, 26.0), RecordFix(30.5002, 114.3003, 26.5, 0.5f),
                     RecordFix(30.5004, 114.3004, 27.0)};
    e[2].attributes = {L"地块", L"", kFormSurface, 3, 1.8, {}};
    e[2].vertices = {RecordFix(30.501, 114.301, 30.0), RecordFix(30.501, 114.302, 30.0),
                     RecordFix(30.502, 114.302, 30.0), RecordFix(30.502, 114.301, 30.0)};
    return e;
}

inline std::string SogText(const std::vector<StoredElement>& elements)
{
    std::wstring text;
    for (const StoredElement& e : elements)
        for (size_t i = 0; i < e.vertices.size(); ++i)
            text += FormatSogLine(e.attributes, static_cast<int32_t>(i), e.vertices[i]);
    return WideToMb(text);
}

class RecordScreensTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartIn(LANG_ID_ENGLISH);
    }
    void TearDown() override
    {
        if (driver_) {
            EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
            EXPECT_EQ(driver_->UnusedDialogScripts(), 0u) << "a dialog the test waited for never came";
            EXPECT_EQ(driver_->UnusedMenuScripts(), 0u) << "a menu the test waited for never came";
        }
        driver_.reset();
        AppTest::TearDown();
    }
    void StartIn(LANGID lang)
    {
        driver_.reset();
        if (app_)
            Stop();
        UseLanguage(lang);
        Start();
        driver_ = std::make_unique<UiTestDriver>();
    }
    UiTestDriver& D() { return *driver_; }
    std::wstring SogPath() const { return Frame().m_dataFile.FilePath(); }
    // Writes the elements as the open data file's content and loads it.
    void LoadElements(const std::vector<StoredElement>& elements)
    {
        const std::wstring name = Frame().m_project.info.strDataFileName;
        WriteDeviceFile(kRecordDataFolder + L"\\" + name, SogText(elements));
        ASSERT_TRUE(Frame().OpenDataFile(name));
    }
    std::string LogText() const { return ReadDeviceFile(Frame().m_project.strLogFile); }
    // Message boxes raised since the driver started, newest last.
    std::vector<MessageBoxRecord> Boxes() { return D().Boxes().Boxes(); }

    std::unique_ptr<UiTestDriver> driver_;
};
