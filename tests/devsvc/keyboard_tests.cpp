// Keyboard functions, listeners told on the keyboard's delivery thread, key
// remappings that hold while their remapper lives, and the scan-code tables,
// against the simulated keyboard's state.
#include "DeviceFixture.h"

#include <OrvelVantrik/Keyboard.h>

#include <atomic>
#include <cstdio>

namespace KB = OrvelVantrik::Keyboard;
namespace NC = OrvelVantrik::Keyboard::NoChording;
using Remapping = NC::RemappingTable::Remapping;
using TableEntry = NC::RemappingTable::TableEntry;

namespace {

// Each callback becomes one line of text in the shared Recorder, so a test can check which
// callbacks ran, with which arguments and in what order, by comparing strings: modifier key 2
// going to state 1 gives "key 2 1". The Recorder is not owned and must outlive the registration.
struct Listener : KB::KeyboardListener {
    Recorder* rec;
    explicit Listener(Recorder* r) : rec(r) {}
    void KeyboardCommandCallback(int32_t f) override { rec->Add(L"command " + std::to_wstring(f)); }
    void KeyboardResetCallback() override { rec->Add(L"reset"); }
    void ModifierKeyCallback(int32_t key, int32_t state) override
    {
        rec->Add(L"key " + std::to_wstring(key) + L" " + std::to_wstring(state));
    }
};

// Lists the remappings of every remapper, not just those of the temporary one used to ask; that
// one adds none, so its end takes none away. Each reads "key/plane function,value", whereas Add
// takes the plane first: Add(1, KeyF1, FunctionVolumeUp, 2) shows as "32/1 5,2".
std::vector<std::wstring> Remaps()
{
    std::vector<std::wstring> out;
    for (const auto& r : KB::KeyRemapper().GetAllKeyRemappings())
        out.push_back(std::to_wstring(r.key) + L"/" + std::to_wstring(r.plane) + L" " + std::to_wstring(r.function) +
                      L"," + std::to_wstring(r.value));
    return out;
}

}  // namespace

class KeyboardTest : public DeviceTest {};

