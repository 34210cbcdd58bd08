// Shared pieces of the record-screen tests on the real frame: the program
// started with its keyboard hook, receiver fixes made by the simulator's
// encoder and handed to the frame as the receiver port hands them, and the
// files read back.
#pragma once

#include "AppTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/MainFrame.h"
#include "sim/BinEncoder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The handheld's keys on the host keyboard.
inline constexpr UINT kVkStore = VK_F1 + 4;
inline constexpr UINT kVkLookover = VK_F1 + 5;
inline constexpr UINT kVkCompass = VK_F1 + 6;

// Where the fixes stand, and their time.
inline constexpr double kLat = 39.9075;
inline constexpr double kLon = 116.3972;
inline constexpr uint16_t kWeek = 2400;
inline constexpr double kTow = 345600.0;

class RecordTest : public AppTest {
public:
    void StartProgram(LANGID lang)
    {
        UseLanguage(lang);
        boxes_->Answer(IDOK);  // no receiver on the port at the first tick
        Start();
        // The first tick installs the keyboard hook.
        AdvanceClock(1000);
        PumpUntilIdle();
        driver_ = std::make_unique<UiTestDriver>();
        ASSERT_NE(Frame().m_keyboardHook, HHOOK{0});
        ASSERT_FALSE(Frame().m_dataFile.FilePath().empty());
        // The antenna height is asked only where a test wants it.
        Frame().m_params.m_RecordPar.AntPar.nMakesureMode = 0;
    }
    void TearDown() override
    {
        if (driver_) {
            for (UINT id : driver_->UnexpectedDialogs())
                ADD_FAILURE() << "unexpected dialog " << id;
        }
        driver_.reset();
        AppTest::TearDown();
    }
    UiTestDriver& D() { return *driver_; }

    // A differential 3D fix at `second` after kTow, `north` and `east` metres off the place.
    static sim::Bytes FixAt(int second, double pdop, double north = 0.0, double east = 0.0, uint16_t mode = 4,
                            float sigma = 0.02f, float height = 50.0f)
    {
        sim::DopFields dop;
        dop.trackedMask = 0xFFF;
        dop.usedMask = 0xFF;
        dop.hdop = pdop * 0.6;
        dop.vdop = pdop * 0.8;
        sim::PositionFields pos;
        pos.satsUsed = 8;
        pos.week = kWeek;
        pos.secondsOfWeek = kTow + second;
        pos.latitude = kLat + north / 111000.0;
        pos.longitude = kLon + east / (111000.0 * std::cos(kLat * M_PI / 180.0));
        pos.height = height;
        pos.residualSigma = sigma;
        pos.navMode = mode;
        // The decoder takes every fourth DOP block only.
        sim::Bytes bytes;
        const sim::Bytes d = sim::EncodeDop(dop);
        for (int i = 0; i < 4; ++i)
            bytes.insert(bytes.end(), d.begin(), d.end());
        const sim::Bytes p = sim::EncodePosition(pos);
        bytes.insert(bytes.end(), p.begin(), p.end());
        return bytes;
    }
    // The bytes as the receiver port's reader hands them to the frame.
    void Feed(const sim::Bytes& bytes)
    {
        ::SendMessageW(Frame().GetSafeHwnd(), UM_GPSDATA, reinterpret_cast<WPARAM>(bytes.data()),
                       static_cast<LPARAM>(bytes.size()));
    }
    // A good fix `north` metres north of the place.
    void FeedFix(int second, double north = 0.0, double east = 0.0, float sigma = 0.02f, float height = 50.0f)
    {
        Feed(FixAt(second, 1.0, north, east, 4, sigma, height));
    }
    // Types into an editable combo; a tap on a bare spot of the dialog closes its list.
    void TypeIntoCombo(int id, const std::wstring& text, CDialog& dialog)
    {
        D().SetEditText(id, text, &dialog);
        D().TapClient(&dialog, POINT{4, 4});
    }
    bool CommandEnabled(UINT id)
    {
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, id, L"item");
        Frame().SendMessage(WM_INITMENUPOPUP, static_cast<WPARAM>(menu.GetSafeHmenu()), 0);
        return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0;
    }
    uintmax_t FileSize(const std::wstring& devicePath) const
    {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(Host(devicePath), ec);
        return ec ? 0 : size;
    }
    // The CR LF lines of a device file (bytes as stored).
    std::vector<std::string> Lines(const std::wstring& devicePath) const
    {
        std::vector<std::string> lines;
        std::ifstream in(Host(devicePath), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
    std::wstring ParameterFile() const { return Frame().m_project.strConfigFolder + L"\\PublicPar"; }
    std::wstring CorLibFile() const { return Frame().m_project.strDataFolder + L"\\CorLib.dat"; }

    std::unique_ptr<UiTestDriver> driver_;
};
