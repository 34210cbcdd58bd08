// Wireless WAN voice calls and phonebooks: calls rung in by the simulated other
// party or dialled, their events told on each listener's own thread, call-wide
// controls, phonebook entries kept by the modem, each failure as its text.
#include "DeviceFixture.h"

#include <OrvelVantrik/WWAN.h>
#include <OrvelVantrik/WWANVoice.h>

#include <functional>
#include <memory>
#include <optional>

namespace WW = OrvelVantrik::WWAN;

namespace {

// The tests wait for and compare this text, so a status shows as the number of its enum value.
// Status 10 with the terminated bit set gives "status 10 ended"; other flag bits leave no trace in
// the text.
std::wstring Describe(unsigned status, unsigned flags)
{
    return L"status " + std::to_wstring(status) + (flags & WW::kVoiceEventTerminated ? L" ended" : L"");
}

// Turns each event of one call into a recorder line. It holds a bare pointer, so the recorder has
// to outlive the registration; the tests declare the recorder first and deregister before either
// goes out of scope.
struct CallListener : WW::VoiceCall::Listener {
    Recorder* recorder;
    explicit CallListener(Recorder* r) : recorder(r) {}
    void VoiceCallEvent(unsigned, WW::VoiceCallStatus status, unsigned flags) override
    {
        recorder->Add(Describe(status, flags));
    }
};

// Keeps the first call it is given, for the test to work on.
struct ManagerListener : WW::VoiceCallManager::Listener {
    Recorder* recorder;
    // Guards kept, which is written on the listener's thread and read on the test's.
    std::mutex mutex;
    std::optional<WW::VoiceCall> kept;
    explicit ManagerListener(Recorder* r) : recorder(r) {}
    void NewVoiceCall(WW::VoiceCall& call) override
    {
        {
            // The lock covers only the keeping. It is released before the recorder is called, so
            // the two locks are not held together.
            std::lock_guard lock(mutex);
            if (!kept)
                kept.emplace(call);
        }
        // Recorded last on purpose: a test woken by WaitFor may call Kept() at once, so the call
        // must already be stored. With flags 0 the line cannot end in "ended".
        recorder->Add(L"new " + call.GetOtherPartyCallerId() + L" " + Describe(call.GetStatus(), 0));
    }
    // Returns a copy made under the lock. Wait for a "new" event first, since reading an empty
    // optional is undefined.
    WW::VoiceCall Kept()
    {
        std::lock_guard lock(mutex);
        return *kept;
    }
};

// Gives the message of a std::runtime_error or of a type derived from it. An exception of another
// type passes through and fails the test by itself, and a call that succeeds gives a text that
// matches no expected message.
std::string Thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace

TEST_F(DeviceTest, IncomingCallAnsweredAndEndedWithEventsOnTheListenersThreads)
{
    WW::VoiceCallManager manager;
    Recorder newCalls;
    ManagerListener ml(&newCalls);
    manager.RegisterListener(ml);
    // Rung only after the manager's listener is registered, because the test goes on from the
    // event that listener gets.
    ASSERT_TRUE(OvtSim::VoiceAction(L"incoming:+4930111222"));
    ASSERT_TRUE(newCalls.WaitFor(1));
    EXPECT_EQ(newCalls.Events()[0], L"new +4930111222 status 3");
    // The recorder keeps a thread id for each event at the same index as its text.
    EXPECT_NE(newCalls.threads[0], std::this_thread::get_id());

    WW::VoiceCall call = ml.Kept();
    Recorder events;
    CallListener cl(&events);
    call.RegisterListener(cl);
    EXPECT_EQ(call.GetStatus(), WW::VoiceCallIncoming);
    call.AnswerIncoming();
    // Events arrive on another thread, so each action is followed by a wait before the status is
    // read.
    ASSERT_TRUE(events.WaitForEvent(L"status 4"));
    EXPECT_EQ(call.GetStatus(), WW::VoiceCallActive);
    // Tones need an active call, so this stands between the answer and the hang-up; without one
    // the request fails, as the failure table below shows.
    manager.SendDTMF(L"12#");
    call.HangUp();
    ASSERT_TRUE(events.WaitForEvent(L"status 10 ended"));
    EXPECT_EQ(call.GetStatus(), WW::VoiceCallTerminated);
    // A finished call still gives its status, but asking for the other party's number throws.
    EXPECT_EQ(Thrown([&] { call.GetOtherPartyCallerId(); }), "This operation is not valid on terminated calls");
    for (auto id : events.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_NE(id, newCalls.threads[0]);  // each listener has its own thread
    }
    // Both listeners are taken off before the end of the scope, where locals go in reverse order
    // and cl would be destroyed before the call it listens to.
    call.DeregisterListener(cl);
    manager.DeregisterListener(ml);
}

TEST_F(DeviceTest, DialledCallHeldRetrievedAndHungUp)
{
    WW::VoiceCallManager manager;
    Recorder newCalls;
    ManagerListener ml(&newCalls);
    manager.RegisterListener(ml);
    WW::VoiceCall call = WW::VoiceCall::DialNumber(L"+4930333444");
    Recorder events;
    CallListener cl(&events);
    call.RegisterListener(cl);
    // The manager reports dialled calls as new too, here with status 2, before the other side has
    // answered.
    ASSERT_TRUE(newCalls.WaitFor(1));
    EXPECT_EQ(newCalls.Events()[0], L"new +4930333444 status 2");
    ASSERT_TRUE(OvtSim::VoiceAction(L"answer"));
    ASSERT_TRUE(events.WaitForEvent(L"status 4"));
    manager.HoldActive();
    ASSERT_TRUE(events.WaitForEvent(L"status 5"));
    // A second call rings while the first is held; answering keeps the first on hold.
    ASSERT_TRUE(OvtSim::VoiceAction(L"incoming:+4930555666"));
    ASSERT_TRUE(newCalls.WaitFor(2));
    // Despite its name this is the dialled call, because ManagerListener keeps only the first one.
    // It therefore refers to the same call as the variable call.
    WW::VoiceCall second = ml.Kept();  // the dialled one was kept first
    EXPECT_EQ(second.GetOtherPartyCallerId(), L"+4930333444");
    manager.SwapHeldAndActive();
    // Counts events instead of waiting for "status 4", which the first answer has already
    // recorded. The three are 4 on the answer, 5 on the hold and 4 again on the swap.
    ASSERT_TRUE(events.WaitFor(3));
    EXPECT_EQ(call.GetStatus(), WW::VoiceCallActive);
    // Copies and assignment watch the same call.
    WW::VoiceCall copy(call);
    copy = second;
    // Assigning through a reference keeps compilers from warning about the self-assignment.
    const WW::VoiceCall& itself = copy;
    copy = itself;  // self-assignment keeps the call
    EXPECT_EQ(copy.GetStatus(), WW::VoiceCallActive);
    manager.HangUpAll();
    ASSERT_TRUE(events.WaitForEvent(L"status 10 ended"));
    // The copy was assigned from second, yet it sees the end as well, since both stand for the
    // dialled call.
    EXPECT_EQ(copy.GetStatus(), WW::VoiceCallTerminated);
    call.DeregisterListener(cl);
    manager.DeregisterListener(ml);
    // The dialled number is in the dialled-numbers book.
    auto books = WW::Phonebook::GetPhonebooks();
    // An assertion rather than an expectation, so that a shorter list stops the test before
    // books[3] is read.
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[3].GetPhonebookContent(), WW::PhonebookDialled);
    auto dialled = books[3].GetPhonebookEntries();
    // One entry only: the number that rang in during the test is not in this book.
    ASSERT_EQ(dialled.size(), 1u);
    EXPECT_EQ(dialled[0].GetPhoneNumber(), L"+4930333444");
}

