// Indicator LEDs: the colours they show over time (on the library's manual
// clock), the failures, dispose and instances, and the two threads of each LED
// under concurrent use.
#include "DeviceFixture.h"

#include <OrvelVantrik/LED.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include <sys/resource.h>

using OrvelVantrik::Indicators::LED;
using OrvelVantrik::Indicators::Pattern;

namespace {

// The timeline since its first entry: "ms colour". Of changes within one
// millisecond only the last counts (the two threads may pass through a colour).
std::vector<std::wstring> Relative(const std::vector<OvtSim::LedChange>& changes)
{
    std::vector<std::wstring> out;
    for (size_t i = 0; i < changes.size(); i++)
        if (i + 1 == changes.size() || changes[i + 1].ms != changes[i].ms)
            out.push_back(std::to_wstring(changes[i].ms - changes.front().ms) + L" " + changes[i].colour);
    return out;
}

Pattern Make(const wchar_t* a, uint32_t ta, const wchar_t* b, uint32_t tb, uint32_t repeat, uint32_t pause)
{
    Pattern p;
    p.colourA = a;
    p.timeA = ta;
    p.colourB = b;
    p.timeB = tb;
    p.repeat = repeat;
    p.pause = pause;
    return p;
}

// Bounded wait on the real clock for the LED to show a colour.
bool WaitForColour(const std::wstring& led, const std::wstring& colour)
{
    for (int i = 0; i < 3000; i++) {
        const auto t = OvtSim::LedTimeline(led);
        if (!t.empty() && t.back().colour == colour)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

class LedTest : public DeviceTest {};

TEST_F(LedTest, PatternWithPulsesGivesTheExpectedTimeline)
{
    LED* led = LED::GetLEDInstanceName(L"Status");
    ASSERT_TRUE(OvtSim::UseManualClock());
    OvtSim::ClearLedTimelines();
    // Green 600 ms, Red 300 ms, over and over.
    led->SetPattern(Make(L"Green", 600, L"Red", 300, 1, 0));
    OvtSim::AdvanceClock(100);
    led->Pulse(L"Red", 200, true, false);  // OR-ed in: Amber until 300
    OvtSim::AdvanceClock(100);
    led->Pulse(L"Amber", 300, true, true);  // shares Red's bit: extends it to 500, adds nothing
    OvtSim::AdvanceClock(50);
    led->Pulse(L"Red", 1000, true, false);  // shares the bit, no extend: nothing at all
    OvtSim::AdvanceClock(450);
    led->Pulse(L"off", 50, false, false);  // replaces the pattern, for at least 100 ms
    OvtSim::AdvanceClock(300);
    EXPECT_EQ(Relative(OvtSim::LedTimeline(L"Status")),
              (std::vector<std::wstring>{L"0 Green", L"100 Amber", L"500 Green", L"600 Red", L"700 Off", L"800 Red",
                                         L"900 Green"}));
    EXPECT_EQ(led->GetColour(), L"Green");  // the pattern's own colour, without pulses

    // Two colours twice over, then a pause that keeps the last colour.
    OvtSim::ClearLedTimelines();
    led->SetPattern(Make(L"Red", 200, L"Amber", 100, 2, 400));
    OvtSim::AdvanceClock(1400);
    EXPECT_EQ(Relative(OvtSim::LedTimeline(L"Status")),
              (std::vector<std::wstring>{L"0 Red", L"200 Amber", L"300 Red", L"500 Amber", L"1000 Red",
                                         L"1200 Amber", L"1300 Red"}));
    EXPECT_EQ(led->GetPattern().pause, 400u);

    // Two combine pulses of disjoint colours OR together, on an LED showing off.
    OvtSim::ClearLedTimelines();
    led->SetColour(L"off");
    OvtSim::AdvanceClock(10);
    led->Pulse(L"Red", 300, true, false);
    OvtSim::AdvanceClock(100);
    led->Pulse(L"Green", 300, true, false);
    OvtSim::AdvanceClock(400);
    EXPECT_EQ(Relative(OvtSim::LedTimeline(L"Status")),
              (std::vector<std::wstring>{L"0 Off", L"10 Red", L"110 Amber", L"310 Green", L"410 Off"}));
    led->Dispose();
}

// An extended pulse moves behind the ones that now end before it, so they end on time.
TEST_F(LedTest, ExtendedPulseKeepsTheExpiryOrder)
{
    LED* led = LED::GetLEDInstanceName(L"Status");
    ASSERT_TRUE(OvtSim::UseManualClock());
    led->SetColour(L"Red");
    OvtSim::AdvanceClock(10);
    OvtSim::ClearLedTimelines();
    led->Pulse(L"Green", 200, true, false);  // OR-ed in until 200
    led->Pulse(L"off", 400, false, false);   // replaces Red until 400
    OvtSim::AdvanceClock(100);
    led->Pulse(L"Green", 500, true, true);  // Green now lasts until 600, after the off pulse
    OvtSim::AdvanceClock(700);
    EXPECT_EQ(Relative(OvtSim::LedTimeline(L"Status")),
              (std::vector<std::wstring>{L"0 Green", L"400 Amber", L"600 Red"}));
    led->Dispose();
}

// Patterns that never show a colour leave the pattern thread waiting, not
// spinning: the process uses next to no CPU time while they run. (A loaded
// machine can only make this pass more easily, never fail it.)
TEST_F(LedTest, PatternsWithoutTimesDoNotSpin)
{
    LED* led = LED::GetLEDInstanceName(L"Radio");
    auto cpuMs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    for (const Pattern& p : {Make(L"Blue", 0, L"Blue", 0, 1, 0), Make(L"Blue", 0, L"off", 0, 4000000000u, 50)}) {
        led->SetPattern(p);
        const double before = cpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LT(cpuMs() - before, 250.0) << p.repeat;
    }
    led->SetColour(L"on");  // and a real pattern still takes over
    EXPECT_TRUE(WaitForColour(L"Radio", L"Blue"));
    led->Dispose();
}

TEST_F(LedTest, InstancesColoursAndDispose)
{
    EXPECT_EQ(LED::EnumerateLEDs(), (std::vector<std::wstring>{L"Status", L"Radio"}));
    LED* first = LED::GetLEDInstance();
    LED* status = LED::GetLEDInstanceName(L"Status");
    EXPECT_EQ(first, status);
    EXPECT_EQ(status, LED::GetLEDInstanceName(L"Status"));
    LED* radio = LED::GetLEDInstanceName(L"Radio");
    EXPECT_NE(radio, status);
    EXPECT_EQ(status->GetColours(), (std::vector<std::wstring>{L"Off", L"Red", L"Green", L"Amber"}));
    EXPECT_EQ(status->GetBaseColours(), (std::vector<std::wstring>{L"Red", L"Green"}));
    EXPECT_EQ(status->GetOnColour(), L"Green");
    EXPECT_EQ(status->GetOffColour(), L"Off");

    status->SetColour(L"on");
    ASSERT_TRUE(WaitForColour(L"Status", L"Green"));
    // What the tool shows: stored just after the timeline's entry, so under load it
    // may come a moment later.
    std::optional<std::wstring> shown;
    for (int i = 0; i < 3000 && (shown = OvtSim::GetValue("led", "Status.Colour")) != L"Green"; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(shown.value_or(L""), L"Green");
    radio->SetColour(L"Blue");
    status->Dispose();
    // The other LED keeps working after one is disposed.
    radio->SetColour(L"off");
    ASSERT_TRUE(WaitForColour(L"Radio", L"Off"));

    EXPECT_EQ(MessageOf([&] { status->GetColour(); }), "This LED may no longer be used (Dispose method called).");
    EXPECT_EQ(MessageOf([&] { status->Dispose(); }), "This LED may no longer be used (Dispose method called).");
    EXPECT_EQ(MessageOf([&] { status->Pulse(L"Red", 0, false, false); }),
              "This LED may no longer be used (Dispose method called).");
    LED* fresh = LED::GetLEDInstanceName(L"Status");
    EXPECT_NE(fresh, status);
    fresh->SetColour(L"Red");
    ASSERT_TRUE(WaitForColour(L"Status", L"Red"));
    fresh->Dispose();
    radio->Dispose();
}

TEST_F(LedTest, BadInputIsRefusedAndChangesNothing)
{
    LED* led = LED::GetLEDInstanceName(L"Status");
    ASSERT_TRUE(OvtSim::UseManualClock());
    const Pattern shown = Make(L"Red", 300, L"Green", 300, 1, 0);
    led->SetPattern(shown);
    OvtSim::AdvanceClock(10);
    const auto before = OvtSim::LedTimeline(L"Status");
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {"unknown colour", [&] { led->SetColour(L"Purple"); }, "Invalid colour."},
        {"empty colour", [&] { led->SetColour(L""); }, "Invalid colour."},
        {"colour of another LED", [&] { led->SetColour(L"Blue"); }, "Invalid colour."},
        {"case matters", [&] { led->SetColour(L"red"); }, "Invalid colour."},
        {"pattern colour B", [&] { led->SetPattern(Make(L"Red", 100, L"Cyan", 100, 1, 0)); }, "Invalid colour."},
        {"pattern colour A", [&] { led->SetPattern(Make(L"", 100, L"Red", 100, 1, 0)); }, "Invalid colour."},
        {"pulse colour", [&] { led->Pulse(L"Purple", 200, false, false); }, "Invalid pulse colour"},
        {"unknown LED", [] { LED::GetLEDInstanceName(L"Torch"); }, "Invalid LED name."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message) << c.what;
    led->Pulse(L"Purple", 0, false, false);  // no time: nothing happens, not even the check
    led->Pulse(L"Purple", -5, false, false);
    OvtSim::AdvanceClock(100);
    const Pattern now = led->GetPattern();
    EXPECT_EQ(now.colourA, shown.colourA);
    EXPECT_EQ(now.colourB, shown.colourB);
    EXPECT_EQ(now.timeA, shown.timeA);
    EXPECT_EQ(OvtSim::LedTimeline(L"Status").size(), before.size());
    led->Dispose();
}

TEST_F(LedTest, DeviceWithoutLeds)
{
    ASSERT_TRUE(OvtSim::SetValue("led", "Present", L"0"));
    EXPECT_TRUE(LED::EnumerateLEDs().empty());
    EXPECT_EQ(MessageOf([] { LED::GetLEDInstance(); }), "This device has no LED");
    EXPECT_EQ(MessageOf([] { LED::GetLEDInstanceName(L"Status"); }), "This device has no LED");
}

TEST_F(LedTest, DriverNotReadyIsAskedAgain)
{
    ASSERT_TRUE(OvtSim::SetValue("led", "DriverReady", L"0"));
    EXPECT_EQ(MessageOf([] { LED::EnumerateLEDs(); }), "LED Driver not ready");
    EXPECT_EQ(MessageOf([] { LED::GetLEDInstance(); }), "LED Driver not ready");
    ASSERT_TRUE(OvtSim::SetValue("led", "DriverReady", L"1"));
    EXPECT_EQ(LED::EnumerateLEDs().size(), 2u);
}

// Patterns, colours and pulses from several threads while instances are disposed
// and made again: the threads start, change and stop without a race (run under
// ThreadSanitizer) and the LED still works afterwards.
TEST_F(LedTest, ThreadsStartChangeAndStopUnderConcurrentUse)
{
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    auto worker = [&](int seed) {
        for (int i = 0; i < 150 && !stop; i++) {
            try {
                LED* led = LED::GetLEDInstanceName((i + seed) % 2 ? L"Status" : L"Radio");
                switch ((i * 7 + seed) % 5) {
                case 0: led->SetPattern(Make(L"on", 1 + i % 3, L"off", 2, 1 + i % 2, i % 2)); break;
                case 1: led->SetColour(i % 2 ? L"on" : L"off"); break;
                case 2: led->Pulse(L"on", 1 + i % 150, i % 2 == 0, i % 3 == 0); break;
                case 3: led->GetColour(); led->GetPattern(); break;
                case 4:
                    if (seed == 0)
                        led->Dispose();
                    break;
                }
            } catch (const std::runtime_error&) {
                refused++;  // an LED another thread disposed meanwhile
            }
        }
    };
    std::vector<std::thread> threads;
    for (int s = 0; s < 4; s++)
        threads.emplace_back(worker, s);
    for (auto& t : threads)
        t.join();
    LED* led = LED::GetLEDInstanceName(L"Status");
    led->SetColour(L"Amber");
    EXPECT_TRUE(WaitForColour(L"Status", L"Amber"));
    led->Dispose();
    LED::GetLEDInstanceName(L"Radio")->Dispose();
}
