// The main frame's data-file services on the default project: new and open
// data files, refusals that leave the open data file in place, and the grid
// coordinates computed for the loaded records.
#include "AppTestEnv.h"

#include "OvtSdkSimulator.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/IoFaults.h"
#include "shell/app/MainFrame.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {
const std::wstring kData = L"Application Data\\PLProject\\Data\\";

class DataFileTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
        ASSERT_TRUE(boxes_->Boxes().empty()) << "a first start asks nothing";
    }
    // Records one point into the open data file.
    void RecordPoint(const std::wstring& name, const SolutionRecord& fix, double antenna)
    {
        CDataFileStore& store = Frame().m_dataFile;
        FeatureAttributes a;
        a.name = name;
        a.antennaHeight = antenna;
        ASSERT_TRUE(store.CreateFeature(a, nullptr));
        store.epochBuffer.Clear();
        ASSERT_TRUE(store.epochBuffer.AddEpoch(fix, false));
        ASSERT_TRUE(store.AppendCurrentFeature(true));
        store.EndCurrentFeature();
    }
    size_t NewBoxes() const { return boxes_->Boxes().size(); }
};
}  // namespace

TEST_F(DataFileTest, NewDataFileMakesItsFilesAndBecomesTheOpenOne)
{
    RecordPoint(L"P1", ReceivedFix(30.5, 114.3, 25.0), 1.5);
    ASSERT_TRUE(Frame().NewDataFile(L"Road.sog"));
    EXPECT_TRUE(std::filesystem::exists(Host(kData + L"Road.sog")));
    EXPECT_TRUE(std::filesystem::exists(Host(kData + L"Road.vrn")));
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 0);
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kData + L"Road.sog");
    EXPECT_EQ(Frame().m_dataFile.BackupPath(), L"Application Data\\PLProject\\Backup\\Road.bak");
    EXPECT_EQ(Frame().m_staticFile.Path(), kData + L"Road.vrn");
    EXPECT_EQ(Frame().m_project.info.strDataFileName, L"Road.sog");
    EXPECT_NE(ReadDeviceFile(L"\\Application Data\\PLProject\\PLProject.plp").find("[ProjectInfo.strDataFileName]Road.sog\r\n"),
              std::string::npos);
    // Names too short to carry ".sog" are refused silently.
    EXPECT_FALSE(Frame().NewDataFile(L"a.s"));
    EXPECT_EQ(NewBoxes(), 0u);
}

TEST_F(DataFileTest, NewDataFileNeverTakesOverAnExistingFile)
{
    RecordPoint(L"P1", ReceivedFix(30.5, 114.3, 25.0), 1.5);
    const std::string before = ReadDeviceFile(L"\\" + kData + L"PLProject.sog");
    ASSERT_FALSE(before.empty());
    boxes_->Answer(IDOK);
    EXPECT_FALSE(Frame().NewDataFile(L"PLProject.sog"));
    ASSERT_EQ(NewBoxes(), 1u);
    EXPECT_EQ(boxes_->Boxes().back().caption, L"错误");
    EXPECT_EQ(ReadDeviceFile(L"\\" + kData + L"PLProject.sog"), before);
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1) << "the open records stay";
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kData + L"PLProject.sog");
}

TEST_F(DataFileTest, FailedCreationRemovesWhatItMadeAndKeepsTheOpenFile)
{
    RecordPoint(L"P1", ReceivedFix(30.5, 114.3, 25.0), 1.5);
    // The .sog cannot be made: its name is a link into a folder that does not exist.
    std::filesystem::create_symlink("/nonexistent/pelagor/x.sog", Host(kData + L"Broken.sog"));
    boxes_->Answer(IDOK);
    EXPECT_FALSE(Frame().NewDataFile(L"Broken.sog"));
    ASSERT_EQ(NewBoxes(), 1u);
    EXPECT_NE(boxes_->Boxes().back().text.find(L"创建数据文件"), std::wstring::npos);
    EXPECT_NE(boxes_->Boxes().back().text.find(L"Broken.sog"), std::wstring::npos);
    EXPECT_FALSE(std::filesystem::exists(Host(kData + L"Broken.vrn"))) << "the .vrn this call made is gone";
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kData + L"PLProject.sog");
    EXPECT_EQ(Frame().m_project.info.strDataFileName, L"PLProject.sog");
}

