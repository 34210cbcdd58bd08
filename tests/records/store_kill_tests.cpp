// Storing points survives a kill -9 at any moment: afterwards the data file
// holds every point that was reported stored, at most one more (the one in
// flight), each as a whole line; the backup holds whole epoch lines of those
// points and at most some of the one in flight; and the file opens again.
#include "datastore/DataFileStore.h"
#include "tests/datastore/StoreTestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace {
class StoreKillTest : public DeviceRootFixture {};

size_t CountLines(const std::string& bytes, bool* whole)
{
    size_t n = 0;
    for (char c : bytes)
        n += c == '\n';
    *whole = bytes.empty() || (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n");
    return n;
}
}  // namespace

TEST_F(StoreKillTest, KilledStoreLosesAtMostThePointInFlight)
{
    const std::wstring sog = L"\\Data\\Job.sog", bak = L"\\Data\\Backup\\Job.bak";
    WriteBytes(sog, "");
    WriteBytes(bak, "");
    std::mt19937 random(11);
    size_t sogBefore = 0, bakBefore = 0;
    for (int round = 0; round < 10; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string binary = RECORD_STORE_CHILD, root = host_, s = "\\Data\\Job.sog", b = "\\Data\\Backup\\Job.bak";
        char* argv[] = {binary.data(), root.data(), s.data(), b.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Kill once the child has stored a first point of this round, at a random moment after.
        std::string said;
        char c = 0;
        while (said.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
            said += c;
        ASSERT_FALSE(said.empty()) << "the child could not start";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        int stored = 0;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            stored = std::stoi(line);

        bool sogWhole = false, bakWhole = false;
        const size_t sogLines = CountLines(ReadBytes(sog), &sogWhole);
        const size_t bakLines = CountLines(ReadBytes(bak), &bakWhole);
        EXPECT_TRUE(sogWhole) << "round " << round;
        EXPECT_TRUE(bakWhole) << "round " << round;
        // Every reported point is there; only the one in flight may be missing.
        EXPECT_GE(sogLines, static_cast<size_t>(stored)) << "round " << round;
        EXPECT_LE(sogLines, static_cast<size_t>(stored) + 1) << "round " << round;
        // This round's backup lines: the epochs of its points, and some of the one in flight.
        EXPECT_GE(bakLines - bakBefore, (sogLines - sogBefore) * kStoreChildEpochs) << "round " << round;
        EXPECT_LE(bakLines - bakBefore, (static_cast<size_t>(stored) + 1 - sogBefore) * kStoreChildEpochs)
            << "round " << round;
        sogBefore = sogLines;
        bakBefore = bakLines;
        // The file opens with every line whole, one element per stored point.
        CDataFileStore reread;
        ASSERT_TRUE(reread.Load(sog, nullptr));
        EXPECT_TRUE(reread.UnparsedLines().empty()) << "round " << round;
        EXPECT_EQ(static_cast<size_t>(reread.GetFeatureCount()), sogLines);
    }
}