// Builds and destroys call objects with no work in between, so that setting up and tearing down
// follow each other directly. There is no expectation on the calls; the test passes by getting
// through the rounds without an exception, a crash or a hang.
TEST_F(DeviceTest, CallDestroyedRightAfterItWasMade)
{
    ASSERT_TRUE(OvtSim::VoiceAction(L"incoming:+4930111222"));
    for (int i = 0; i < 50; i++) {
        // The second argument picks the call. It has to exist, hence the ring above; the failure
        // table shows 9999 giving "Not found."
        WW::VoiceCall call(0, 1);
        WW::VoiceCall copy(call);
    }
    WW::VoiceCallManager manager;
    manager.HangUpAll();
}

// Each setting is written and then read back through the manager. Forwarding is read before,
// during and after it is enabled, so a state left on by the disabling would show.
TEST_F(DeviceTest, CallManagerSettings)
{
    WW::VoiceCallManager manager;
    manager.SetSpeakerVolume(8);
    EXPECT_EQ(manager.GetSpeakerVolume(), 8u);
    manager.SetMicrophoneMute(true);
    EXPECT_TRUE(manager.GetMicrophoneMute());
    WW::VoiceForwardingData data;
    EXPECT_EQ(manager.GetForwardingData(WW::ForwardBusy, data), WW::VoiceServiceDisabled);
    // The members are number, reason and time, as the checks on data below confirm.
    manager.EnableForwarding({L"+4930999000", WW::ForwardBusy, 20});
    EXPECT_EQ(manager.GetForwardingData(WW::ForwardBusy, data), WW::VoiceServiceEnabled);
    EXPECT_EQ(data.number, L"+4930999000");
    EXPECT_EQ(data.time, 20u);
    manager.DisableForwarding(WW::ForwardBusy, true);
    EXPECT_EQ(manager.GetForwardingData(WW::ForwardBusy, data), WW::VoiceServiceDisabled);
    manager.SetCallWaitingEnabled(false);
    EXPECT_FALSE(manager.GetCallWaitingEnabled());
    manager.SetOutgoingCallerId(WW::CallerIdHidden);
    EXPECT_EQ(manager.GetOutgoingCallerId(), WW::CallerIdHidden);
}

