// The program's answer to --drive: a test at the other end of standard input
// and output sends one command a line (see DriveCommand.h) and gets one answer
// a line, "ok[ ANSWER]" or "error REASON". Lines are read on a thread of their
// own; the commands run on the UI thread, from a timer, between turns of
// whatever message loop runs there: a command whose tap opens a dialog, a
// message box or a pop-up menu is answered once that waits for the person, and
// the next command then acts in it; a nested loop that only waits (on the
// network, on a load) is part of the command that started it.
// Dialogs, menus and message boxes show as they do for a person.
#pragma once

#include "platform/core/Messages.h"
#include "shell/app/DriveCommand.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class UiTestDriver;

class DriveSession {
public:
    // Reads commands from `inFd`, writes answers to `outFd`.
    DriveSession(int inFd, int outFd);
    ~DriveSession();
    DriveSession(const DriveSession&) = delete;
    DriveSession& operator=(const DriveSession&) = delete;

    // Starts reading and the UI thread's timer; call on the UI thread.
    bool Start(std::string* error);

private:
    struct Wait {
        DriveCommand command;
        uint64_t deadlineMs = 0;
    };
    struct Running {
        size_t depth = 0;
        bool answered = false;
        HWND activeAtStart{};  // the window in front when the command began
    };
    static void OnTimer(HWND, UINT, uintptr_t, DWORD);
    void Tick();
    void Run(const std::string& line);
    // The answer's text, or nullopt for a wait that goes on.
    std::optional<std::string> Execute(const DriveCommand& c);
    bool Holds(const DriveCommand& c) const;
    void Answer(const std::string& line);
    void ReadLines();

    int inFd_, outFd_;
    int stopPipe_[2] = {-1, -1};
    std::unique_ptr<UiTestDriver> driver_;
    std::thread reader_;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool endOfInput_ = false;
    bool quitPosted_ = false;
    uintptr_t timer_ = 0;
    std::vector<Running> running_;
    std::optional<Wait> wait_;
    // A command whose target a passing window covers (the Read File window of a
    // background load, which goes by itself): tried again on each tick, as a
    // person waits for the window to go, until its deadline.
    struct Covered {
        std::string line;
        uint64_t deadlineMs = 0;
    };
    std::optional<Covered> covered_;
    std::optional<UINT> pendingMenu_;
};
