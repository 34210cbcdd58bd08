// The device identifier part the About page and the static file show.
#include "shell/helpers/DeviceId.h"

#include "OvtSdkSimulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(DeviceId, SecondDashSeparatedField)
{
    struct Row {
        const wchar_t* identifier;
        const wchar_t* part;
    };
    // The part ends at the next dash, so "a-b-c-d" gives "b"; "A--B" has nothing between its
    // dashes and gives an empty text, as does a text with no dash.
    for (const Row& r : {Row{L"OVT-12345678901-M4K2", L"12345678901"}, Row{L"NODASH", L""}, Row{L"-MIDDLE-", L"MIDDLE"},
                         Row{L"A-B", L"B"}, Row{L"A--B", L""}, Row{L"", L""}, Row{L"a-b-c-d", L"b"}})
        EXPECT_EQ(DeviceIdPart(r.identifier), r.part) << std::wstring(r.identifier).size();
}

TEST(DeviceId, ComesFromTheSimulatedDevice)
{
    char tmpl[] = "/tmp/deviceidXXXXXX";
    // mkdtemp writes the real folder name over the X characters, so the array must be writable.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    OvtSim::SetDeviceRoot(tmpl);
    ASSERT_TRUE(OvtSim::SetValue("system", "MachineUniqueIdentifier", L"OVT-31415926535-M4K2"));
    EXPECT_EQ(GetDeviceId(), L"31415926535");
    // The new value must show in the next call, so an identifier kept from the first one would
    // fail here.
    ASSERT_TRUE(OvtSim::SetValue("system", "MachineUniqueIdentifier", L"PLAIN"));
    EXPECT_EQ(GetDeviceId(), L"");
    std::filesystem::remove_all(tmpl);
}
