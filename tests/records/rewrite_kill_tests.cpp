// A data file rewritten by the record browser survives a kill -9 at any
// moment of the rewrite: afterwards it holds the records as before or as
// after the edit, never a mixture or a cut, and the backup copy is untouched.
#include "datastore/DataFileStore.h"
#include "datastore/SogLine.h"
#include "platform/base/Text.h"
#include "platform/base/DeviceFs.h"
#include "tests/datastore/StoreTestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

extern char** environ;
void EditLikeTheBrowser(CDataFileStore& store);

namespace {
class RewriteKillTest : public DeviceRootFixture {};

std::string SampleSog()
{
    std::wstring text;
    FeatureAttributes a{L"P1", L"界桩", kFormPoint, 1, 1.5, {L"红色"}};
    text += FormatSogLine(a, 0, Fix(30.5, 114.3, 25.0));
    FeatureAttributes l{L"路线", L"道路", kFormLine, 2, 2.0, {}};
    for (int i = 0; i < 200; ++i)
        text += FormatSogLine(l, i, Fix(30.5 + i * 1e-5, 114.3, 26.0));
    return WideToMb(text);
}
}  // namespace

TEST_F(RewriteKillTest, KilledRewriteLeavesTheFileBeforeOrAfter)
{
    const std::wstring sog = L"\\Data\\Job.sog", bak = L"\\Data\\Backup\\Job.bak";
    WriteBytes(sog, SampleSog());
    WriteBytes(bak, "backup lines\r\n");
    // The two states the child alternates between, as this program writes them.
    std::string before, after;
    {
        CDataFileStore a, b;
        ASSERT_TRUE(a.Load(sog, nullptr));
        ASSERT_TRUE(b.Load(sog, nullptr));
        EditLikeTheBrowser(b);
        a.SetFilePath(L"\\a.sog");
        b.SetFilePath(L"\\b.sog");
        ASSERT_TRUE(a.Save());
        ASSERT_TRUE(b.Save());
        before = ReadBytes(L"\\a.sog");
        after = ReadBytes(L"\\b.sog");
        ASSERT_NE(before, after);
        WriteBytes(sog, before);
    }
    std::mt19937 random(7);
    int sawBefore = 0, sawAfter = 0;
    for (int round = 0; round < 12; ++round) {
        WriteBytes(sog, before);  // each child starts from the file as stored
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string binary = RECORD_REWRITE_CHILD, root = host_, path = "\\Data\\Job.sog";
        char* argv[] = {binary.data(), root.data(), path.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char ready[6] = {};
        ASSERT_EQ(read(out[0], ready, 6), 6) << "the child could not start";
        close(out[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
        const std::string now = ReadBytes(sog);
        ASSERT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
        (now == before ? sawBefore : sawAfter)++;
        EXPECT_EQ(ReadBytes(bak), "backup lines\r\n");
        // What a later open reads is whole.
        CDataFileStore reread;
        ASSERT_TRUE(reread.Load(sog, nullptr));
        EXPECT_TRUE(reread.UnparsedLines().empty());
    }
    // Both outcomes are possible; seeing only one is fine, but the file was never anything else.
    EXPECT_EQ(sawBefore + sawAfter, 12);
}
