// Backlight settings and sound against the simulated device's state, and what
// each refuses.
#include "DeviceFixture.h"

#include <OrvelVantrik/Backlight.h>
#include <OrvelVantrik/Sound.h>

#include <fstream>

namespace BL = OrvelVantrik::Backlight;
namespace SN = OrvelVantrik::Sound;

class BacklightTest : public DeviceTest {};

TEST_F(BacklightTest, SettingsReachTheDevice)
{
    EXPECT_TRUE(BL::BacklightControlSupported());
    EXPECT_EQ(BL::GetDisplayBacklightIntensity(), 80);  // the device's defaults
    EXPECT_EQ(BL::GetDisplayBacklightOnTime(), 30000);
    EXPECT_FALSE(BL::GetDisplayBacklightAlwaysOnForAcPower());

    BL::SetDisplayBacklightIntensity(35);
    BL::SetKeyboardBacklightIntensity(0);
    BL::SetDisplayBacklightDimTime(10000);
    BL::SetDisplayBacklightOnTime(2147483647);
    BL::SetKeyboardBacklightOnTime(5000);
    BL::SetDisplayBacklightThreshold(100);
    BL::SetKeyboardBacklightThreshold(20);
    BL::SetDisplayBacklightAlwaysOnForAcPower(true);
    BL::SetKeyboardBacklightAlwaysOnForAcPower(false);
    // Numbers land under Setting plus an id, switches under Bool plus an id: display intensity 35
    // is stored as Setting8 = 35, and display always-on true as Bool0 = 1. Checking the
    // simulator's raw values as well as the getters catches a setter and getter that agree on the
    // same wrong id.
    const std::pair<const char*, const wchar_t*> stored[] = {
        {"Setting8", L"35"},    {"Setting10", L"0"},    {"Setting4", L"10000"}, {"Setting12", L"2147483647"},
        {"Setting14", L"5000"}, {"Setting16", L"100"},  {"Setting18", L"20"},   {"Bool0", L"1"},
        {"Bool2", L"0"},
    };
    for (const auto& [name, value] : stored)
        EXPECT_EQ(OvtSim::GetValue("backlight", name), value) << name;
    EXPECT_EQ(BL::GetDisplayBacklightIntensity(), 35);
    EXPECT_EQ(BL::GetKeyboardBacklightIntensity(), 0);
    EXPECT_EQ(BL::GetDisplayBacklightDimTime(), 10000);
    EXPECT_EQ(BL::GetDisplayBacklightOnTime(), 2147483647);
    EXPECT_EQ(BL::GetKeyboardBacklightOnTime(), 5000);
    EXPECT_EQ(BL::GetDisplayBacklightThreshold(), 100);
    EXPECT_EQ(BL::GetKeyboardBacklightThreshold(), 20);
    EXPECT_TRUE(BL::GetDisplayBacklightAlwaysOnForAcPower());
    EXPECT_FALSE(BL::GetKeyboardBacklightAlwaysOnForAcPower());

    // A switch reads true only for a stored 1.
    ASSERT_TRUE(OvtSim::SetValue("backlight", "Bool2", L"7"));
    EXPECT_FALSE(BL::GetKeyboardBacklightAlwaysOnForAcPower());

    for (const auto& times : {BL::GetValidDisplayBacklightDimTimes(), BL::GetValidDisplayBacklightOnTimes(),
                              BL::GetValidKeyboardBacklightOnTimes()}) {
        ASSERT_EQ(times.size(), 11u);
        EXPECT_EQ(times.front(), 0);
        EXPECT_EQ(times[4], 30000);
        EXPECT_EQ(times.back(), 2147483647);
    }
}