TEST_F(DeviceTest, PhonebookEntriesAddedChangedAndRemoved)
{
    auto books = WW::Phonebook::GetPhonebooks();
    ASSERT_EQ(books.size(), 4u);
    // The first book is the one on the SIM. Its name limit of 14 matters to the tests: "Base
    // station" has 12 characters and fits, while the name refused in the failure table has 22.
    WW::Phonebook sim = books[0];
    EXPECT_TRUE(sim.GetWritable());
    EXPECT_TRUE(sim.GetStoredOnSim());
    EXPECT_FALSE(sim.GetStoredOnModem());
    EXPECT_FALSE(sim.GetVolatile());
    EXPECT_EQ(sim.GetNumberOfPhonebookEntrySlots(), 50u);
    EXPECT_EQ(sim.GetNameStorageLimit(), 14u);
    EXPECT_EQ(sim.GetPhoneNumberStorageLimit(), 20u);
    EXPECT_EQ(sim.GetSupportedDataCodingSchemes(), 3u);
    EXPECT_FALSE(books[2].GetWritable());

    WW::PhonebookEntry base = sim.AddPhonebookEntry(L"Base station", L"+4930123456");
    sim.AddPhonebookEntry(L"Office", L"+4930654321");
    // The setters work on the stored entry and not just on this object, which is why the list read
    // afresh below shows the new name.
    base.SetName(L"Base 2");
    base.SetDataCodingScheme(WW::DataCodingUcs2);
    auto entries = sim.GetPhonebookEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].GetName(), L"Base 2");
    EXPECT_EQ(entries[0].GetPhoneNumber(), L"+4930123456");
    EXPECT_EQ(entries[0].GetDataCodingScheme(), WW::DataCodingUcs2);
    // Looks at the simulator's own store: the key names book 0 and the second entry, which the
    // changes to the first must have left alone.
    EXPECT_EQ(OvtSim::GetValue("phonebook", "Entry.0.2"), L"0,+4930654321,Office");

    // Copied before the removal, so that the copy does not learn of it.
    WW::PhonebookEntry copy = base;
    const WW::PhonebookEntry& itself = copy;
    copy = itself;  // self-assignment keeps the entry
    sim.RemovePhonebookEntry(base);
    // Removal marks the object passed in, so base refuses with its own text for reading and
    // writing alike. The copy carries no mark; its request goes through and fails with the text
    // for an empty slot.
    EXPECT_EQ(Thrown([&] { base.GetName(); }), "This PhonebookEntry has been removed from the phonebook.");
    EXPECT_EQ(Thrown([&] { base.SetPhoneNumber(L"+491"); }), "This PhonebookEntry has been removed from the phonebook.");
    EXPECT_EQ(Thrown([&] { copy.GetName(); }), "Not found.");  // the slot is empty now
    EXPECT_EQ(sim.GetPhonebookEntries().size(), 1u);
}

