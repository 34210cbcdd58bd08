// Journeys through the set-up screens on the program's real main frame with the
// built-in receiver simulator: a coordinate system typed in, kept over a
// restart and checked against PROJ's cct; NMEA output switched on and read by
// gpsd; the receiver, filter and Auto commands with their update rules.
#include "SetupTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/base/Format.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Menu.h"
#include "receiver/SerialPortMap.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

constexpr int kNorthText = 1048, kEastText = 1051;

double Metres(const std::wstring& text)
{
    double value = 0.0;
    return std::swscanf(text.c_str(), L"%lfm", &value) == 1 ? value : -1.0;
}

pid_t Spawn(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
        _exit(127);
    }
    return pid;
}

struct Child {
    pid_t pid;
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

int FreeTcpPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Two linked ptys made by socat; the program takes the first end.
struct PtyPair {
    std::string program, peer;
    std::unique_ptr<Child> socat;
};

PtyPair MakePtyPair(const std::string& tag)
{
    PtyPair pair;
    const std::string log = "/tmp/pelagor-setup-" + tag + "-" + std::to_string(getpid());
    pair.socat.reset(new Child{Spawn("socat -d -d pty,raw,echo=0 pty,raw,echo=0 2> " + log)});
    std::vector<std::string> ptys;
    PumpUntil([&] {
        ptys.clear();
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line))
            if (const size_t at = line.find("PTY is "); at != std::string::npos)
                ptys.push_back(line.substr(at + 7));
        return ptys.size() == 2;
    });
    std::remove(log.c_str());
    if (ptys.size() == 2) {
        pair.program = ptys[0];
        pair.peer = ptys[1];
    }
    return pair;
}

// What a device on the peer end of a pty pair receives.
class PtyReader {
public:
    explicit PtyReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) {}
    ~PtyReader()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // All bytes so far, waiting (bounded) until `text` is among them.
    const std::string& WaitFor(const std::string& text)
    {
        PumpUntil([&] {
            Drain();
            return received_.find(text) != std::string::npos;
        });
        return received_;
    }
    // Everything that arrived; `quietMs` of silence are awaited first.
    const std::string& Settle(int quietMs = 300)
    {
        PumpUntil([] { return false; }, std::chrono::milliseconds(quietMs));
        Drain();
        return received_;
    }
    // What arrived before a mark the test queues behind it on the program's
    // `port` (whose writer keeps the order); taken, mark and all.
    std::string TakeUpToMark(CSerialPort& port)
    {
        static const std::string mark = "<journey mark>\r\n";
        if (!port.PostWrite(reinterpret_cast<const uint8_t*>(mark.data()), mark.size()))
            return "(the port took no mark)";
        WaitFor(mark);
        const size_t at = received_.find(mark);
        if (at == std::string::npos)
            return "(no mark came back)";
        std::string before = received_.substr(0, at);
        received_.erase(0, at + mark.size());
        return before;
    }
    void Clear()
    {
        Drain();
        received_.clear();
    }

private:
    void Drain()
    {
        char buffer[512];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;)
            received_.append(buffer, static_cast<size_t>(n));
    }
    int fd_;
    std::string received_;
};

class JourneyTest : public SetupTest {
protected:
    static CommandLineOptions WithSimulator(int view)
    {
        CommandLineOptions options;
        options.comPorts[1] = "sim";
        options.view = view;
        return options;
    }
};

// The seven parameters typed in, in the units the dialog shows.
constexpr double kDx = -12.5, kDy = 115.2, kDz = 45.3;        // m
constexpr double kRx = 0.25, kRy = -0.5, kRz = 0.64;          // arc seconds
constexpr double kPpm = 4.2;
constexpr double kCgcsA = 6378137.0, kCgcsRf = 298.257222101;

