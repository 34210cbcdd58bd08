// The barcode scanner through its public header: detection, settings, scans,
// clicks, trigger presses and failures told to receivers on the scanner window's
// thread in the order the device sent them, and each failure as its exception.
#include "DeviceFixture.h"

#include <OrvelVantrik/Scanner.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace S = OrvelVantrik::Scanner;

using devtest::Thrown;

namespace {

std::wstring Hex(const std::wstring& s)
{
    std::wstring out;
    for (wchar_t c : s) {
        wchar_t b[8];
        swprintf(b, 8, L"%04x", static_cast<unsigned>(c));
        out += b;
    }
    return out;
}

struct Receiver : S::ScannedDataReceiver {
    Recorder* rec;
    explicit Receiver(Recorder* r) : rec(r) {}
    void ScannedDataEventCallback(S::ScannedData const& d) override
    {
        rec->Add(L"scan " + std::to_wstring(d.SymbologyId) + L" [" + d.SymbologyName + L"] " + Hex(d.Data));
    }
    void TriggerEventCallback(S::TriggerState const& s) override { rec->Add(L"trigger " + std::to_wstring(s)); }
    void SingleClickEventCallback() override { rec->Add(L"click"); }
    void DoubleClickEventCallback(std::wstring const& t) override { rec->Add(L"double " + t); }
    void ScanFailedEventCallback(S::ScanFailedError const& e) override { rec->Add(L"failed " + std::to_wstring(e)); }
};

std::vector<uint8_t> Utf16(const std::wstring& s)
{
    std::vector<uint8_t> b;
    for (wchar_t c : s) {
        b.push_back(static_cast<uint8_t>(c & 0xFF));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
}

}  // namespace

TEST_F(DeviceTest, ScannerDetectionAndSettings)
{
    EXPECT_TRUE(S::ScannerSupported());
    EXPECT_TRUE(S::InternalScannerPresent());
    EXPECT_FALSE(S::ExternalScannerPresent());
    ASSERT_TRUE(OvtSim::SetValue("scanner", "ExternalScanner", L"1"));
    ASSERT_TRUE(OvtSim::SetValue("scanner", "ExternalScannerType", L"Ring Scanner RS1"));
    EXPECT_TRUE(S::ExternalScannerPresent());
    EXPECT_EQ(S::ExternalScannerType(), L"Ring Scanner RS1");
    EXPECT_EQ(S::InternalScannerType(), L"SE4500 2D Imager");

    const auto names = S::EnumerateScannerSettings();
    EXPECT_NE(std::find(names.begin(), names.end(), L"DecodeTimeout"), names.end());
    EXPECT_EQ(S::GetIntegerSetting(L"DecodeTimeout"), 5000);
    S::SetIntegerSetting(L"DecodeTimeout", 1200);
    S::ApplySettingChanges();
    EXPECT_EQ(S::GetIntegerSetting(L"DecodeTimeout"), 1200);
    EXPECT_EQ(OvtSim::GetValue("scanner", "Setting.DecodeTimeout"), L"1200");
    EXPECT_EQ(OvtSim::GetValue("scanner", "Reloads"), L"1");
    EXPECT_EQ(S::GetIntegerSetting(L""), 0);

    EXPECT_TRUE(S::ScannerEnabled());
    S::SetScannerEnabled(false);
    EXPECT_FALSE(S::ScannerEnabled());
    S::SetScannerEnabled(true);
    EXPECT_TRUE(S::ScannerEnabled());

    EXPECT_EQ(S::TranslateFromImagerSdkSymbology(S::TranslateToImagerSdkSymbology(S::SymbologyQrCode)),
              S::SymbologyQrCode);
    EXPECT_THROW(S::TranslateToImagerSdkSymbology(static_cast<S::BarcodeSymbology>(13)), std::runtime_error);
}

TEST_F(DeviceTest, ScannerEventsReachReceiversInOrderOnTheWindowThread)
{
    Recorder rec;
    Receiver a(&rec), b(&rec);
    S::RegisterWithScanner(&a);
    S::RegisterWithScanner(&b);
    ASSERT_TRUE(OvtSim::InjectScan(0x10B, Utf16(L"123")));
    ASSERT_TRUE(OvtSim::InjectScanText(13, L"x"));
    ASSERT_TRUE(OvtSim::InjectScanText(200, L"y"));
    ASSERT_TRUE(OvtSim::InjectScanFailure(7));
    ASSERT_TRUE(OvtSim::PressTrigger(true));  // dropped: trigger capture is off
    ASSERT_TRUE(OvtSim::InjectSingleClick());  // dropped: single clicks are off
    ASSERT_TRUE(OvtSim::InjectDoubleClick(L'A'));  // a scan by default
    // Binary 2-D data keeps its zeros and everything after them; the driver's own
    // terminator is not part of the data.
    ASSERT_TRUE(OvtSim::InjectScan(27, {0x41, 0, 0, 0, 0x42, 0, 0, 0, 0x7F}));
    ASSERT_TRUE(rec.WaitFor(12));
    const std::vector<std::wstring> first = {
        L"scan 11 [EAN 13] 003100320033", L"scan 11 [EAN 13] 003100320033",
        L"scan 13 [Unknown] 0078",        L"scan 13 [Unknown] 0078",
        L"scan 200 [Unknown] 0079",       L"scan 200 [Unknown] 0079",
        L"failed 7",                      L"failed 7",
        L"scan 0 [] 0041",                L"scan 0 [] 0041",
        L"scan 27 [Data Matrix] 004100000042", L"scan 27 [Data Matrix] 004100000042",
    };
    EXPECT_EQ(rec.Events(), first);
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());

