// Trigger control through its public header: the driver's settings and lists,
// named consumers hearing trigger presses and published events, statuses for
// every refusal, and publishing between two processes on one device.
#include "DeviceFixture.h"

#include <OrvelVantrik/Trigger.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace T = OrvelVantrik::Trigger;

extern char** environ;

namespace {

struct Consumer : T::TriggerEventConsumer {
    Recorder* rec;
    explicit Consumer(Recorder* r) : rec(r) {}
    void TriggerEventCallback(T::TriggerEvent const& e, uint32_t state) override
    {
        rec->Add(std::to_wstring(e.Source) + L"/" + std::to_wstring(e.State) + L"/" + std::to_wstring(state));
    }
};

struct ControlDeleter {
    void operator()(T::TriggerControl* c) const { T::TriggerControl::Destroy(c); }
};
using Control = std::unique_ptr<T::TriggerControl, ControlDeleter>;

Control OpenControl()
{
    Control c(T::TriggerControl::Create());
    EXPECT_TRUE(c);
    if (c) {
        EXPECT_EQ(c->Open(), 0u);
    }
    return c;
}

}  // namespace

TEST_F(DeviceTest, TriggerSourcesAndConsumersOfTheDriver)
{
    Control c = OpenControl();
    EXPECT_EQ(c->Open(), 0u);  // open twice keeps the first driver
    std::vector<std::wstring> names = {L"stale"};
    EXPECT_EQ(c->EnumerateSources(names), 0u);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Scan", L"Left", L"Right"}));
    uint32_t id = 0;
    EXPECT_EQ(c->GetSourceId(L"Left", id), 0u);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(c->RenameSource(2, L"Side"), 0u);
    std::wstring name;
    EXPECT_EQ(c->GetSourceName(2, name), 0u);
    EXPECT_EQ(name, L"Side");

    // A source with no consumer lists nothing (the driver answers 4).
    names = {L"stale"};
    EXPECT_EQ(c->EnumerateConsumersOf(1, names), 0u);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(c->CreateConsumer(L"Survey", 5), 0u);
    EXPECT_EQ(c->CreateConsumer(L"Camera", 1), 0u);
    EXPECT_EQ(c->AssignSource(1, L"Survey", 0), 0u);
    EXPECT_EQ(c->AssignSource(1, L"Camera", 0), 0u);
    EXPECT_EQ(c->EnumerateConsumersOf(1, names), 0u);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Survey", L"Camera"}));
    EXPECT_EQ(c->UnassignSource(1, L"Camera"), 0u);
    EXPECT_EQ(c->AssignSource(3, L"Camera", 0x200), 0u);
    EXPECT_EQ(c->SetSourceEnabled(3, 0), 0u);
    EXPECT_EQ(c->SetSourceRepeat(3, 250), 0u);
    EXPECT_EQ(c->SetSourceHold(3, 800), 0u);
    EXPECT_EQ(c->SetSourceKey(3, 0x2A), 0u);
    EXPECT_EQ(OvtSim::GetValue("trigger", "Source.3.Repeat"), L"250");
    EXPECT_EQ(OvtSim::GetValue("trigger", "Source.3.Key"), L"42");
    EXPECT_EQ(c->UnassignAll(1, 0), 0u);
    EXPECT_EQ(c->DeleteConsumer(L"Survey"), 0u);
}

// A source's name is read back into 260 characters: the longest name that fits
// is renamed and read back whole, a longer one is refused and changes nothing.
TEST_F(DeviceTest, TriggerSourceNameAtItsLimitAndPastIt)
{
    Control c = OpenControl();
    const std::wstring longest(259, L'n');
    std::wstring name;
    EXPECT_EQ(c->RenameSource(2, longest), 0u);
    EXPECT_EQ(c->GetSourceName(2, name), 0u);
    EXPECT_EQ(name, longest);
    EXPECT_EQ(c->RenameSource(2, longest + L"x"), 1u);
    EXPECT_EQ(c->RenameSource(2, std::wstring(5000, L'y')), 1u);
    EXPECT_EQ(c->GetSourceName(2, name), 0u);
    EXPECT_EQ(name, longest);
    uint32_t id = 0;
    EXPECT_EQ(c->GetSourceId(longest, id), 0u);
    EXPECT_EQ(id, 2u);

    // Another program may store a longer name: it reads back whole, not as
    // "driver not available".
    for (size_t length : {260u, 300u, 5000u}) {
        const std::wstring other(length, L'o');
        ASSERT_TRUE(OvtSim::SetValue("trigger", "Source.3", other));
        name.clear();
        EXPECT_EQ(c->GetSourceName(3, name), 0u) << length;
        EXPECT_EQ(name, other) << length;
    }
}

