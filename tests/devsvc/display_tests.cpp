// Display information and screen orientation: rotations through the simulated
// display, listeners told on the library's window thread, also of a rotation
// another process makes, and the refusals.
#include "DeviceFixture.h"

#include <OrvelVantrik/Display.h>

#include <cstdlib>

namespace OR = OrvelVantrik::Orientation;
namespace DI = OrvelVantrik::DisplayInformation;

namespace {

struct Listener : OR::OrientationListener {
    Recorder* recorder;
    explicit Listener(Recorder* r) : recorder(r) {}
    void OrientationEventCallback() override { recorder->Add(std::to_wstring(OR::Get())); }
};

std::wstring Property(const std::wstring& name)
{
    for (const auto& p : DI::GetDisplayProperties())
        if (p.first == name)
            return p.second;
    return L"(none)";
}

}  // namespace

class DisplayTest : public DeviceTest {};

TEST_F(DisplayTest, RotationsAreToldOnTheWindowThread)
{
    EXPECT_TRUE(OR::Supported());
    EXPECT_EQ(OR::Get(), OR::Portrait);
    EXPECT_EQ(Property(L"Width"), L"480");
    OR::OrientationEvents events;
    Recorder rec;
    Listener a(&rec);
    events.RegisterOrientationListener(&a);
    events.RegisterOrientationListener(&a);  // kept once
    // A null listener is refused, not kept for the next rotation to call.
    EXPECT_EQ(MessageOf([&] { events.RegisterOrientationListener(nullptr); }), "Invalid parameter");
    EXPECT_TRUE(OR::Set(OR::Landscape));
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_FALSE(OR::Set(OR::Landscape));  // already so: nothing changes, nobody is told
    OvtSim::BroadcastSettingChange(0);     // another setting: nobody is told either
    EXPECT_TRUE(OR::Set(OR::PortraitFlipped));
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_TRUE(OR::Set(OR::LandscapeFlipped));
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"0", L"3", L"2"}));
    for (auto id : rec.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(OvtSim::GetValue("display", "Orientation"), L"4");  // the device's 270 degrees
    EXPECT_EQ(Property(L"Width"), L"640");
    EXPECT_EQ(Property(L"Rotation"), L"270");
    events.DeregisterOrientationListener(&a);
    EXPECT_EQ(MessageOf([&] { events.DeregisterOrientationListener(&a); }),
              "Attempting to deregister an unregistered listener");
}

TEST_F(DisplayTest, ARotationByAnotherProcessIsTold)
{
    OR::OrientationEvents events;
    Recorder rec;
    Listener a(&rec);
    events.RegisterOrientationListener(&a);
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    ASSERT_EQ(std::system((tool + " rotate 90").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(1));
    ASSERT_EQ(std::system((tool + " rotate 180").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(2));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"0", L"3"}));
    EXPECT_NE(std::system((tool + " rotate 45 2>/dev/null").c_str()), 0);
    events.DeregisterOrientationListener(&a);
}

// Listeners may come and go from inside a callback; one that throws costs the
// others nothing.
TEST_F(DisplayTest, CallbacksThatChangeTheListOrThrow)
{
    OR::OrientationEvents events;
    Recorder rec;
    struct Leaving : OR::OrientationListener {
        OR::OrientationEvents* events;
        Recorder* rec;
        void OrientationEventCallback() override
        {
            rec->Add(L"leaving");
            events->DeregisterOrientationListener(this);
        }
    } leaving;
    leaving.events = &events;
    leaving.rec = &rec;
    struct Throwing : OR::OrientationListener {
        void OrientationEventCallback() override { throw std::runtime_error("listener fault"); }
    } throwing;
    Listener last(&rec);
    events.RegisterOrientationListener(&leaving);
    events.RegisterOrientationListener(&throwing);
    events.RegisterOrientationListener(&last);
    ASSERT_TRUE(OR::Set(OR::Landscape));
    ASSERT_TRUE(rec.WaitFor(2));
    ASSERT_TRUE(OR::Set(OR::Portrait));
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"leaving", L"0", L"1"}));
    events.DeregisterOrientationListener(&throwing);
    events.DeregisterOrientationListener(&last);
}

