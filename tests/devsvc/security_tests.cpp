// Shell security: the level through the simulated "SEC1:" driver, its dialogs,
// the shell switch, listeners told on the notice window's thread, the failures.
#include "DeviceFixture.h"

#include <OrvelVantrik/Security.h>

#include <stdexcept>

namespace S = OrvelVantrik::System::Security;

using devtest::Thrown;

namespace {

// Drives the shell security API against a simulated driver and checks both the values returned and
// the events told. A level change, whether made through the API, the simulator or a separate tool
// process, reaches each registered listener, which hands the event's description to its Recorder
// on another thread. Tests therefore wait for a count of events before they look at them.
// Listeners sharing one Recorder add up: two listeners and one change make two entries. A null
// Recorder is passed only where the listener is never called.
struct Listener : S::SecurityListener {
    Recorder* recorder;
    explicit Listener(Recorder* r) : recorder(r) {}
    void SecurityEventCallback(S::SecurityEvent const& e) override { recorder->Add(e.EventDescription()); }
};

}  // namespace

class SecurityTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the password is stored afterwards. Tests that change
        // the level through the API pass this same password.
        DeviceTest::SetUp();
        ASSERT_TRUE(OvtSim::SetValue("security", "Password", L"s3cret"));
    }
};

TEST_F(SecurityTest, LevelChangesAreToldToListenersOnTheirThread)
{
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel1);
    Recorder rec;
    Listener a(&rec), b(&rec);
    S::RegisterNotificationListener(a);
    S::RegisterNotificationListener(b);
    S::SetShellSecurityLevel(S::SecurityLevel4, L"s3cret");
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel4);
    // The count is cumulative over both listeners: two entries after this change, four after the
    // next.
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events()[0], L"The Orvel Vantrik shell security level was changed.");
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
    // A change made on the device itself is told the same way.
    ASSERT_TRUE(OvtSim::SetSecurityLevel(2));
    ASSERT_TRUE(rec.WaitFor(4));
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel2);
    S::DeregisterNotificationListener(a);
    S::DeregisterNotificationListener(b);
    // After the last one left, a new registration gets one window, not two.
    Recorder rec2;
    Listener c(&rec2);
    S::RegisterNotificationListener(c);
    S::SetShellSecurityLevel(S::SecurityLevel1, L"s3cret");
    ASSERT_TRUE(rec2.WaitFor(1));
    // A second change makes a leftover window show: with two windows the two changes would leave
    // more than two events in rec2.
    ASSERT_TRUE(OvtSim::SetSecurityLevel(4));
    ASSERT_TRUE(rec2.WaitFor(2));
    S::DeregisterNotificationListener(c);
    EXPECT_EQ(rec2.Events().size(), 2u);
    // Still four: the removed listeners heard neither of the last two changes.
    EXPECT_EQ(rec.Events().size(), 4u);
}