TEST_F(BacklightTest, OutOfRangeValuesAreRefusedUnchanged)
{
    // Declared before the table because some of its lambdas hold a reference to it. It takes raw
    // ids, which lets the table mix up the kinds of setting.
    BL::BacklightControl control;
    struct Case {
        const char* what;
        std::function<void()> call;
        unsigned long status;
    };
    // A bad value and a bad id get different statuses. 2147483646 is one less than a time that is
    // accepted, so the check is for exact entries and not for a range. 1L << 40 has only zeros in
    // its low 32 bits, so narrowing it before the check would turn it into 0 and hide its size. Id
    // 8 is a number and id 0 a switch, and each is refused when used as the other kind.
    const Case cases[] = {
        {"intensity above 100", [] { BL::SetDisplayBacklightIntensity(101); }, OvtSdkStatus::kValueNotAllowed},
        {"negative intensity", [] { BL::SetKeyboardBacklightIntensity(-1); }, OvtSdkStatus::kValueNotAllowed},
        {"threshold", [] { BL::SetDisplayBacklightThreshold(250); }, OvtSdkStatus::kValueNotAllowed},
        {"on time not in the list", [] { BL::SetDisplayBacklightOnTime(7000); }, OvtSdkStatus::kValueNotAllowed},
        {"dim time just below never", [] { BL::SetDisplayBacklightDimTime(2147483646); },
         OvtSdkStatus::kValueNotAllowed},
        {"keyboard on time", [] { BL::SetKeyboardBacklightOnTime(-5000); }, OvtSdkStatus::kValueNotAllowed},
        {"wider than 32 bits", [&] { control.SetSetting(8, 1L << 40); }, OvtSdkStatus::kValueNotAllowed},
        {"unknown id", [&] { control.SetSetting(5, 1); }, OvtSdkStatus::kInvalidArgument},
        {"switch id as number", [&] { control.GetSetting(0); }, OvtSdkStatus::kInvalidArgument},
        {"number id as switch", [&] { control.SetBoolSetting(8, true); }, OvtSdkStatus::kInvalidArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusOf(c.call), c.status) << c.what;
    // The raw value is absent while the getter still answers 80, so the default is supplied on
    // reading and not stored. Had the refused 101 been written, Setting8 would exist.
    EXPECT_FALSE(OvtSim::GetValue("backlight", "Setting8").has_value());  // nothing stored
    EXPECT_EQ(BL::GetDisplayBacklightIntensity(), 80);
    EXPECT_EQ(BL::GetDisplayBacklightOnTime(), 30000);
    EXPECT_EQ(BL::GetDisplayBacklightDimTime(), 15000);
}

TEST_F(BacklightTest, DeviceWithoutBacklightControl)
{
    ASSERT_TRUE(OvtSim::SetValue("backlight", "Supported", L"0"));
    EXPECT_FALSE(BL::BacklightControlSupported());
    // StatusOf gives 0 for no throw and 1 for another exception type, so the comparison below also
    // proves that an OvtSdkError was thrown. The first lambda only constructs the control, which
    // must fail by itself; the lists of valid times are refused too, although asking for them
    // changes no setting.
    const std::function<void()> calls[] = {
        [] { BL::BacklightControl c; },
        [] { BL::GetDisplayBacklightIntensity(); },
        [] { BL::SetKeyboardBacklightIntensity(10); },
        [] { BL::GetDisplayBacklightAlwaysOnForAcPower(); },
        [] { BL::SetKeyboardBacklightAlwaysOnForAcPower(true); },
        [] { BL::GetKeyboardBacklightThreshold(); },
        [] { BL::GetValidDisplayBacklightDimTimes(); },
        [] { BL::GetValidKeyboardBacklightOnTimes(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(StatusOf(call), 0xE7050032);
    EXPECT_EQ(MessageOf(calls[0]), "Device status 0xE7050032: Not supported on this device.");
}

class SoundTest : public DeviceTest {};

TEST_F(SoundTest, TonesAreRecordedAndRefusalsBecomeTheirExceptions)
{
    EXPECT_TRUE(SN::HasBeeper());
    SN::PlayTone(440, 200, 50);
    SN::PlayTone(2000, 50, 100);
    const auto tones = OvtSim::TonesPlayed();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 440);
    EXPECT_EQ(tones[0].durationMs, 200);
    EXPECT_EQ(tones[1].volume, 100);
    EXPECT_EQ(OvtSim::GetValue("sound", "Tones"), L"440Hz/200ms/50;2000Hz/50ms/100;");

    struct Case {
        const char* what;
        int frequency, duration, volume;
        bool argument;
        std::string message;
    };
    // 20001 Hz, 10001 ms, 0 ms and volume 101 each lie one step outside their range, so a limit
    // widened by one shows up here.
    const Case cases[] = {
        {"too low", 10, 100, 50, true, "Tone frequency out of range (20 to 20000 Hz)."},
        {"too high", 20001, 100, 50, true, "Tone frequency out of range (20 to 20000 Hz)."},
        {"no time", 440, 0, 50, true, "Tone duration out of range (1 to 10000 ms)."},
        {"too long", 440, 10001, 50, true, "Tone duration out of range (1 to 10000 ms)."},
        {"too loud", 440, 100, 101, true, "Tone volume out of range (0 to 100)."},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(SN::PlayTone(c.frequency, c.duration, c.volume), std::invalid_argument) << c.what;
        EXPECT_EQ(MessageOf([&] { SN::PlayTone(c.frequency, c.duration, c.volume); }), c.message) << c.what;
    }
    ASSERT_TRUE(OvtSim::SetValue("sound", "Broken", L"1"));
    // invalid_argument derives from logic_error and not from runtime_error, so the two handlers
    // cannot take each other's exception. The separate branches tell a tone that played from a
    // failure blamed on the arguments.
    try {
        SN::PlayTone(440, 100, 50);
        ADD_FAILURE() << "a failing beeper played";
    } catch (const std::invalid_argument&) {
        ADD_FAILURE() << "a device failure is not an argument error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The beeper failed.");
    }
    // Broken is still 1 here, yet the message is about the missing beeper, so a missing beeper
    // takes precedence over a failing one.
    ASSERT_TRUE(OvtSim::SetValue("sound", "Beeper", L"0"));
    EXPECT_FALSE(SN::HasBeeper());
    EXPECT_EQ(MessageOf([] { SN::PlayTone(440, 100, 50); }), "This device has no beeper.");
    EXPECT_EQ(OvtSim::TonesPlayed().size(), 2u);  // no refused tone was recorded
}

TEST_F(SoundTest, RepeatingWave)
{
    std::filesystem::create_directories(root_ + "/Windows");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is played. Four bytes are enough: the file has to exist, not to hold real sound.
    std::ofstream(root_ + "/Windows/Alarm.wav") << "RIFF";
    std::wstring wave = L"\\Windows\\Alarm.wav";
    SN::PlayRepeatingWave(wave, 1500);
    EXPECT_EQ(OvtSim::GetValue("sound", "RepeatingWave"), wave);
    EXPECT_EQ(OvtSim::GetValue("sound", "RepeatInterval"), L"1500");
    SN::StopRepeatingWave();
    EXPECT_FALSE(OvtSim::GetValue("sound", "RepeatingWave").has_value());
    SN::StopRepeatingWave();  // nothing playing: the device reports nothing wrong

    std::wstring missing = L"\\Windows\\Nothing.wav";
    EXPECT_EQ(StatusOf([&] { SN::PlayRepeatingWave(missing, 1000); }), OvtSdkStatus::kNotFound);
    EXPECT_EQ(StatusOf([&] { SN::PlayRepeatingWave(wave, -1); }), OvtSdkStatus::kInvalidArgument);
    // The wave was stopped above, so a value here could only come from one of the two refused
    // calls. The -1 case names a file that exists, which leaves the interval as the reason to
    // refuse it.
    EXPECT_FALSE(OvtSim::GetValue("sound", "RepeatingWave").has_value());
}