TEST_F(DataFileTest, OpenDataFileLoadsAndComputesGridCoordinates)
{
    const SolutionRecord fix = ReceivedFix(30.5, 114.3, 25.0);
    RecordPoint(L"P1", fix, 1.5);
    ASSERT_TRUE(Frame().NewDataFile(L"Road.sog"));
    ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 0);

    ASSERT_TRUE(Frame().OpenDataFile(L"PLPROJECT.SOG"));
    ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
    const StoredVertex& v = Frame().m_dataFile.GetFeature(0)->vertices.at(0);
    double north = 0, east = 0, up = 0;
    Frame().WgsToLocal(fix.latitude, fix.longitude, fix.height, north, east, up);
    EXPECT_NEAR(v.north, north, 1e-6);
    EXPECT_NEAR(v.east, east, 1e-6);
    EXPECT_NEAR(v.up, up - 1.5, 1e-6) << "local height below the antenna";
    EXPECT_GT(std::abs(north), 1000.0) << "a projected coordinate, not the latitude";
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kData + L"PLPROJECT.sog");
    EXPECT_EQ(Frame().m_staticFile.Path(), kData + L"PLPROJECT.vrn");
    EXPECT_EQ(Frame().m_project.info.strDataFileName, L"Road.sog") << "opening does not change the project's file";

    // A file that cannot be read leaves the open one as it was.
    EXPECT_FALSE(Frame().OpenDataFile(L"Missing.sog"));
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kData + L"PLPROJECT.sog");
    EXPECT_EQ(Frame().m_staticFile.Path(), kData + L"PLPROJECT.vrn");
    EXPECT_FALSE(Frame().OpenDataFile(L"abc"));
}

TEST_F(DataFileTest, GridConversionAppliesCorrectionAndHeightFitting)
{
    CoordSysParams cs = Frame().m_coordSys;
    Frame().InstallCoordSys(cs);
    double n0 = 0, e0 = 0, h0 = 0;
    Frame().WgsToLocal(30.5, 114.3, 25.0, n0, e0, h0);

    cs.UseNum = 1;
    cs.szdCorrectX = 1.25;
    cs.szdCorrectY = -2.5;
    cs.szdCorrectH = 0.75;
    cs.nNiheMode = 1;
    cs.szdNiheA0 = 4.0;  // a constant height anomaly
    Frame().InstallCoordSys(cs);
    double n = 0, e = 0, h = 0;
    Frame().WgsToLocal(30.5, 114.3, 25.0, n, e, h);
    EXPECT_NEAR(n, n0 + 1.25, 1e-9);
    EXPECT_NEAR(e, e0 - 2.5, 1e-9);
    EXPECT_NEAR(h, h0 + 0.75 - 4.0, 1e-9);
}

// The static file's station header names the handheld by its device identifier part.
TEST_F(DataFileTest, StaticHeaderCarriesTheDeviceIdentifier)
{
    OvtSim::SetDeviceRoot(DeviceRoot());  // the handheld shares the program's device root
    ASSERT_TRUE(OvtSim::SetValue("system", "MachineUniqueIdentifier", L"OVT-27182818284-M4K2"));
    ASSERT_TRUE(Frame().NewDataFile(L"Static.sog"));
    Frame().StaticWriteHeader(ReceivedFix(30.5, 114.3, 25.0));
    std::ifstream vrn(Host(kData + L"Static.vrn"), std::ios::binary);
    std::string banner(50, '\0');
    ASSERT_TRUE(vrn.read(banner.data(), 50));
    EXPECT_EQ(banner, "QLM-GPS COLLECTED DATA\nS/N:27182818284CRS\nVer 85.0");
}

// A card that fills during static recording: the observation that did not fit
// leaves no part of itself in the file, and the failure is said once in a
// Warning box until a write works again; a new failure after that is said again.
TEST_F(DataFileTest, StaticFileThatCannotBeWrittenIsSaidOnceAndKeepsWholeBlocks)
{
    ASSERT_TRUE(Frame().NewDataFile(L"Static.sog"));
    Frame().StaticWriteHeader(ReceivedFix(30.5, 114.3, 25.0));
    const std::string block(600, 'o');
    const auto bytes = reinterpret_cast<const uint8_t*>(block.data());
    Frame().StaticAppend(bytes, block.size());
    const std::string before = ReadDeviceFile(L"\\" + kData + L"Static.vrn");
    boxes_->Answer(IDOK).Answer(IDOK);
    {
        IoFaultInjector full;
        full.FailAtByte(100);
        full.OnlyPathsContaining("Static.vrn");
        Frame().StaticAppend(bytes, block.size());
        Frame().StaticAppend(bytes, block.size());
    }
    ASSERT_EQ(NewBoxes(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].caption, L"Warning");
    EXPECT_NE(boxes_->Boxes()[0].text.find(L"Static.vrn"), std::wstring::npos) << boxes_->Boxes()[0].text;
    // The system's reason, in the program's language ("No space left on device").
    EXPECT_NE(boxes_->Boxes()[0].text.find(LoadStringW(8700 + ENOSPC)), std::wstring::npos) << boxes_->Boxes()[0].text;
    EXPECT_EQ(ReadDeviceFile(L"\\" + kData + L"Static.vrn"), before);

    Frame().StaticAppend(bytes, block.size());
    EXPECT_EQ(ReadDeviceFile(L"\\" + kData + L"Static.vrn"), before + block);
    {
        IoFaultInjector broken;
        broken.FailWriteCall(1);
        broken.OnlyPathsContaining("Static.vrn");
        Frame().StaticAppend(bytes, block.size());
    }
    EXPECT_EQ(NewBoxes(), 2u) << "a new failure after a write that worked is said again";
}