TEST_F(KeyboardTest, FunctionsReachTheKeyboard)
{
    EXPECT_EQ(KB::GetModifierKeyState(KB::KeyOrange), KB::KeyStateUp);
    // The state is changed through the simulator and read back through the library, so the two
    // must be looking at the same device.
    ASSERT_TRUE(OvtSim::SetModifierKeyState(KB::KeyOrange, KB::KeyStateLocked));
    EXPECT_EQ(KB::GetModifierKeyState(KB::KeyOrange), KB::KeyStateLocked);
    EXPECT_EQ(KB::TranslateToScanCode(KB::KeyShift), 0x2A);
    KB::SetModifierKeyCycle(KB::KeyBlue, KB::CycleLocked);
    EXPECT_EQ(KB::GetModifierKeyCycle(KB::KeyBlue), KB::CycleLocked);
    // The orange key still has its own cycle: setting the blue key's must not spread to it.
    EXPECT_EQ(KB::GetModifierKeyCycle(KB::KeyOrange), KB::CycleOneShotLocked);
    KB::InjectKeyboardCommand(KB::FunctionVolumeUp, 3, KB::CommandPress);
    // The simulator keeps function, value and flags in that order: FunctionVolumeUp is 5, the
    // value is 3 and CommandPress is 1.
    EXPECT_EQ(OvtSim::GetValue("keyboard", "LastCommand"), L"5,3,1");
    EXPECT_EQ(KB::TranslateToTriggerID(KB::KeyScanRight), 2u);
    EXPECT_EQ(KB::KeyboardType(), L"Numeric");

    // One refused call per row; what is printed on a mismatch, so the failing row can be told from
    // the others.
    struct Case {
        const char* what;
        std::function<void()> call;
        unsigned long status;
    };
    const Case cases[] = {
        {"state of a plain key", [] { KB::GetModifierKeyState(KB::KeyF1); }, OvtSdkStatus::kUnknownKey},
        {"scan code of no key", [] { KB::TranslateToScanCode(static_cast<KB::Key>(999)); }, OvtSdkStatus::kUnknownKey},
        {"cycle out of range", [] { KB::SetModifierKeyCycle(KB::KeyBlue, static_cast<KB::ModifierKeyCycle>(5)); },
         OvtSdkStatus::kValueNotAllowed},
        {"trigger of a plain key", [] { KB::TranslateToTriggerID(KB::KeyEnter); }, OvtSdkStatus::kUnknownKey},
        {"bad command flags", [] { KB::InjectKeyboardCommand(KB::FunctionScan, 0, static_cast<KB::CommandFlags>(7)); },
         OvtSdkStatus::kInvalidArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusOf(c.call), c.status) << c.what;
    // The refused cycle and the refused command must have changed nothing, so both values set
    // before the table still stand.
    EXPECT_EQ(KB::GetModifierKeyCycle(KB::KeyBlue), KB::CycleLocked);
    EXPECT_EQ(OvtSim::GetValue("keyboard", "LastCommand"), L"5,3,1");
}

TEST_F(KeyboardTest, DeregisteringBeforeAnyRegistration)
{
    Recorder rec;
    Listener l(&rec);
    // The text of the exception is checked as well as its type, which EXPECT_THROW alone would not
    // do. The failure inside the try covers a call that returns normally.
    try {
        KB::DeregisterKeyboardListener(l);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Attempting to deregister an unregistered listener.");
    }
}

TEST_F(KeyboardTest, ListenersAreToldOnTheDeliveryThread)
{
    Recorder rec;
    Listener a(&rec);
    // Only the modifier callback throws. It is registered ahead of the others, and the list
    // expected below still has both their lines for that same change: one listener's exception
    // must not cost the others their call, nor stop later deliveries.
    struct Throwing : KB::KeyboardListener {
        void ModifierKeyCallback(int32_t, int32_t) override { throw std::runtime_error("listener fault"); }
    } throwing;
    Listener b(&rec);
    KB::RegisterKeyboardListener(throwing);
    KB::RegisterKeyboardListener(a);
    KB::RegisterKeyboardListener(a);  // kept once
    KB::RegisterKeyboardListener(b);
    // Four registrations of three listeners still make a single receiver on the device.
    EXPECT_EQ(OvtSim::KeyboardReceivers(), 1);
    ASSERT_TRUE(OvtSim::SetModifierKeyState(KB::KeyBlue, KB::KeyStateOneShot));
    // A notification of 0 arrives as a reset, another number as a command carrying that number.
    OvtSim::SendKeyboardNotification(7);
    OvtSim::SendKeyboardNotification(0);
    // Two lines for each of three events, one from a and one from b. Had the second registration
    // of a counted, there would be three lines each time.
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"key 2 1", L"key 2 1", L"command 7", L"command 7", L"reset",
                                                       L"reset"}));
    // No callback may run on the thread that caused the change, which here is the test's own.
    for (auto id : rec.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    KB::DeregisterKeyboardListener(a);
    // A single deregistration undoes both registrations of a, so the second attempt finds nothing
    // and throws.
    EXPECT_THROW(KB::DeregisterKeyboardListener(a), std::invalid_argument);
    KB::DeregisterKeyboardListener(b);
    KB::DeregisterKeyboardListener(throwing);
    EXPECT_EQ(OvtSim::KeyboardReceivers(), 0);  // the last one out releases the receiver
    OvtSim::SendKeyboardNotification(9);
    // Still the six lines from before: with no receiver left, the 9 reaches no listener.
    EXPECT_EQ(rec.Events().size(), 6u);
    KB::RegisterKeyboardListener(b);  // a new receiver for the next one
    EXPECT_EQ(OvtSim::KeyboardReceivers(), 1);
    OvtSim::SendKeyboardNotification(9);
    EXPECT_EQ(rec.Events().back(), L"command 9");
    KB::DeregisterKeyboardListener(b);
}

