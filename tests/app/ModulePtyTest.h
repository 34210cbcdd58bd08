// The program on the built-in simulator with the receiver's network module on a
// pty whose other end the test holds (reads, leaves unread or hangs up).
#pragma once

#include "AppTestEnv.h"

#include <pty.h>
#include <unistd.h>

class ModulePtyTest : public AppTest {
protected:
    static constexpr int kGpsCom = 1;
    static constexpr int kModuleCom = 3;

    void OpenModulePty() { ASSERT_EQ(openpty(&master_, &slave_, name_, nullptr, nullptr), 0); }
    // Starts the program with the simulator as the receiver and the pty as the module.
    void StartOnModulePty()
    {
        boxes_->Answer(IDOK);
        CommandLineOptions options;
        options.comPorts[kGpsCom] = "sim";
        options.comPorts[kModuleCom] = name_;
        options.view = 45;
        Start(options);
    }
    void CloseModulePty()
    {
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
        master_ = slave_ = -1;
    }

    int master_ = -1, slave_ = -1;
    char name_[128]{};
};