// On the first fix of a new data file the record dialog tags its first epoch
// before the frame writes the station header; a read-only folder refuses the
// header's rewrite while observations still go in. The header then comes first
// and nothing that was stored is lost; the refusal is said once.
TEST_F(DataFileTest, StaticHeaderGoesBeforeWhatTheFileHeld)
{
    ASSERT_TRUE(Frame().NewDataFile(L"Static.sog"));
    const std::wstring vrn = L"\\" + kData + L"Static.vrn";
    ASSERT_TRUE(Frame().StaticFile().AppendPointTag(L"2448_200000", 1.5, 10));
    const std::string tag = ReadDeviceFile(vrn);
    ASSERT_EQ(tag.size(), CStaticDataFile::kPointTagSize);
    boxes_->Answer(IDOK);
    ASSERT_TRUE(SetFileAttributesW(DeviceParent(vrn), FILE_ATTRIBUTE_READONLY));
    Frame().StaticWriteHeader(ReceivedFix(30.5, 114.3, 25.0));
    const std::string block(600, 'o');
    Frame().StaticAppend(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    Frame().StaticWriteHeader(ReceivedFix(30.5, 114.3, 25.0));
    ASSERT_TRUE(SetFileAttributesW(DeviceParent(vrn), FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(NewBoxes(), 1u);
    EXPECT_NE(boxes_->Boxes()[0].text.find(L"Static.vrn"), std::wstring::npos) << boxes_->Boxes()[0].text;
    EXPECT_EQ(ReadDeviceFile(vrn), tag + block);
    EXPECT_FALSE(Frame().StaticHasHeader());

    Frame().StaticWriteHeader(ReceivedFix(30.5, 114.3, 25.0));
    ASSERT_TRUE(Frame().StaticHasHeader());
    const std::string now = ReadDeviceFile(vrn);
    ASSERT_EQ(now.size(), CStaticDataFile::kHeaderSize + tag.size() + block.size());
    EXPECT_EQ(now.substr(0, 22), "QLM-GPS COLLECTED DATA");
    EXPECT_EQ(now.substr(CStaticDataFile::kHeaderSize), tag + block);
    EXPECT_EQ(NewBoxes(), 1u);
}

// Recording after a failed project switch goes on into the open project's data
// file, never into the project that could not be opened.
TEST_F(DataFileTest, ProjectWhoseDataFileWasDeletedIsNotOpened)
{
    RecordPoint(L"P1", ReceivedFix(30.5, 114.3, 25.0), 1.5);
    ProjectInfo other;
    other.strFullPathName = L"\\Job B\\B.plp";
    ASSERT_TRUE(Frame().m_project.Create(other));
    ASSERT_EQ(Frame().m_dataFile.FilePath(), L"\\Job B\\Data\\B.sog");
    ASSERT_TRUE(Frame().m_project.Open(L"\\Application Data\\PLProject\\PLProject.plp"));
    ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
    std::filesystem::remove(Host(L"\\Job B\\Data\\B.sog"));

    boxes_->Answer(IDOK);
    EXPECT_FALSE(Frame().m_project.Open(L"\\Job B\\B.plp"));
    ASSERT_EQ(NewBoxes(), 1u);
    EXPECT_NE(boxes_->Boxes().back().text.find(L"B.sog"), std::wstring::npos);
    EXPECT_EQ(Frame().m_project.strFolder, L"\\Application Data\\PLProject");
    EXPECT_EQ(Frame().m_dataFile.FilePath(), L"\\" + kData + L"PLProject.sog");
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);

    RecordPoint(L"P2", ReceivedFix(30.6, 114.3, 25.0), 1.5);
    const std::string sog = ReadDeviceFile(L"\\" + kData + L"PLProject.sog");
    EXPECT_EQ(std::count(sog.begin(), sog.end(), '\n'), 2);
    EXPECT_FALSE(std::filesystem::exists(Host(L"\\Job B\\Data\\B.sog")));
}