TEST_F(DisplayTest, RefusalsLeaveTheDisplayAsItWas)
{
    ASSERT_TRUE(OvtSim::SetDisplayRotations(1));  // only 90 degrees offered
    EXPECT_EQ(MessageOf([] { OR::Set(OR::PortraitFlipped); }), "The screen orientation could not be changed.");
    EXPECT_EQ(MessageOf([] { OR::Set(static_cast<OR::RangeType>(7)); }), "Invalid orientation value.");
    EXPECT_EQ(MessageOf([] { OR::Set(static_cast<OR::RangeType>(-1)); }), "Invalid orientation value.");
    EXPECT_EQ(OR::Get(), OR::Portrait);
    EXPECT_FALSE(OvtSim::GetValue("display", "RotationCount").has_value());
    EXPECT_TRUE(OR::Set(OR::Landscape));

    ASSERT_TRUE(OvtSim::SetValue("display", "Orientation", L"3"));
    EXPECT_EQ(MessageOf([] { OR::Get(); }), "Unknown screen orientation reported.");
    ASSERT_TRUE(OvtSim::SetDisplayRotations(0));
    EXPECT_FALSE(OR::OrientationChangeSupported());
    EXPECT_EQ(MessageOf([] { OR::Set(OR::Portrait); }), "This device does not support orientation changes.");
}

TEST_F(DisplayTest, TouchScreen)
{
    EXPECT_TRUE(DI::GetTouchScreenInstalled());
    EXPECT_TRUE(DI::TouchScreen());
    DI::SetTouchScreenEnabled(false);
    EXPECT_FALSE(DI::GetTouchScreenEnabled());
    EXPECT_TRUE(DI::GetTouchScreenInstalled());
    EXPECT_EQ(Property(L"Touch Screen"), L"Disabled");
    DI::SetTouchScreenEnabled(true);
    EXPECT_TRUE(DI::GetTouchScreenEnabled());

    ASSERT_TRUE(OvtSim::SetValue("display", "TouchInstalled", L"0"));
    EXPECT_FALSE(DI::GetTouchScreenEnabled());  // enabled means nothing without one
    EXPECT_FALSE(DI::TouchScreen());
    EXPECT_EQ(MessageOf([] { DI::SetTouchScreenEnabled(true); }).rfind("Device status 0x20000030", 0), 0u);
    const auto properties = DI::GetDisplayProperties();
    ASSERT_EQ(properties.size(), 5u);
    EXPECT_EQ(properties[0].first, L"Width");
    EXPECT_EQ(properties[4].second, L"None");
}

// Rotations made by other programs are watched for while anyone listens: the last
// listener gone, the library's threads are what they were before the first came
// (the window thread stays with the OrientationEvents, as it always has).
TEST_F(DisplayTest, TheDeviceWatchEndsWithTheLastListener)
{
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    OR::OrientationEvents events;
    const int before = devtest::Threads();
    Recorder rec;
    Listener a(&rec), b(&rec);
    events.RegisterOrientationListener(&a);
    events.RegisterOrientationListener(&b);
    ASSERT_EQ(std::system((tool + " rotate 90").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(2));
    events.DeregisterOrientationListener(&a);
    events.DeregisterOrientationListener(&b);
    EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
    events.RegisterOrientationListener(&a);  // watched afresh
    ASSERT_EQ(std::system((tool + " rotate 180").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(3));
    events.DeregisterOrientationListener(&a);
    EXPECT_TRUE(devtest::ThreadsBackTo(before));
}

// The program ends, its listener registered, while another program keeps turning
// the screen: clean under ThreadSanitizer and AddressSanitizer.
TEST_F(DisplayTest, ExitWhileAnotherProgramTurnsTheScreen)
{
    devtest::ExpectCleanExitWhileChanging(std::string(OVTDEVICE) + " --root " + root_, root_, "rotate $(( i % 4 * 90 ))",
                                          [] {
                                              static OR::OrientationEvents events;
                                              static Recorder rec;
                                              static Listener l(&rec);
                                              events.RegisterOrientationListener(&l);
                                              return &rec;
                                          });
}