    S::SetTriggerCaptureState(1);
    S::SetEnableSingleClickEvents(true);
    S::SetSendDoubleClicksAsBarcodes(false);
    S::DeregisterWithScanner(&b);
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    ASSERT_TRUE(OvtSim::InjectSingleClick());
    ASSERT_TRUE(OvtSim::InjectDoubleClick(L'Z'));
    ASSERT_TRUE(rec.WaitFor(16));  // the flags are read when the event arrives
    S::SetEnableDoubleClickEvents(false);
    ASSERT_TRUE(OvtSim::InjectDoubleClick(L'Q'));  // dropped
    // A software trigger over a barcode under the beam.
    ASSERT_TRUE(OvtSim::SetValue("scanner", "NextBarcode", L"4006381333931"));
    ASSERT_TRUE(OvtSim::SetValue("scanner", "NextSymbology", L"11"));
    S::Scan();
    ASSERT_TRUE(rec.WaitFor(17)) << testing::PrintToString(rec.Events());
    const auto all = rec.Events();
    const std::vector<std::wstring> second(all.begin() + 12, all.end());
    EXPECT_EQ(second, (std::vector<std::wstring>{L"trigger 1", L"trigger 0", L"click", L"double Z",
                                                 L"scan 11 [EAN 13] " + Hex(L"4006381333931")}));
    S::DeregisterWithScanner(&a);
    // With no receiver left the window is gone; a new registration hears each scan once.
    Recorder rec2;
    Receiver c(&rec2);
    S::RegisterWithScanner(&c);
    ASSERT_TRUE(OvtSim::InjectScanText(3, L"A1"));
    ASSERT_TRUE(rec2.WaitFor(1));
    S::DeregisterWithScanner(&c);
    EXPECT_EQ(rec2.Events(), (std::vector<std::wstring>{L"scan 3 [Code 128] 00410031"}));
    EXPECT_EQ(rec.Events().size(), 17u);
}

// The longest scan the driver holds (the longest 2-D code) arrives whole; a
// longer one is refused where it is made, or told as a failed scan, never cut.
TEST_F(DeviceTest, ScannerLongestScanArrivesWholeAndALongerOneFails)
{
    Recorder rec;
    Receiver r(&rec);
    S::RegisterWithScanner(&r);
    std::wstring longest;
    for (size_t i = 0; i < OvtSim::kMaxScanCharacters; i++)
        longest += static_cast<wchar_t>(L'0' + i % 10);
    ASSERT_EQ(longest.size(), 7089u);
    ASSERT_TRUE(OvtSim::InjectScanText(28, longest));
    EXPECT_FALSE(OvtSim::InjectScanText(28, longest + L"9"));
    // What the driver is asked to read off a code too long for it.
    ASSERT_TRUE(OvtSim::SetValue("scanner", "NextBarcode", longest + L"9"));
    S::Scan();
    ASSERT_TRUE(OvtSim::SetValue("scanner", "NextBarcode", longest));
    S::Scan();
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"scan 28 [QR Code] " + Hex(longest), L"failed 111",
                                                      L"scan 3 [Code 128] " + Hex(longest)}));
    S::DeregisterWithScanner(&r);
}

