// Monitor on "Send": every record stored is told to the server over the
// correction link, here the receiver's network module on a pty the test
// reads, whoever stored it: the store key with its record dialog, a line's
// first vertex from the dialog and the vertices automatic recording adds.
// Each goes out as a GGA sentence carrying the record's key in code page 936,
// its checksum over those bytes.
#include "tests/receiver_road/GbkPeer.h"
#include "tests/receiver/PtyPair.h"
#include "tests/records/RecordTestSupport.h"
#include "tests/Waiting.h"

#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Text.h"
#include "shell/app/MasterFrame.h"

#include <fcntl.h>

namespace {
using RecordDlg = CDataFileRecordCorDlg;
using CreateDlg = CDataFileRecordCreateDlg;

constexpr int kOptionsView = 51, kMonitorButton = 1080, kMonitorDialog = 169, kSendList = 1070;

class MonitorUploadTest : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        ASSERT_FALSE(module_.Path().empty());
        fcntl(module_.Master(), F_SETFL, fcntl(module_.Master(), F_GETFL) | O_NONBLOCK);
        UseLanguage(LANG_ID_ENGLISH);
        boxes_->Answer(IDOK);  // the expansion port's restart note
        boxes_->Answer(IDOK);  // no receiver on its port at the first tick: the fixes are handed over here
        CommandLineOptions options;
        options.comPorts[3] = module_.Path();
        options.view = kOptionsView;
        Start(options);
        // The first tick installs the keyboard hook, the third connects through the module.
        AdvanceClock(3000);
        PumpUntilIdle();
        driver_ = std::make_unique<UiTestDriver>();
        ASSERT_TRUE(Frame().Link().IsOpen());
        Frame().m_params.m_RecordPar.AntPar.nMakesureMode = 0;
    }
    // The GGA sentences with a record key in what the module heard, as bytes.
    static std::vector<std::string> RecordUploadsIn(const std::string& heard)
    {
        std::vector<std::string> uploads;
        size_t start = 0;
        for (size_t end; (end = heard.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = heard.substr(start, end - start);
            // A record's key ends the sentence: "...,M,0,<key>*hh"; the timer's own uploads have none.
            if (line.rfind("$GPGGA,", 0) == 0 && line.find(",M,0,*") == std::string::npos)
                uploads.push_back(line);
        }
        return uploads;
    }
    // The record uploads once `count` of them reached the module: they go out
    // through the port's writer thread, so they come when that thread writes.
    std::vector<std::string> RecordUploads(size_t count)
    {
        ReadUntil(module_.Master(), heard_, [&](const std::string& h) { return RecordUploadsIn(h).size() >= count; });
        return RecordUploadsIn(heard_);
    }

    PtyPair module_;
    std::string heard_;
};

TEST_F(MonitorUploadTest, EveryStoredRecordIsSentWithItsChecksumOverTheBytesSent)
{
    // "Send" in the Monitor dialog of the options page.
    D().OnNextDialog(kMonitorDialog, [&](CDialog& d) {
        D().SelectCombo(kSendList, 0, &d);
        D().Click(IDOK, &d);
    });
    D().Click(kMonitorButton, Frame().MasterFrame()->FindView(kOptionsView));
    D().Pump();
    ASSERT_EQ(Frame().m_params.m_SurveillePar.bSendRecordData, 1);

    // A point by the store key, named and described in Chinese.
    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& rec) {
        FeedFix(0);
        D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& c) {
            D().SetEditText(CreateDlg::kName, L"点1", &c);
            TypeIntoCombo(CreateDlg::kProperty, L"界桩", c);
            D().Click(IDOK, &c);
        });
        D().Click(IDOK, &rec);
    });
    D().Key(kVkStore);
    D().Pump();
    ASSERT_EQ(RecordUploads(1).size(), 1u);

    // A line of three vertices, the later two recorded automatically by time.
    Frame().m_params.m_RecordPar.nElementInterval = 2;
    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& rec) {
        FeedFix(10);
        D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& c) {
            D().SelectListRow(CreateDlg::kFormList, kFormLine, &c);
            D().SetEditText(CreateDlg::kName, L"道路", &c);
            TypeIntoCombo(CreateDlg::kProperty, L"", c);
            D().SelectCombo(CreateDlg::kNumber, 2, &c);       // "3"
            D().SelectCombo(CreateDlg::kElementMode, 1, &c);  // "Auto-By Time"
            D().Click(IDOK, &c);
        });
        D().Click(IDOK, &rec);
    });
    D().Key(kVkStore);
    D().Pump();
    ASSERT_TRUE(Frame().AutoRecording());
    for (int s = 11; s <= 14; ++s)
        FeedFix(s, 1.0 * s);
    EXPECT_FALSE(Frame().AutoRecording());
    ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 2);
    EXPECT_EQ(Frame().m_dataFile.GetFeature(1)->vertices.size(), 3u);

    const std::vector<std::string> uploads = RecordUploads(4);
    ASSERT_EQ(uploads.size(), 4u);
    const std::vector<std::string> keys = gbk_peer::Encode({L"PT&点1&界桩", L"LINE&道路&"});
    ASSERT_EQ(keys.size(), 2u) << "python3 did not answer";
    for (size_t i = 0; i < uploads.size(); ++i) {
        const std::string& u = uploads[i];
        const size_t star = u.rfind('*');
        ASSERT_NE(star, std::string::npos) << u;
        // The key as Python's code page 936 makes it, then the checksum of the bytes that came.
        const std::string& key = keys[i == 0 ? 0 : 1];
        EXPECT_EQ(u.substr(star - key.size(), key.size()), key) << i;
        char checksum[4];
        std::snprintf(checksum, sizeof checksum, "%02X", gbk_peer::XorBetweenDollarAndStar(u));
        EXPECT_EQ(u.substr(star + 1), checksum) << i;
    }
}

TEST_F(MonitorUploadTest, ARecordTheDataFileDidNotTakeIsNotSent)
{
    Frame().m_params.m_SurveillePar.bSendRecordData = 1;
    const auto storeByKey = [&](const wchar_t* name) {
        D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& rec) {
            FeedFix(0);
            D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& c) {
                D().SetEditText(CreateDlg::kName, name, &c);
                D().Click(IDOK, &c);
            });
            D().Click(IDOK, &rec);
        });
        D().Key(kVkStore);
        D().Pump();
    };
    {
        // The data file refuses the record's line: the surveyor is told, the server is not.
        IoFaultInjector fault;
        fault.OnlyPathsContaining(".sog");
        fault.FailOpenForWrite();
        const size_t boxes = D().Boxes().Boxes().size();
        D().Boxes().Answer(IDOK);
        storeByKey(L"P1");
        ASSERT_GT(D().Boxes().Boxes().size(), boxes);
        EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Warning");
    }
    // Stored, it is sent; the refused one, had it gone, would have gone first through the same writer.
    storeByKey(L"P2");
    const std::vector<std::string> uploads = RecordUploads(1);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].find("PT&P2&"), std::string::npos) << uploads[0];
}

}  // namespace