// A callback may deregister itself, the last listener included, and register others.
TEST_F(KeyboardTest, CallbacksMayChangeTheList)
{
    Recorder rec;
    Listener late(&rec);
    // Takes itself off and puts its replacement on, all inside one callback, so the list is empty
    // for a moment while a delivery is under way. The pointers are filled in after construction
    // and must be set before it is registered.
    struct Leaving : KB::KeyboardListener {
        Recorder* rec;
        KB::KeyboardListener* replacement;
        void KeyboardCommandCallback(int32_t) override
        {
            rec->Add(L"leaving");
            // Called on the delivery thread from within a callback: a deregistration that waited
            // here for running callbacks to end would wait for itself.
            KB::DeregisterKeyboardListener(*this);
            KB::RegisterKeyboardListener(*replacement);
        }
    } leaving;
    leaving.rec = &rec;
    leaving.replacement = &late;
    KB::RegisterKeyboardListener(leaving);
    OvtSim::SendKeyboardNotification(3);
    OvtSim::SendKeyboardNotification(4);
    // The replacement joined while 3 was being delivered and is not told of it; 4 goes to the
    // replacement alone.
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"leaving", L"command 4"}));

    struct Last : KB::KeyboardListener {
        Recorder* rec;
        void KeyboardResetCallback() override
        {
            rec->Add(L"last");
            KB::DeregisterKeyboardListener(*this);
        }
    } last;
    last.rec = &rec;
    // With late taken off, last is the only listener, so its own deregistration empties the list.
    KB::DeregisterKeyboardListener(late);
    KB::RegisterKeyboardListener(last);
    OvtSim::SendKeyboardNotification(0);  // the list empties inside the delivery
    OvtSim::SendKeyboardNotification(0);
    EXPECT_EQ(rec.Events().back(), L"last");
    // A list emptied from inside a callback must still accept a new listener and deliver to it.
    KB::RegisterKeyboardListener(late);
    OvtSim::SendKeyboardNotification(6);
    EXPECT_EQ(rec.Events().back(), L"command 6");
    KB::DeregisterKeyboardListener(late);
}

TEST_F(KeyboardTest, ListenersComeAndGoWhileNotificationsArrive)
{
    // Written by the test's thread and read by the sender's, hence atomic.
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        // Runs through 0, 1 and 2 again and again, so resets and commands are mixed.
        for (uint32_t i = 0; !stop; i++)
            OvtSim::SendKeyboardNotification(i % 3);
    });
    // Each thread has its own recorder and listeners, which live on its stack. They die when churn
    // returns, so a callback still running after its listener's deregistration could touch a dead
    // object.
    auto churn = [] {
        Recorder rec;
        Listener a(&rec), b(&rec);
        for (int i = 0; i < 200; i++) {
            KB::RegisterKeyboardListener(a);
            KB::RegisterKeyboardListener(b);
            KB::DeregisterKeyboardListener(a);
            KB::DeregisterKeyboardListener(b);
        }
    };
    std::thread t1(churn), t2(churn);
    t1.join();
    t2.join();
    // Set only once both churning threads are done, so that notifications keep coming for as long
    // as listeners come and go.
    stop = true;
    sender.join();
    // Each registration was paired with a deregistration, so however the threads interleaved, the
    // receiver must have been released.
    EXPECT_EQ(OvtSim::KeyboardReceivers(), 0);
}