// A level set by another program (the ovtdevice tool) is told here too.
TEST_F(SecurityTest, ALevelChangedByAnotherProcessIsTold)
{
    Recorder rec;
    Listener a(&rec);
    S::RegisterNotificationListener(a);
    // The tool gets this test's own device root, so that both processes work on the same simulated
    // device.
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    ASSERT_EQ(std::system((tool + " securitylevel 4").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel4);
    S::SetShellSecurityLevel(S::SecurityLevel2, L"s3cret");  // this program's own: told once
    ASSERT_TRUE(rec.WaitFor(2));
    ASSERT_EQ(std::system((tool + " securitylevel 1").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel1);
    S::DeregisterNotificationListener(a);
    // One event each for the tool's 4, this program's 2 and the tool's 1. Hearing its own change a
    // second time through the watch would make four.
    EXPECT_EQ(rec.Events().size(), 3u);
}

// Changes made by other programs are watched for while anyone listens: the last
// listener gone, the library's threads are what they were before the first came.
TEST_F(SecurityTest, TheDeviceWatchEndsWithTheLastListener)
{
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel1);  // the driver open
    // Counted after the first read, so that threads started by opening the driver belong to the
    // baseline.
    const int before = devtest::Threads();
    // The level goes from 1 to 4 and then back to 1, so each round makes a real change. The second
    // round also shows that the watch starts again after it has ended.
    for (int round = 0; round < 2; round++) {
        Recorder rec;
        Listener a(&rec), b(&rec);
        S::RegisterNotificationListener(a);
        S::RegisterNotificationListener(b);
        ASSERT_EQ(std::system((tool + (round ? " securitylevel 1" : " securitylevel 4")).c_str()), 0);
        ASSERT_TRUE(rec.WaitFor(2));
        S::DeregisterNotificationListener(a);
        S::DeregisterNotificationListener(b);
        EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
    }
}

// The program ends, its listener registered, while another program keeps changing
// the level: clean under ThreadSanitizer and AddressSanitizer.
TEST_F(SecurityTest, ExitWhileAnotherProgramChangesTheLevel)
{
    // An even i gives 0 * 3 + 1 = 1 and an odd one 1 * 3 + 1 = 4, so successive values of i
    // alternate between two levels.
    devtest::ExpectCleanExitWhileChanging(std::string(OVTDEVICE) + " --root " + root_, root_,
                                          "securitylevel $(( i % 2 * 3 + 1 ))", [] {
                                              // Static, because the pointer is used after the
                                              // lambda returns. The listener is constructed after
                                              // the recorder and so destroyed before it.
                                              static Recorder rec;
                                              static Listener l(&rec);
                                              S::RegisterNotificationListener(l);
                                              return &rec;
                                          });
}

TEST_F(SecurityTest, DialogsAndShellSwitch)
{
    S::ShowShellSecurityConfigDialog();
    S::ShowShellSecurityChangeDialog();
    S::ShowShellSecurityChangeDialog();
    // The simulator counts openings: one configuration dialog and two change dialogs.
    EXPECT_EQ(OvtSim::GetValue("security", "ConfigDialogOpened"), L"1");
    EXPECT_EQ(OvtSim::GetValue("security", "ChangeDialogOpened"), L"2");
    EXPECT_TRUE(S::DisableStandardShell());
    EXPECT_EQ(OvtSim::GetValue("security", "StandardShell"), L"0");
    EXPECT_TRUE(S::EnableStandardShell());
    EXPECT_EQ(OvtSim::GetValue("security", "StandardShell"), L"1");
}

TEST_F(SecurityTest, FailuresAsExceptions)
{
    const std::string password = "Failed to change the security level. The password supplied was incorrect.";
    Listener l(nullptr);
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { S::DeregisterNotificationListener(l); }),
              "The specified listener is not registered.");
    // The password is right here and only the level, 3, is refused, yet the sentence is the one
    // for a wrong password.
    EXPECT_EQ(Thrown<std::invalid_argument>([] { S::SetShellSecurityLevel(static_cast<S::SecurityLevel>(3), L"s3cret"); }),
              password);
    EXPECT_EQ(Thrown<std::invalid_argument>([] { S::SetShellSecurityLevel(S::SecurityLevel2, L"guess"); }), password);
    // Neither refused call moved the level.
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel1);
    Recorder rec;
    Listener a(&rec);
    S::RegisterNotificationListener(a);
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { S::RegisterNotificationListener(a); }),
              "The specified listener is already registered.");
    ASSERT_TRUE(OvtSim::SetValue("security", "DialogsAvailable", L"0"));
    EXPECT_EQ(Thrown<std::runtime_error>([] { S::ShowShellSecurityConfigDialog(); }),
              "Failed to open the Security Configuration dialog.");
    EXPECT_EQ(Thrown<std::runtime_error>([] { S::ShowShellSecurityChangeDialog(); }),
              "Failed to open the Security Change Configuration dialog.");
    // The driver refuses to let the window go: still closed, and the error told.
    ASSERT_TRUE(OvtSim::SetValue("security", "RefuseWindows", L"1"));
    EXPECT_EQ(Thrown<std::runtime_error>([&] { S::DeregisterNotificationListener(a); }),
              "Failed to deregister the window event handle.");
    // The window error, not "already registered", shows that the deregistration that threw had
    // still removed the listener.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { S::RegisterNotificationListener(a); }),
              "Failed to register the window event handle.");
    ASSERT_TRUE(OvtSim::SetValue("security", "RefuseWindows", L"0"));
    // Succeeds only because the registration that failed left nothing behind either.
    S::RegisterNotificationListener(a);
    ASSERT_TRUE(OvtSim::SetSecurityLevel(4));
    ASSERT_TRUE(rec.WaitFor(1));
    S::DeregisterNotificationListener(a);
    EXPECT_EQ(rec.Events().size(), 1u);  // one window only
}

// Uses the base fixture, as no level is set and no password is needed.
TEST_F(DeviceTest, SecurityBeforeTheServiceRunsIsNotAvailable)
{
    ASSERT_TRUE(OvtSim::SetSecurityServiceRunning(false));
    const std::string text = "The Security API is not available on this device.";
    EXPECT_EQ(Thrown<std::runtime_error>([] { S::GetShellSecurityLevel(); }), text);
    EXPECT_EQ(Thrown<std::runtime_error>([] { S::ShowShellSecurityConfigDialog(); }), text);
    Listener l(nullptr);
    EXPECT_EQ(Thrown<std::runtime_error>([&] { S::RegisterNotificationListener(l); }), text);
    EXPECT_TRUE(S::DisableStandardShell());  // the switches need no service
    ASSERT_TRUE(OvtSim::SetSecurityServiceRunning(true));
    // The same call that threw before now succeeds, so the earlier failure is not remembered.
    EXPECT_EQ(S::GetShellSecurityLevel(), S::SecurityLevel1);
}
