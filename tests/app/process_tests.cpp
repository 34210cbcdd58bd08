// The Pelagor executable on the host: one program per device root, side by
// side on different roots, the orderly end after --run-for, the exit
// screenshot, and refusal of a bad command line.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
struct Child {
    pid_t pid = -1;
    std::string errPath;
};

Child Spawn(const std::vector<std::string>& args, const std::string& errPath)
{
    std::vector<char*> argv;
    std::string binary = PELAGOR_APP_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Child c;
    c.errPath = errPath;
    EXPECT_EQ(posix_spawn(&c.pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

// Exit code, or -1 when the child is still running after `seconds`.
int WaitFor(const Child& c, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WaitForFile(const std::string& path, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!std::filesystem::exists(path))
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelagor_proc_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};
}  // namespace

TEST_F(ProcessTest, SecondStartOnTheSameRootLeavesOneProgram)
{
    const std::string root = dir_ + "/root", other = dir_ + "/other";
    Child first = Spawn({"--root", root, "--headless", "--run-for", "4"}, dir_ + "/first.err");
    ASSERT_TRUE(WaitForFile(root + "/Application Data/PelagorSystem", 20)) << ReadAll(first.errPath);
    // A program on another root runs beside it.
    Child beside = Spawn({"--root", other, "--headless", "--run-for", "2"}, dir_ + "/beside.err");

    Child second = Spawn({"--root", root, "--headless", "--run-for", "4"}, dir_ + "/second.err");
    EXPECT_EQ(WaitFor(second, 10), 0);
    EXPECT_NE(ReadAll(second.errPath).find("already running"), std::string::npos) << ReadAll(second.errPath);
    EXPECT_EQ(WaitFor(first, 0), -1) << "the first program still runs";

    EXPECT_EQ(WaitFor(beside, 20), 18) << ReadAll(beside.errPath);
    EXPECT_TRUE(std::filesystem::exists(other + "/Application Data/PLProject/PLProject.plp"));
    EXPECT_EQ(WaitFor(first, 20), 18) << ReadAll(first.errPath);
}

TEST_F(ProcessTest, HeadlessRunEndsInOrderWithAScreenshot)
{
    const std::string shot = dir_ + "/screen.png";
    Child run = Spawn({"--root", dir_ + "/root", "--headless", "--run-for", "0.5", "--screenshot", shot},
                      dir_ + "/run.err");
    EXPECT_EQ(WaitFor(run, 20), 18);
    // Headless, the restart note went to standard error and was answered.
    const std::string err = ReadAll(run.errPath);
    EXPECT_NE(err.find("GPS"), std::string::npos) << err;
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(ProcessTest, BadCommandLineIsRefused)
{
    Child bad = Spawn({"--com", "COM1"}, dir_ + "/bad.err");
    EXPECT_EQ(WaitFor(bad, 10), 2);
    EXPECT_NE(ReadAll(bad.errPath).find("usage:"), std::string::npos);
}