TEST_F(KeyboardTest, KeyRemappingsHoldWhileTheRemapperLives)
{
    {
        KB::KeyRemapper scanner;
        // A remapping belongs to a key and a plane together: F1 on plane 0 and F1 on plane 1 are
        // two entries and do not displace each other.
        scanner.Add(0, KB::KeyF1, KB::FunctionScan, 0);
        scanner.Add(1, KB::KeyF1, KB::FunctionVolumeUp, 2);
        EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/0 7,0", L"32/1 5,2"}));
        // The name holds key then plane, and the text holds value then function, the reverse of
        // what Remaps prints: function 7 with value 0 is "0,7" here and "7,0" there.
        EXPECT_EQ(OvtSim::GetValue("keyboard", "Remap.32.0"), L"0,7");  // in the device, for the tool

        {
            KB::KeyRemapper other;
            other.Add(0, KB::KeyF1, KB::FunctionBacklight, 0);  // replaces the scanner's on that key
            other.Add(0, KB::KeyF2, KB::FunctionMouseClick, 0);
            // F1 on plane 0 now has function 4 in place of 7, while the scanner's entry on plane 1
            // is untouched.
            EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/0 4,0", L"32/1 5,2", L"33/0 21,0"}));
            scanner.Remove(0, KB::KeyF2);  // whoever made it
            EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/0 4,0", L"32/1 5,2"}));
        }
        // The other remapper's are gone with it; the scanner's replaced one is not back
        // until it restores its own.
        EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/1 5,2"}));
        scanner.Add(0, KB::KeyF3, KB::FunctionScan, 0);
        // Takes away what the scanner made on F1 and on F3 and also forgets it: the Restore
        // further down brings back only the Enter key's remapping, which was added later.
        scanner.RemoveAll();
        EXPECT_TRUE(Remaps().empty());
        scanner.Add(2, KB::KeyEnter, KB::FunctionScan, 0);
        KB::KeyRemapper third;
        // Displaces the scanner's remapping of Enter on plane 2, so that Restore has something to
        // put back.
        third.Add(2, KB::KeyEnter, KB::FunctionNone, 0);
        scanner.Restore();
        EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"48/2 7,0"}));

        // Each refused Add breaks one rule: a key that does not exist, a function that is not
        // allowed, a plane that is not allowed.
        EXPECT_EQ(StatusOf([&] { scanner.Add(0, static_cast<KB::Key>(999), KB::FunctionScan, 0); }),
                  OvtSdkStatus::kUnknownKey);
        EXPECT_EQ(StatusOf([&] { scanner.Add(0, KB::KeyF4, static_cast<KB::Function>(31), 0); }),
                  OvtSdkStatus::kValueNotAllowed);
        EXPECT_EQ(StatusOf([&] { scanner.Add(5, KB::KeyF4, KB::FunctionScan, 0); }), OvtSdkStatus::kValueNotAllowed);
        // F4 was named in two of the refused Adds, so "not found" also shows that neither left a
        // remapping behind.
        EXPECT_EQ(StatusOf([&] { scanner.Remove(0, KB::KeyF4); }), OvtSdkStatus::kNotFound);
        EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"48/2 7,0"}));
    }
    // third is declared after scanner and so is destroyed first; the entry that scanner restored
    // goes when scanner does.
    EXPECT_TRUE(Remaps().empty());  // removed when the remapper died
    EXPECT_FALSE(OvtSim::GetValue("keyboard", "Remap.48.2").has_value());
}

// After a = b the two share b's remappings: they hold while either lives.
TEST_F(KeyboardTest, AssignedRemappersShareTheirRemappings)
{
    {
        KB::KeyRemapper b;
        b.Add(0, KB::KeyF1, KB::FunctionScan, 0);
        {
            KB::KeyRemapper a;
            a.Add(0, KB::KeyF2, KB::FunctionMouseClick, 0);
            // From here a and b hold one common set. Only the remapping of F1 is left in it.
            a = b;  // a's own remapping has no other holder: it goes
            EXPECT_EQ(Remaps(), std::vector<std::wstring>{L"32/0 7,0"});
            KB::KeyRemapper& same = a;
            a = same;  // itself: nothing changes
            // Adding through one holder adds to the common set, so this entry must outlive a, as
            // the check after the block shows.
            a.Add(1, KB::KeyF3, KB::FunctionVolumeUp, 4);  // made through a, shared with b
            EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/0 7,0", L"34/1 5,4"}));
        }
        // a is gone, b lives: their remappings hold.
        EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/0 7,0", L"34/1 5,4"}));
        {
            // After the next two assignments b, c and d all hold the common set.
            KB::KeyRemapper c, d;
            c = b;
            d = c;
            KB::KeyRemapper other;
            other.Add(0, KB::KeyF1, KB::FunctionBacklight, 0);  // replaces the shared one on F1
            // At the end of the block other is destroyed first, but d still holds the set with the
            // backlight remapping, which therefore goes only with d. Then c lets go of the common
            // set, which b keeps.
            d = other;  // d leaves the shared index for other's
        }
        // F1 is bare: the shared remapping was displaced and the one that displaced it has been
        // removed. Restore puts the shared one back.
        EXPECT_EQ(Remaps(), std::vector<std::wstring>{L"34/1 5,4"});
        b.Restore();  // the index is still b's to use
        EXPECT_EQ(Remaps(), (std::vector<std::wstring>{L"32/0 7,0", L"34/1 5,4"}));
    }
    EXPECT_TRUE(Remaps().empty());  // the last holder gone
}