TEST_F(JourneyTest, GaussKrugerOnCgcs2000WithSevenParametersSurvivesARestartAndMatchesCct)
{
    StartOnOptions(WithSimulator(51));
    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        driver_->SetEditText(1323, L"CGCS2000 GK3 117", &editor);
        driver_->OnNextDialog(179, [&](CDialog& d) {
            driver_->SelectCombo(1115, driver_->Get<CComboBox>(1115, &d)->GetCount() - 1, &d);
            driver_->SetEditText(1116, L"6378137", &d);
            driver_->SetEditText(1117, L"298.257222101", &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1115, &editor);
        driver_->OnNextDialog(180, [&](CDialog& d) {
            driver_->Click(1131, &d);
            const std::pair<int, double> values[] = {{1125, kDx}, {1117, kDy}, {1126, kDz}, {1127, kRx},
                                                     {1129, kRy}, {1130, kRz}, {1128, kPpm}};
            for (const auto& [id, v] : values)
                driver_->SetEditText(id, FormatW(L"%.4f", v), &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1114, &editor);
        driver_->OnNextDialog(186, [&](CDialog& d) {
            driver_->SelectCombo(1119, 0, &d);
            driver_->SetEditText(1120, L"117", &d);
            driver_->SetEditText(1121, L"500000", &d);
            driver_->SetEditText(1117, L"0", &d);
            driver_->SetEditText(1122, L"1", &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1120, &editor);
        driver_->Click(IDOK, &editor);
    }));

    // A new start reopens the project with its system.
    Stop();
    driver_->Boxes().Answer(IDOK);
    Start(WithSimulator(45));
    const CoordSysParams& cs = Frame().m_coordSys;
    EXPECT_EQ(cs.CorSysName, L"CGCS2000 GK3 117");
    EXPECT_EQ(cs.szdDa, kCgcsA);
    EXPECT_EQ(cs.szdDf, kCgcsRf);
    EXPECT_EQ(cs.nSevenPar, 1);
    EXPECT_EQ(cs.szdCenter, 117.0);

    CView* page = Frame().MasterFrame()->FindView(45);
    ASSERT_NE(page, nullptr);
    SecondsBesideUntil([&] { return Frame().m_solution.satsUsed >= 4 && !driver_->Text(kNorthText, page).empty(); });
    const SolutionRecord fix = Frame().m_solution;
    ASSERT_GE(fix.satsUsed, 4);

    // PROJ: WGS-84 cartesian, the seven parameters (rotations applied small and
    // unscaled, as the engine does), CGCS2000 geodetic, Gauss-Kruger at 117 E.
    const double rad = 4.848136811095216e-6;
    const double wx = kRx * rad, wy = kRy * rad, wz = kRz * rad, k = 1 + kPpm * 1e-6;
    char pipeline[1024];
    std::snprintf(pipeline, sizeof pipeline,
                  "cct -d 4 +proj=pipeline +step +proj=cart +ellps=WGS84 "
                  "+step +proj=affine +xoff=%.17g +yoff=%.17g +zoff=%.17g +s11=%.17g +s12=%.17g +s13=%.17g "
                  "+s21=%.17g +s22=%.17g +s23=%.17g +s31=%.17g +s32=%.17g +s33=%.17g "
                  "+step +inv +proj=cart +a=%.12g +rf=%.12g "
                  "+step +proj=tmerc +a=%.12g +rf=%.12g +lon_0=117 +lat_0=0 +k=1 +x_0=500000 +y_0=0",
                  kDx, kDy, kDz, k, wz, -wy, -wz, k, wx, wy, -wx, k, kCgcsA, kCgcsRf, kCgcsA, kCgcsRf);
    char command[1400];
    std::snprintf(command, sizeof command, "echo '%.9f %.9f %.4f 0' | %s", fix.longitude, fix.latitude, fix.height,
                  pipeline);
    int status = -1;
    const std::string out = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << out;
    double east = 0, north = 0;
    std::istringstream(out) >> east >> north;
    ASSERT_GT(north, 4.0e6) << out;
    EXPECT_NEAR(Metres(driver_->Text(kNorthText, page)), north, 0.002);
    EXPECT_NEAR(Metres(driver_->Text(kEastText, page)), east, 0.002);
}

TEST_F(JourneyTest, NmeaOutputSwitchedOnIsReadByGpsd)
{
    // Two linked ptys: the program's COM4 on one, gpsd on the other.
    const std::string socatLog = "/tmp/pelagor-setup-socat-" + std::to_string(getpid());
    Child socat{Spawn("socat -d -d pty,raw,echo=0 pty,raw,echo=0 2> " + socatLog)};
    std::vector<std::string> ptys;
    ASSERT_TRUE(PumpUntil([&] {
        ptys.clear();
        std::ifstream in(socatLog);
        std::string line;
        while (std::getline(in, line))
            if (const size_t at = line.find("PTY is "); at != std::string::npos)
                ptys.push_back(line.substr(at + 7));
        return ptys.size() == 2;
    })) << "socat did not start";
    std::remove(socatLog.c_str());

    CommandLineOptions options = WithSimulator(51);
    options.comPorts[4] = ptys[0];
    StartOnOptions(options);
    ASSERT_EQ(Frame().m_params.m_UnitPar.NMEAOutputPar.bOutput, 0);
    ASSERT_TRUE(Open({{kUnitsButton, 191}}, [&](CDialog& units) {
        driver_->OnNextDialog(363, [&](CDialog& d) {
            driver_->SelectCombo(1334, 3, &d);  // COM4
            driver_->SelectCombo(1335, 1, &d);  // 4800
            for (int id : {1187, 1185, 1186})   // ZDA, GSA and GSV off
                if (driver_->Check(id, &d))
                    driver_->Click(id, &d);
            if (!driver_->Check(1188, &d))      // RMC on
                driver_->Click(1188, &d);
            driver_->Click(IDOK, &d);
        });
        driver_->SelectCombo(1335, 1, &units);
        driver_->Click(IDOK, &units);
    }));
    const NmeaOutputPar out = Frame().m_params.m_UnitPar.NMEAOutputPar;
    EXPECT_EQ(out.bOutput, 1);
    EXPECT_EQ(out.COMPar.nCOM, 4);
    EXPECT_EQ(out.COMPar.nBaud, 4800);
    EXPECT_EQ(out.bRMC, 1);
    EXPECT_EQ(out.bGSV, 0);
    ParameterSet saved;
    ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
    EXPECT_TRUE(saved.m_UnitPar.NMEAOutputPar == out);

    const int gpsdPort = FreeTcpPort();
    ASSERT_GT(gpsdPort, 0);
    Child gpsd{Spawn("gpsd -N -n -b -S " + std::to_string(gpsdPort) + " " + ptys[1] + " > /dev/null 2>&1")};
    ASSERT_TRUE(WaitForListener(gpsdPort)) << "gpsd did not answer on port " << gpsdPort;
    // The main timer opens the output port within 31 ticks.
    SecondsBesideUntil([&] { return Frame().m_nmeaPort.IsOpen(); });
    ASSERT_TRUE(Frame().m_nmeaPort.IsOpen());
    int status = -1;
    std::string json;
    std::atomic<bool> piped{false};
    // gpspipe ends by itself once it has its lines or its time is up: the clock runs until then.
    std::thread reader([&] {
        json = RunCommand("timeout 60 gpspipe -w -r -n 60 localhost:" + std::to_string(gpsdPort), &status);
        piped = true;
    });
    SecondsBesideUntil([&] { return piped.load(); });
    reader.join();

    const SolutionRecord fix = Frame().m_solution;
    ASSERT_GE(fix.satsUsed, 4);
    EXPECT_NE(json.find("$GPRMC,"), std::string::npos) << json;
    EXPECT_EQ(json.find("$GPGSV,"), std::string::npos) << json;
    EXPECT_EQ(json.find("$GPZDA,"), std::string::npos) << json;
    std::smatch m;
    const std::regex tpv("\"class\":\"TPV\"[^}]*\"mode\":3[^}]*\"lat\":([0-9.]+),\"lon\":([0-9.]+)");
    ASSERT_TRUE(std::regex_search(json, m, tpv)) << json;
    EXPECT_NEAR(std::stod(m[1]), fix.latitude, 1e-4);
    EXPECT_NEAR(std::stod(m[2]), fix.longitude, 1e-4);

    // Another output port while the output runs: reopened there at once, not at a later tick.
    PtyPair com6 = MakePtyPair("com6");
    ASSERT_FALSE(com6.program.empty());
    SerialPortMap::Set(6, com6.program);
    ASSERT_TRUE(Open({{kUnitsButton, 191}}, [&](CDialog& units) {
        driver_->SelectCombo(1335, 0, &units);
        driver_->OnNextDialog(363, [&](CDialog& d) {
            driver_->SelectCombo(1334, 5, &d);  // COM6
            driver_->Click(IDOK, &d);
        });
        driver_->SelectCombo(1335, 1, &units);
        driver_->Click(IDOK, &units);
    }));
    EXPECT_TRUE(Frame().m_nmeaPort.IsOpen());
    EXPECT_EQ(Frame().m_nmeaPort.PortNumber(), 6);
    EXPECT_EQ(Frame().m_nmeaPort.Baud(), 4800u);
}

// The NMEA output never takes the port the receiver or its network module holds:
// the dialog refuses each, saying whose it is, and stays open. A chosen port that
// does not open is said once, not tried in silence every half minute.
TEST_F(JourneyTest, NmeaOutputRefusesTheReceiversAndModulesPortsAndSaysAPortThatDoesNotOpen)
{
    StartOnOptions(WithSimulator(51));
    const int receiver = Frame().m_params.m_PublicPar.GPSCOM.nCOM, module = Frame().m_params.m_PublicPar.GPRSCOM.nCOM;
    ASSERT_EQ(module, 3);  // the module's own port on a new device
    NewBoxes();
    ASSERT_TRUE(Open({{kUnitsButton, 191}}, [&](CDialog& units) {
        driver_->OnNextDialog(363, [&](CDialog& d) {
            for (int com : {module, receiver}) {
                driver_->SelectCombo(1334, com - 1, &d);
                driver_->Boxes().Answer(IDOK);
                driver_->Click(IDOK, &d);
            }
            driver_->SelectCombo(1334, 6, &d);  // COM7, which nothing maps
            driver_->Click(IDOK, &d);
        });
        driver_->SelectCombo(1335, 1, &units);
        driver_->Click(IDOK, &units);
    }));
    const std::vector<std::wstring> refusals = NewBoxes();
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0], FormatW(LoadStringW(9441).c_str(), module));
    EXPECT_EQ(refusals[1], FormatW(LoadStringW(9440).c_str(), receiver));
    EXPECT_NE(refusals[0].find(L"COM3"), std::wstring::npos);
    EXPECT_EQ(Frame().m_params.m_UnitPar.NMEAOutputPar.COMPar.nCOM, 7);
    EXPECT_EQ(Frame().m_params.m_UnitPar.NMEAOutputPar.bOutput, 1);

    // The main timer tries the port every 31 ticks: the first failure is said.
    driver_->Boxes().Answer(IDOK);
    for (int s = 0; s < 70; ++s)
        SecondBeside(std::chrono::milliseconds(1));
    const std::vector<std::wstring> said = NewBoxes();
    EXPECT_EQ(std::count(said.begin(), said.end(), FormatW(LoadStringW(9442).c_str(), 7)), 1);
    EXPECT_FALSE(Frame().m_nmeaPort.IsOpen());
}

TEST_F(JourneyTest, ReceiverCommandsFollowThePortAndFilterAndAutoItemsTheirSettings)
{
    StartOnOptions(WithSimulator(51));
    const auto optionMenu = [&](UINT choose) {
        driver_->ChooseNextMenu(choose);
        driver_->Click(IDC_SUB_SETUP, Frame().SubMenuView());
        driver_->Pump();
        std::vector<bool> enabled;
        const std::vector<PopupMenuRecord> menus = driver_->Menus();  // a copy: kept alive for the loop
        for (const PopupMenuItem& item : menus.back().items)
            enabled.push_back(item.enabled);
        return enabled;
    };
    // Connect, Disconnect, Reset, OmniSTAR, then the two link commands, always offered.
    EXPECT_FALSE(Frame().m_gpsPort.IsOpen());
    EXPECT_EQ(optionMenu(32844), (std::vector<bool>{true, false, false, false, true, true}));
    EXPECT_TRUE(Frame().m_gpsPort.IsOpen());
    EXPECT_EQ(optionMenu(32845), (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_FALSE(Frame().m_gpsPort.IsOpen());

    // Items of the map's menus, as the frame updates them before they open.
    CMenu map, update;
    ASSERT_TRUE(map.LoadMenu(132));
    ASSERT_TRUE(update.LoadMenu(167));
    const auto state = [&](CMenu& menu, UINT id) {
        CMenu* popup = menu.GetSubMenu(0);
        Frame().SendMessage(WM_INITMENUPOPUP, static_cast<WPARAM>(popup->GetSafeHmenu()), 0);
        const UINT s = popup->GetMenuState(id, MF_BYCOMMAND);
        return std::pair<bool, bool>{(s & MF_GRAYED) == 0, (s & MF_CHECKED) != 0};
    };
    const int autoCenter = Frame().m_params.m_PublicPar.CalPar.bGraphAutoCenter;
    EXPECT_EQ(state(map, 32889).second, autoCenter != 0);
    ChooseCommand(*driver_, Frame(), ID_MAIN_MAP, 32889);
    EXPECT_EQ(state(map, 32889).second, autoCenter == 0);
    ParameterSet saved;
    ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
    EXPECT_EQ(saved.m_PublicPar.CalPar.bGraphAutoCenter, autoCenter == 0 ? 1 : 0);

    // No filter switch set: both display items are greyed; with one they are offered.
    Frame().m_params.m_ElementFilterPar = ElementFilterPar{};
    EXPECT_FALSE(state(update, 32885).first);
    EXPECT_FALSE(state(update, 32886).first);
    Frame().m_params.m_ElementFilterPar.bByName = 1;
    EXPECT_TRUE(state(update, 32885).first);
    ChooseCommand(*driver_, Frame(), ID_MAIN_MAP, 32885);
    EXPECT_EQ(state(update, 32885), (std::pair<bool, bool>{true, true}));
    EXPECT_EQ(state(update, 32886), (std::pair<bool, bool>{true, false}));
    ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
    EXPECT_EQ(saved.m_ElementFilterPar.bShowFilter, 1);
}

TEST_F(JourneyTest, ReceiverSettingsSendTheMaskAndReopenThePortOnlyWhenItChanges)
{
    // The receiver on COM1 or COM2; the receiver's start also opens the module port, COM3.
    PtyPair com1 = MakePtyPair("com1"), com2 = MakePtyPair("com2"), module = MakePtyPair("com3");
    ASSERT_FALSE(com1.program.empty());
    ASSERT_FALSE(com2.program.empty());
    ASSERT_FALSE(module.program.empty());
    PtyReader first(com1.peer), second(com2.peer);
    CommandLineOptions options;
    options.comPorts[1] = com1.program;
    options.comPorts[2] = com2.program;
    options.comPorts[3] = module.program;
    StartOnOptions(options);
    ChooseCommand(*driver_, Frame(), ID_MAIN_SETUP, 32844);  // Connect to GPS
    ASSERT_TRUE(Frame().m_gpsPort.IsOpen());
    ASSERT_EQ(Frame().m_gpsPort.PortNumber(), 1);
    first.TakeUpToMark(Frame().m_gpsPort);

    // Only the mask: sent and saved in the receiver, the port stays as it is.
    ASSERT_TRUE(Open({{kGpsButton, 151}}, [&](CDialog& d) {
        Enter(1331, L"12", d);
        driver_->Click(IDOK, &d);
    }));
    // The whole sequence, the SBAS setting last: nothing of it may be left to arrive later.
    const std::string maskSequence = "$JMASK,12\r\n$JSAVE\r\n$JWAASPRN,,,AUTO\r\n";
    EXPECT_NE(first.WaitFor(maskSequence).find(maskSequence), std::string::npos) << first.Settle();
    EXPECT_EQ(Frame().m_gpsPort.PortNumber(), 1);

    // Cancel after changes: nothing is stored and nothing is sent.
    first.Clear();
    ASSERT_TRUE(Open({{kGpsButton, 151}}, [&](CDialog& d) {
        Enter(1331, L"15", d);
        driver_->SelectCombo(1360, 1, &d);
        driver_->Click(IDCANCEL, &d);
    }));
    EXPECT_EQ(first.TakeUpToMark(Frame().m_gpsPort), "");
    EXPECT_EQ(Frame().m_params.m_PublicPar.GPSPar.nMarkAngle, 12);
    EXPECT_EQ(Frame().m_params.m_PublicPar.GPSCOM.nCOM, 1);

    // Another port: the receiver is started there and gets the mask.
    ASSERT_TRUE(Open({{kGpsButton, 151}}, [&](CDialog& d) {
        driver_->SelectCombo(1360, 1, &d);
        driver_->Click(IDOK, &d);
    }));
    EXPECT_TRUE(Frame().m_gpsPort.IsOpen());
    EXPECT_EQ(Frame().m_gpsPort.PortNumber(), 2);
    EXPECT_NE(second.WaitFor("$JMASK,12\r\n").find("$JMASK,12\r\n"), std::string::npos) << second.Settle();
    ParameterSet saved;
    ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
    EXPECT_EQ(saved.m_PublicPar.GPSCOM.nCOM, 2);
    EXPECT_EQ(saved.m_PublicPar.GPSPar.nMarkAngle, 12);
}

}  // namespace