// Each row runs one operation that must fail and compares the message. The rows share one device,
// so their order counts: the simulator settings changed by a row stay changed for the rows after
// it.
TEST_F(DeviceTest, VoiceAndPhonebookFailuresThrowTheModemsText)
{
    auto books = WW::Phonebook::GetPhonebooks();
    WW::VoiceCallManager manager;
    const struct {
        const char* what;
        std::function<void()> op;
        const char* text;
    } cases[] = {
        {"dial a bad number", [] { WW::VoiceCall::DialNumber(L"12ab"); }, "Invalid parameter."},
        {"dial without a network", [] { OvtSim::SetWwanValue("RegisterState", L"2"); WW::VoiceCall::DialNumber(L"+4930111"); }, "Not registered with a network."},
        {"watch a call that does not exist", [] { WW::VoiceCall(0, 9999); }, "Not found."},
        {"tones without an active call", [&] { manager.SendDTMF(L"1"); }, "The request failed."},
        {"transfer without a held call", [&] { manager.Transfer(); }, "The request failed."},
        {"volume 11", [&] { manager.SetSpeakerVolume(11); }, "Invalid parameter."},
        {"forward to a bad number", [&] { manager.EnableForwarding({L"x", WW::ForwardBusy, 5}); }, "Invalid parameter."},
        {"caller id 0", [&] { manager.SetOutgoingCallerId(static_cast<WW::VoiceCallerIdSetting>(0)); }, "Invalid parameter."},
        {"call waiting unknown", [&] { OvtSim::SetWwanValue("CallWaitingKnown", L"0"); manager.GetCallWaitingEnabled(); }, "CallWaiting status unknown"},
        {"caller id unknown", [&] { OvtSim::SetWwanValue("CallerIdKnown", L"0"); manager.GetOutgoingCallerId(); }, "CallerId status unknown"},
        {"add to a read-only book", [&] { books[2].AddPhonebookEntry(L"Me", L"+4930111"); }, "The request failed."},
        {"name over the book's limit", [&] { books[0].AddPhonebookEntry(L"A name of twenty chars", L"+4930111"); }, "Invalid parameter."},
        {"number with letters", [&] { books[0].AddPhonebookEntry(L"Bad", L"call me"); }, "Invalid parameter."},
    };
    // The bad number is dialled before the row that takes the network away; in the other order
    // both might fail for the same reason.
    for (const auto& c : cases)
        EXPECT_EQ(Thrown(c.op), c.text) << c.what;
    EXPECT_TRUE(books[0].GetPhonebookEntries().empty());  // nothing refused was stored
}

TEST_F(DeviceTest, CallRungInByAnotherProcessThroughTheStateFile)
{
    WW::VoiceCallManager manager;
    Recorder newCalls;
    ManagerListener ml(&newCalls);
    manager.RegisterListener(ml);
    // What "ovtdevice call" writes; this process takes it up on its own.
    ASSERT_TRUE(OvtSim::SetValue("wwan", "VoiceAction", L"incoming:+4930777888"));
    ASSERT_TRUE(newCalls.WaitFor(1));
    EXPECT_EQ(newCalls.Events()[0], L"new +4930777888 status 3");
    // The key is gone once the action is taken up, so one request cannot ring twice. It is checked
    // after the event, which shows that the action has been handled.
    EXPECT_EQ(OvtSim::GetValue("wwan", "VoiceAction"), std::nullopt);
    manager.DeregisterListener(ml);
    // The call is still ringing, so it is ended here, after the listener has gone.
    manager.HangUpAll();
}