// A modifier change made by another program (the ovtdevice tool) reaches this
// program's listeners.
TEST_F(KeyboardTest, AModifierChangedByAnotherProcessIsTold)
{
    Recorder rec;
    Listener a(&rec);
    KB::RegisterKeyboardListener(a);
    // The tool is given this test's device root, so it changes the same simulated keyboard from a
    // process of its own.
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    ASSERT_EQ(std::system((tool + " modifier 1 2").c_str()), 0);
    // WaitFor counts all events since the recorder was made, not just new ones, which is why the
    // numbers go 1, 2, 4. The change made by this program is the third.
    ASSERT_TRUE(rec.WaitFor(1));
    ASSERT_EQ(std::system((tool + " modifier 3 1").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(2));
    ASSERT_TRUE(OvtSim::SetModifierKeyState(KB::KeyBlue, KB::KeyStateOneShot));  // this program's own: told once
    ASSERT_EQ(std::system((tool + " modifier 1 0").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(4));
    // "key 2 1" must appear once: a change made here must not come back a second time through the
    // watch for other programs' changes.
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"key 1 2", L"key 3 1", L"key 2 1", L"key 1 0"}));
    // The tool's last change is seen by a plain read too, not only by listeners.
    EXPECT_EQ(KB::GetModifierKeyState(KB::KeyOrange), KB::KeyStateUp);
    KB::DeregisterKeyboardListener(a);
}

TEST_F(KeyboardTest, RemappingValues)
{
    EXPECT_EQ(Remapping(65, static_cast<unsigned char>(200)).GetFunction(), KB::FunctionMacroOrUnicode);
    EXPECT_EQ(Remapping(65, static_cast<unsigned char>(200)).GetMacroIndexOrUnicodeValue(), 200);
    // Two macro or Unicode remappings of the same virtual key are equal although one holds 30 and
    // the other 200; a different virtual key makes them unequal.
    EXPECT_TRUE(Remapping(65, static_cast<unsigned char>(30)) == Remapping(65, static_cast<unsigned char>(200)));
    EXPECT_FALSE(Remapping(65, static_cast<unsigned char>(30)) == Remapping(66, static_cast<unsigned char>(30)));
    // Built from a function alone, a remapping takes its virtual key from the function: 1 for the
    // mouse click, 0 for volume down.
    EXPECT_EQ(Remapping(KB::FunctionMouseClick).GetVirtualKey(), 1);
    EXPECT_EQ(Remapping(KB::FunctionVolumeDown).GetVirtualKey(), 0);
    EXPECT_EQ(Remapping(112, KB::FunctionScan).ToString(), L"(112, 7)");
    const TableEntry e(59, Remapping(112, KB::FunctionScan));
    EXPECT_EQ(e.ToString(), L"59 -> (112, 7)");
    // Against a plain number only the scan code counts, with the number on either side. Between
    // two entries the remapping counts too: 112 and 113 under scan code 59 differ.
    EXPECT_TRUE(e == 59);
    EXPECT_TRUE(59 == e);
    EXPECT_TRUE(e < 60);
    EXPECT_TRUE(58 < e);
    EXPECT_TRUE(e == TableEntry(59, Remapping(112, KB::FunctionScan)));
    EXPECT_FALSE(e == TableEntry(59, Remapping(113, KB::FunctionScan)));
}

