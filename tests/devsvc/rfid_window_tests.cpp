// The RFID reader's trigger window inside the library, over the platform: its
// window class and window are named by the object's address, a name already taken
// is refused with the family's own text, and the class goes with the window.
#include "devsvc/rfid/TriggerWindow.h"

#include "platform/core/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::string MessageOf(OrvelVantrik::RFID::RfidTriggerWindow& w)
{
    try {
        w.Start();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "started";
}

std::wstring NameOf(const void* object)
{
    char name[32];
    std::snprintf(name, sizeof name, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object)));
    return std::wstring(name, name + std::strlen(name));
}

}  // namespace

TEST(RfidTriggerWindow, ANameAlreadyTakenIsRefusedAsSuch)
{
    OrvelVantrik::RFID::RfidTriggerWindow window(HANDLE(0));  // no driver: nothing to turn on or off
    const std::wstring name = NameOf(&window);
    WNDCLASSW wc;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = name.c_str();
    ASSERT_NE(RegisterClassW(&wc), 0);  // another window class of that name
    EXPECT_EQ(MessageOf(window), "Duplicate/invalid window name.");
    EXPECT_EQ(window.Window(), HWND(0));
    ASSERT_TRUE(UnregisterClassW(name.c_str(), 0));

    for (int round = 0; round < 2; round++) {  // the class goes with the window: the name is free again
        EXPECT_EQ(MessageOf(window), "started");
        EXPECT_TRUE(IsWindow(window.Window()));
        window.Stop();
    }
    EXPECT_TRUE(UnregisterClassW(name.c_str(), 0) == FALSE);  // nothing left behind
}