TEST_F(DeviceTest, ScannerReceiverThatThrowsOrLeavesInItsCallback)
{
    struct Thrower : S::ScannedDataReceiver {
        void ScannedDataEventCallback(S::ScannedData const&) override { throw std::runtime_error("receiver broke"); }
    };
    struct Leaver : Receiver {
        using Receiver::Receiver;
        void ScannedDataEventCallback(S::ScannedData const& d) override
        {
            Receiver::ScannedDataEventCallback(d);
            S::DeregisterWithScanner(this);
        }
    };
    Recorder rec;
    Thrower t;
    Leaver leaver(&rec);
    Receiver after(&rec);
    S::RegisterWithScanner(&t);
    S::RegisterWithScanner(&leaver);
    S::RegisterWithScanner(&after);
    ASSERT_TRUE(OvtSim::InjectScanText(1, L"A"));
    ASSERT_TRUE(OvtSim::InjectScanText(1, L"B"));
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"scan 1 [Code 39] 0041", L"scan 1 [Code 39] 0041",
                                                       L"scan 1 [Code 39] 0042"}));
    S::DeregisterWithScanner(&t);
    S::DeregisterWithScanner(&after);
}

TEST_F(DeviceTest, ScannerFailuresAsExceptions)
{
    using RE = std::runtime_error;
    Recorder rec;
    Receiver r(&rec);
    EXPECT_EQ(Thrown<RE>([&] { S::DeregisterWithScanner(&r); }), "Register the handler first.");
    EXPECT_EQ(Thrown<RE>([&] { S::RegisterWithScanner(nullptr); }), "Invalid parameter");
    EXPECT_EQ(Thrown<RE>([&] { S::DeregisterWithScanner(nullptr); }), "Invalid parameter");
    S::RegisterWithScanner(&r);
    EXPECT_EQ(Thrown<RE>([&] { S::RegisterWithScanner(&r); }), "Duplicate scanner message receiver.");
    Receiver other(&rec);
    EXPECT_EQ(Thrown<RE>([&] { S::DeregisterWithScanner(&other); }), "Receiver not registered.");
    S::DeregisterWithScanner(&r);

    const std::wstring tooLong(260, L'x');
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { S::GetIntegerSetting(tooLong); }), "Setting name too long.");
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { S::SetIntegerSetting(tooLong, 1); }), "Setting name too long.");
    EXPECT_EQ(Thrown<RE>([] { S::GetIntegerSetting(L"NoSuchSetting"); }), "IOCTL_SCS_GET_SETTING failed.\n");
    EXPECT_EQ(Thrown<RE>([] { S::SetIntegerSetting(L"NoSuchSetting", 1); }), "IOCTL_SCS_SET_SETTING failed.\n");

    // The driver refusing, or answering short, long or noise.
    struct Case {
        uint32_t code;
        OvtSim::DriverFault fault;
        std::function<void()> call;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0x01042913, OvtSim::DriverFault::Fail, [] { S::ScannerEnabled(); }, "Failed to do IOCTL"},
        {0x01042913, OvtSim::DriverFault::Short, [] { S::ScannerEnabled(); }, "Failed to do IOCTL"},
        {0x01042913, OvtSim::DriverFault::Long, [] { S::ScannerEnabled(); }, "Failed to do IOCTL"},
        {0x0104290F, OvtSim::DriverFault::Fail, [] { S::SetScannerEnabled(true); }, "Failed to do IOCTL"},
        {0x0104290B, OvtSim::DriverFault::Fail, [] { S::SetScannerEnabled(false); }, "Failed to do IOCTL"},
        {0x01042923, OvtSim::DriverFault::Short, [] { S::GetIntegerSetting(L"Beep"); },
         "IOCTL_SCS_GET_SETTING failed.\n"},
        {0x01042927, OvtSim::DriverFault::Fail, [] { S::SetIntegerSetting(L"Beep", 0); },
         "IOCTL_SCS_SET_SETTING failed.\n"},
        {0x0104292B, OvtSim::DriverFault::Fail, [] { S::ApplySettingChanges(); },
         "IOCTRL_SCS_RELOAD_SETTINGS failed.\n"},
        {0x0104291B, OvtSim::DriverFault::Long, [] { S::EnumerateScannerSettings(); },
         "Failed to retrieve scanner settings.\n"},
        {0x01042917, OvtSim::DriverFault::Fail, [] { S::Scan(); }, "Failed to trigger scanner."},
        {0x01042903, OvtSim::DriverFault::Fail, [&] { S::RegisterWithScanner(&r); },
         "Failed to create scanner message thread."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OvtSim::SetDriverFault(L"SCS", c.code, c.fault, 1));
        EXPECT_EQ(Thrown<RE>(c.call), c.text) << std::hex << c.code;
    }
    // A refused window registration kept nothing: the receiver registers again and
    // hears each scan once.
    S::RegisterWithScanner(&r);
    ASSERT_TRUE(OvtSim::InjectScanText(1, L"Z"));
    ASSERT_TRUE(rec.WaitFor(1));
    S::DeregisterWithScanner(&r);
    EXPECT_EQ(rec.Events().size(), 1u);

    // Busy: the scan that is already running is the one asked for.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"SCS", 0x01042917, OvtSim::DriverFault::Busy, 1));
    EXPECT_NO_THROW(S::Scan());
    // A setting name answered as noise is cut at 259 characters; a failed index is skipped.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"SCS", 0x0104291F, OvtSim::DriverFault::Garbage, 1));
    auto names = S::EnumerateScannerSettings();
    ASSERT_FALSE(names.empty());
    EXPECT_LE(names[0].size(), 259u);
    names = S::EnumerateScannerSettings();
    ASSERT_TRUE(OvtSim::SetDriverFault(L"SCS", 0x0104291F, OvtSim::DriverFault::Fail, 1));
    EXPECT_EQ(S::EnumerateScannerSettings().size(), names.size() - 1);
    // An index the driver has no name for, in the middle of its table, is skipped too.
    ASSERT_TRUE(OvtSim::SetValue("scanner", "MissingSetting", L"2"));
    auto holed = names;
    holed.erase(holed.begin() + 2);
    EXPECT_EQ(S::EnumerateScannerSettings(), holed);
    // A count that no table holds ends after a long run of refused indices.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"SCS", 0x0104291B, OvtSim::DriverFault::Garbage, 1));
    EXPECT_EQ(S::EnumerateScannerSettings(), holed);
}