TEST_F(DeviceTest, TriggerStatusesForEveryRefusal)
{
    T::TriggerControl::Destroy(nullptr);
    Control closed(T::TriggerControl::Create());
    std::vector<std::wstring> names = {L"kept"};
    std::wstring name = L"kept";
    uint32_t id = 77;
    // Not open: no driver call is made and nothing handed in is touched.
    EXPECT_EQ(closed->EnumerateSources(names), 7u);
    EXPECT_EQ(closed->GetSourceName(1, name), 7u);
    EXPECT_EQ(closed->GetSourceId(L"Scan", id), 7u);
    EXPECT_EQ(closed->SetSourceEnabled(1, 1), 7u);
    EXPECT_EQ(closed->AssignSource(1, L"x", 0), 7u);
    EXPECT_EQ(names, std::vector<std::wstring>{L"kept"});
    EXPECT_EQ(name, L"kept");
    EXPECT_EQ(id, 77u);

    Control c = OpenControl();
    ASSERT_EQ(c->CreateConsumer(L"Survey", 1), 0u);
    ASSERT_EQ(c->CreateConsumer(L"Camera", 1), 0u);
    ASSERT_EQ(c->AssignSource(2, L"Survey", 0x200), 0u);
    const struct {
        uint32_t got, want;
        const char* what;
    } cases[] = {
        {c->DeleteConsumer(L"Nobody"), 8, "delete unknown consumer"},
        {c->CreateConsumer(L"Survey", 1), 9, "create existing consumer"},
        {c->AssignSource(9, L"Survey", 0), 9, "assign unknown source"},
        {c->AssignSource(1, L"Nobody", 0), 10, "assign to unknown consumer"},
        {c->AssignSource(2, L"Camera", 0), 12, "source held by another"},
        {c->AssignSource(2, L"Camera", 0x200), 17, "source held, asked exclusively"},
        {c->UnassignSource(1, L"Camera"), 11, "unassign what is not assigned"},
        {c->UnassignAll(9, 0), 11, "unassign all of unknown source"},
        {c->SetSourceEnabled(9, 1), 1, "unknown source"},
        {c->GetSourceName(9, name), 14, "name of unknown source"},
        {c->SetSourceKey(9, 1), 15, "key of unknown source"},
        {c->GetSourceId(L"Nothing", id), 14, "id of unknown name"},
        {c->PublishEvent({1, 3}), 5, "both state bits"},
        {c->PublishEvent({1, 0}), 5, "no state bit"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.got, k.want) << k.what;
    EXPECT_EQ(name, L"kept");
    EXPECT_EQ(id, 77u);

    // The driver cannot be opened, or the library has no driver interface.
    ASSERT_TRUE(OvtSim::SetValue("trigger", "DriverAvailable", L"0"));
    EXPECT_EQ(Control(T::TriggerControl::Create())->Open(), 7u);
    ASSERT_TRUE(OvtSim::SetValue("trigger", "DriverApi", L"0"));
    EXPECT_EQ(Control(T::TriggerControl::Create())->Open(), 1u);
    // No consumer or publisher can be made; publishing fails.
    Recorder rec;
    Consumer consumer(&rec);
    ASSERT_TRUE(OvtSim::SetValue("trigger", "Consumers", L"0"));
    EXPECT_EQ(c->SetConsumer(L"App", &consumer), 3u);
    ASSERT_TRUE(OvtSim::SetValue("trigger", "PublishFails", L"1"));
    EXPECT_EQ(c->PublishEvent({1, 1}), 6u);
    ASSERT_TRUE(OvtSim::SetValue("trigger", "Publishers", L"0"));
    EXPECT_EQ(c->PublishEvent({1, 1}), 3u);
}

TEST_F(DeviceTest, TriggerConsumersHearPressesAndPublishedEvents)
{
    Control c = OpenControl();
    Recorder a, b;
    Consumer ca(&a), cb(&b);
    EXPECT_EQ(c->SetConsumer(L"Survey", &ca), 0u);
    EXPECT_EQ(c->SetConsumer(L"Camera", &cb), 0u);
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    EXPECT_EQ(c->PublishEvent({3, 2}), 0u);
    EXPECT_EQ(c->PublishEvent({2, 0x101}), 0u);  // only the low bits are the state
    ASSERT_TRUE(a.WaitFor(4));
    ASSERT_TRUE(b.WaitFor(4));
    const std::vector<std::wstring> want = {L"1/1/1", L"1/2/2", L"3/2/2", L"2/1/1"};
    EXPECT_EQ(a.Events(), want);
    EXPECT_EQ(b.Events(), want);
    EXPECT_NE(a.threads[0], std::this_thread::get_id());
    // A null consumer removes the one of that name; a new one replaces it.
    EXPECT_EQ(c->SetConsumer(L"Camera", nullptr), 0u);
    Recorder a2;
    Consumer ca2(&a2);
    EXPECT_EQ(c->SetConsumer(L"Survey", &ca2), 0u);
    EXPECT_EQ(c->PublishEvent({1, 1}), 0u);
    ASSERT_TRUE(a2.WaitFor(1));
    c.reset();  // ends every consumer before returning
    EXPECT_EQ(a.Events().size(), 4u);
    EXPECT_EQ(b.Events().size(), 4u);
    EXPECT_EQ(a2.Events(), std::vector<std::wstring>{L"1/1/1"});
}

// Each consumer watches the device for presses and published events while it is
// set: the control destroyed, the library's threads are what they were.
TEST_F(DeviceTest, TriggerDeviceWatchEndsWithTheConsumers)
{
    OpenControl();  // the library's own threads, there for good from its first use
    const int before = devtest::Threads();
    for (int round = 0; round < 2; round++) {
        Control c = OpenControl();
        Recorder a, b;
        Consumer ca(&a), cb(&b);
        EXPECT_EQ(c->SetConsumer(L"Survey", &ca), 0u);
        EXPECT_EQ(c->SetConsumer(L"Camera", &cb), 0u);
        ASSERT_TRUE(OvtSim::PressTrigger(true));
        ASSERT_TRUE(a.WaitFor(1));
        ASSERT_TRUE(b.WaitFor(1));
        c.reset();
        EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
    }
}

TEST_F(DeviceTest, TriggerEventsCrossProcesses)
{
    Control c = OpenControl();
    Recorder rec;
    Consumer mine(&rec);
    ASSERT_EQ(c->SetConsumer(L"Main", &mine), 0u);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The other program (tests/devsvc/trigger_peer.cpp) on the same device.
    char peerPath[] = TRIGGER_PEER;
    std::string root = root_;
    char* argv[] = {peerPath, root.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, peerPath, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* peer = fdopen(out[0], "r");
    ASSERT_NE(peer, nullptr);
    std::vector<std::string> lines;
    char line[256];
    auto readUntil = [&](const std::string& want) {
        while (std::fgets(line, sizeof line, peer)) {
            std::string l(line);
            while (!l.empty() && l.back() == '\n')
                l.pop_back();
            lines.push_back(l);
            if (!want.empty() && l == want)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(readUntil("ready"));
    // Both programs hear what this one publishes and the device's own trigger.
    EXPECT_EQ(c->PublishEvent({4, 1}), 0u);
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    ASSERT_TRUE(readUntil("published"));
    ASSERT_TRUE(rec.WaitFor(3));
    readUntil("");  // to its end, so its last words never meet a closed pipe
    fclose(peer);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "heard 4/1/1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "heard 1/2/2"), lines.end());
    // The peer's event may overtake the press on its way to this program's mailbox
    // (a press is written to one consumer after another), so only the set is sure.
    auto heard = rec.Events();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"1/2/2", L"4/1/1", L"7/2/2"}));
    c.reset();
}