TEST_F(KeyboardTest, ScanCodeTables)
{
    // References, so the changes go to the library's own tables and not to copies.
    NC::RemappingTable& normal = NC::ScanCodeRemapping::NormalTable;
    NC::RemappingTable& orange = NC::ScanCodeRemapping::OrangeKeyTable;
    EXPECT_EQ(normal.ToString(), L"");
    normal.Add(59, Remapping(112, KB::FunctionScan));
    normal.Add(60, Remapping(0x41, static_cast<unsigned char>('a')));
    normal.Add(59, Remapping(113, KB::FunctionScan));  // the same scan code: replaced in place
    orange.Add(59, Remapping(KB::FunctionMouseClick));
    // 59 keeps its place ahead of 60 although it was set again last. The 97 is the character 'a',
    // shown where the other entry shows its function.
    EXPECT_EQ(normal.ToString(), L"59 -> (113, 7)\n60 -> (65, 97)\n");
    EXPECT_EQ(normal.Size(), 2u);
    EXPECT_TRUE(normal.Contains(60));
    EXPECT_FALSE(normal.Contains(61));
    EXPECT_EQ(normal.GetRemapping(60).GetMacroIndexOrUnicodeValue(), 'a');
    EXPECT_EQ(orange.GetRemapping(59).GetVirtualKey(), 1);
    // Each table stands alone: entries in the normal and orange tables do not show up in the blue
    // one.
    EXPECT_EQ(NC::ScanCodeRemapping::BlueKeyTable.Size(), 0u);
    // The device holds the normal table as scan code, virtual key, then function or character,
    // each entry closed by a semicolon.
    EXPECT_EQ(OvtSim::GetValue("keyboard", "Table0"), L"59:113:7;60:65:97;");

    // Replaces the whole table: 59 and 60 are gone, and 10 stays ahead of 5 because nothing is
    // sorted.
    normal.SetEntries({TableEntry(10, Remapping(20, KB::FunctionScan)), TableEntry(5, Remapping(KB::FunctionNone))});
    const auto entries = normal.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.front().GetScanCode(), 10);  // list order kept
    EXPECT_EQ(entries.back().GetRemapping().GetVirtualKey(), 0);

    // Refusals leave the table as it was.
    std::list<TableEntry> tooMany;
    // The 129 scan codes all differ, so only their number can be the reason for the refusal. The
    // list below, with a code given twice, is short, so there only the repetition can be.
    for (unsigned short sc = 1; sc <= 129; sc++)
        tooMany.emplace_back(sc, Remapping(KB::FunctionScan));
    std::list<TableEntry> twice = {TableEntry(7, Remapping(KB::FunctionScan)), TableEntry(7, Remapping(KB::FunctionNone))};
    struct Case {
        const char* what;
        std::function<void()> call;
        unsigned long status;
    };
    const Case cases[] = {
        {"table of 129 entries", [&] { normal.SetEntries(tooMany); }, OvtSdkStatus::kTooLarge},
        {"scan code twice", [&] { normal.SetEntries(twice); }, OvtSdkStatus::kValueNotAllowed},
        {"remapping it lacks", [&] { normal.GetRemapping(61); }, 0xE7050490},
        {"removing one it lacks", [&] { normal.Remove(61); }, 0xE7050490},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusOf(c.call), c.status) << c.what;
    EXPECT_EQ(normal.ToString(), L"10 -> (20, 7)\n5 -> (0, 0)\n");
    // Without its last entry the list has 128, scan codes 1 to 128. Code 500 is not among them, so
    // adding it needs room that is no longer there.
    std::list<TableEntry> full(tooMany.begin(), std::prev(tooMany.end()));
    normal.SetEntries(full);  // exactly the room
    EXPECT_EQ(normal.Size(), 128u);
    EXPECT_EQ(StatusOf([&] { normal.Add(500, Remapping(KB::FunctionScan)); }), OvtSdkStatus::kTooLarge);
    normal.Remove(1);
    normal.RemoveAll();
    EXPECT_EQ(normal.Size(), 0u);
    // Emptying the normal table leaves the orange one's entry in place.
    EXPECT_EQ(orange.Size(), 1u);
}