TEST_F(DeviceTest, ScannerWithoutItsDriver)
{
    ASSERT_TRUE(OvtSim::SetValue("scanner", "Driver", L"0"));
    using RE = std::runtime_error;
    Receiver r(nullptr);
    EXPECT_EQ(S::GetIntegerSetting(L""), 0);  // asks nothing
    EXPECT_EQ(Thrown<RE>([] { S::Scan(); }), "Failed to open SCS");
    EXPECT_EQ(Thrown<RE>([&] { S::RegisterWithScanner(&r); }), "Failed to open SCS");
    EXPECT_EQ(Thrown<RE>([] { S::ScannerEnabled(); }), "Failed to open SCS driver.\n");
    EXPECT_EQ(Thrown<RE>([] { S::EnumerateScannerSettings(); }), "Failed to open SCS driver.\n");
    // The open is tried again on the next call.
    ASSERT_TRUE(OvtSim::SetValue("scanner", "Driver", L"1"));
    EXPECT_TRUE(S::ScannerEnabled());
}

// Scans made by other programs are watched for while a receiver listens: the last
// one gone, the library's threads are what they were before the first came.
TEST_F(DeviceTest, ScannerDeviceWatchEndsWithTheLastReceiver)
{
    S::ScannerEnabled();  // the driver open, and with it the library's own threads for good
    const int before = devtest::Threads();
    for (int round = 0; round < 2; round++) {
        Recorder rec;
        Receiver a(&rec), b(&rec);
        S::RegisterWithScanner(&a);
        S::RegisterWithScanner(&b);
        ASSERT_TRUE(OvtSim::InjectScanText(3, L"A1"));
        ASSERT_TRUE(rec.WaitFor(2));
        S::DeregisterWithScanner(&a);
        S::DeregisterWithScanner(&b);
        EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
    }
}

