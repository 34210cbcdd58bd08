// A receiver beside the program run in-process, without a port or a thread:
// the simulated receiver's bytes, second by second of its own time line, given
// to the frame as its receiver port gives them (UM_GPSDATA), and to the window
// the port gives them second (the terminal page). Its satellite table comes
// every second.
#pragma once

#include "receiver/ReceiverMessages.h"
#include "shell/app/MainFrame.h"
#include "sim/SimEngine.h"

#include <string>

class ReceiverBeside {
public:
    ReceiverBeside() : engine_(Config())
    {
        const std::string channels = "$JBIN,99,1\r\n";
        engine_.OnMainInput(reinterpret_cast<const uint8_t*>(channels.data()), channels.size(), 0.0);
    }

    void Run(CMainFrame& frame, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            engine_.AdvanceTo(++now_);
            const sim::Bytes bytes = engine_.TakeMainOutput();
            if (bytes.empty())
                continue;
            const auto data = reinterpret_cast<WPARAM>(bytes.data());
            const auto count = static_cast<LPARAM>(bytes.size());
            ::SendMessageW(frame.GetSafeHwnd(), UM_GPSDATA, data, count);
            if (const HWND second = frame.m_gpsPort.SecondWindow(); second && ::IsWindow(second))
                ::SendMessageW(second, frame.m_gpsPort.SecondMessage(), data, count);
        }
    }

private:
    static sim::ModelConfig Config()
    {
        sim::ModelConfig c;
        c.acquireSeconds = 0.0;
        c.noiseMetres = 0.3;  // within the recording's default residual limit (1 m)
        return c;
    }
    sim::SimEngine engine_;
    double now_ = 0.0;
};