// The watch of the device for other programs' modifier changes lives while anyone
// listens: the last listener gone (also from inside its own callback), the
// library's threads are what they were before the first one came.
TEST_F(KeyboardTest, TheDeviceWatchEndsWithTheLastListener)
{
    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    // Counted before the first registration, so that a thread started for listening and left over
    // shows as a difference.
    const int before = devtest::Threads();
    Recorder rec;
    Listener a(&rec), b(&rec);
    KB::RegisterKeyboardListener(a);
    KB::RegisterKeyboardListener(b);
    ASSERT_EQ(std::system((tool + " modifier 1 2").c_str()), 0);
    // One change, two listeners: two lines.
    ASSERT_TRUE(rec.WaitFor(2));
    KB::DeregisterKeyboardListener(a);
    KB::DeregisterKeyboardListener(b);
    EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";

    struct Leaving : Listener {
        using Listener::Listener;
        void ModifierKeyCallback(int32_t key, int32_t state) override
        {
            // Records first and leaves afterwards. The change comes from another process, so the
            // last deregistration happens inside a delivery set off by the watch, which must still
            // come to an end.
            Listener::ModifierKeyCallback(key, state);
            KB::DeregisterKeyboardListener(*this);
        }
    } leaving(&rec);
    KB::RegisterKeyboardListener(leaving);
    ASSERT_EQ(std::system((tool + " modifier 3 1").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";

    KB::RegisterKeyboardListener(a);  // watched afresh
    ASSERT_EQ(std::system((tool + " modifier 1 0").c_str()), 0);
    ASSERT_TRUE(rec.WaitFor(4));
    EXPECT_EQ(rec.Events().back(), L"key 1 0");
    KB::DeregisterKeyboardListener(a);
    EXPECT_TRUE(devtest::ThreadsBackTo(before));
}

// The program ends, its listener still registered, while another program keeps
// changing modifiers: the watch is stopped and joined before the library's state
// goes (clean under ThreadSanitizer and AddressSanitizer).
TEST_F(KeyboardTest, ExitWhileAnotherProgramChangesTheKeyboard)
{
    // The shell works out the arguments for each round i: round 7 sets modifier 1 + 7 % 5 = 3 to
    // state 7 % 3 = 1.
    devtest::ExpectCleanExitWhileChanging(std::string(OVTDEVICE) + " --root " + root_, root_,
                                          "modifier $((1 + i % 5)) $((i % 3))", [] {
                                              // Static because the listener stays registered after
                                              // this function returns. l is made after rec and so
                                              // is destroyed before the recorder it points to.
                                              static Recorder rec;
                                              static Listener l(&rec);
                                              KB::RegisterKeyboardListener(l);
                                              return &rec;
                                          });
}

// After the library has shut down at the program's end, a registration from a
// later static destructor fails cleanly instead of touching freed state.
TEST_F(KeyboardTest, ARegistrationAfterShutdownFailsToObtainTheMutex)
{
    // The block runs in a child process, since std::exit would end the test program itself. What
    // the child writes to stderr is matched as a regular expression, hence the escaped full stops.
    EXPECT_EXIT(
        {
            struct Late {
                Recorder rec;
                // Declared after rec, whose address it takes. Both are still whole while the
                // destructor's body runs.
                Listener l{&rec};
                ~Late()
                {
                    // MessageOf turns the exception into text, so it does not leave the
                    // destructor, where it would end the process before the second call is tried.
                    std::fprintf(stderr, "deregister: %s\n", MessageOf([&] { KB::DeregisterKeyboardListener(l); }).c_str());
                    std::fprintf(stderr, "register: %s\n", MessageOf([&] { KB::RegisterKeyboardListener(l); }).c_str());
                }
            };
            static Late late;  // made before the library's registry, so ended after it
            KB::RegisterKeyboardListener(late.l);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "deregister: Failed to obtain mutex\\.\nregister: Failed to obtain mutex\\.");
}