// The program ends, a receiver registered, while another program keeps scanning:
// clean under ThreadSanitizer and AddressSanitizer.
TEST_F(DeviceTest, ScannerExitWhileAnotherProgramScans)
{
    devtest::ExpectCleanExitWhileChanging(std::string(OVTDEVICE) + " --root " + root_, root_, "scan A$i", [] {
        static Recorder rec;
        static Receiver r(&rec);
        S::RegisterWithScanner(&r);
        return &rec;
    });
}

// What the tool is given arrives whole or is refused with a reason and status 2:
// text above U+FFFF as its surrogate pair, one character here; text that is not
// UTF-8, numbers the device cannot hold, and a group that is no group (a path
// once rewrote any .txt file below the device root, a user's notes among them).
TEST_F(DeviceTest, ScannerToolTakesWholeTextAndCheckedNumbersOnly)
{
    Recorder rec;
    Receiver r(&rec);
    S::RegisterWithScanner(&r);
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    auto run = [&](const std::string& args, std::string* said) {
        const std::string out = root_ + ".out";
        const int status = std::system((tool + " " + args + " 2>" + out).c_str());
        std::ifstream in(out);
        said->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(out.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string said;
    ASSERT_EQ(run("scan 'a\xF0\x9F\x98\x80z' 3", &said), 0) << said;
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_EQ(rec.Events()[0], L"scan 3 [Code 128] " + Hex(L"a\U0001F600z"));

    const std::string notes = root_ + "/notes.txt";
    {
        std::ofstream(notes) << "ring the surveyor\nbattery=low\n";
    }
    struct Case {
        std::string args;
        std::string says;
    } refused[] = {
        {"scan \"$(printf '\\377\\376A')\"", "is not UTF-8 text"},
        {"scan A 99999999999", "SYMBOLOGY must be a number from 0 to 255"},
        {"scan A 3x", "SYMBOLOGY must be a number from 0 to 255"},
        {"battery abc", "PERCENT must be a number from 0 to 100"},
        {"battery 1e400", "PERCENT must be a number from 0 to 100"},
        {"battery 101", "PERCENT must be a number from 0 to 100"},
        {"modem Rssi 99999", "Rssi must be a number from 0 to 99"},
        {"modem RegisterState -1", "RegisterState must be a number from 0 to 5"},
        {"modifier 1 9", "STATE must be a number from 0 to 2"},
        {"rotations 8", "MASK must be a number from 0 to 7"},
        {"rotate 4294967386", "the angle must be a number from 0 to 270"},
        {"fault SCS 0x81002003 fail many", "TIMES must be a number"},
        {"set ../../notes battery full", "is not a group of the device"},
        {"set power/../../../notes battery full", "is not a group of the device"},
        {"set " + root_ + "/notes battery full", "is not a group of the device"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args, &said), 2);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    std::ifstream in(notes);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "ring the surveyor\nbattery=low\n");
    EXPECT_EQ(OvtSim::GetValue("power", "BatteryPercent"), std::nullopt);

    // What the device holds is taken.
    EXPECT_EQ(run("battery 55", &said), 0) << said;
    EXPECT_EQ(OvtSim::GetValue("power", "BatteryPercent"), L"55");
    EXPECT_EQ(run("modem Rssi 99", &said), 0) << said;
    EXPECT_EQ(OvtSim::GetValue("wwan", "Rssi"), L"99");
    EXPECT_EQ(run("set power BatteryPercent 40", &said), 0) << said;
    EXPECT_EQ(OvtSim::GetValue("power", "BatteryPercent"), L"40");
    EXPECT_FALSE(OvtSim::SetValue("../../notes", "battery", L"full"));
    S::DeregisterWithScanner(&r);
}
