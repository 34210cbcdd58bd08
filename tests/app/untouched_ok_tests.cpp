// Every dialog the menus reach, and every dialog its buttons open in turn,
// opened and OK'd without a change, leaves every stored file byte for byte
// (the operation log aside), in both languages, on a project with data and
// backgrounds, for a coordinate system of each projection kind with every
// correction block in use. The same again with the values the combo boxes show
// stored as their items, as the start of an item (in either case), as the text
// of no item, and empty: what a combo box was given comes back the same. A
// dialog whose OK is an action is known by what it did: it added or removed a
// file (created, exported, installed, deleted); such a trial is left out, and
// the device is put back before the next one.
#include "DialogWalk.h"

#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/browse/RecordLookoverEditDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "datastore/SogLine.h"
#include "geodesy/CoordSysFile.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "shell/app/MainFrame.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

// The first line where two texts part.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const auto line = [at](const std::string& s) {
        const size_t begin = s.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t from = begin == std::string::npos ? 0 : begin + 1;
        return s.substr(from, std::min<size_t>(s.find('\n', at) - from, 160));
    };
    return "\"" + line(a) + "\" became \"" + line(b) + "\"";
}

// The lines of a text.
std::multiset<std::string> Lines(const std::string& text)
{
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// Whether what an OK did is an action: it created, exported, installed or
// deleted a file, or it only added records to files (every old line kept) or
// only took records away (every new line an old one).
bool IsAction(const DeviceFiles& before, const DeviceFiles& after)
{
    bool sameNames = after.size() == before.size();
    for (auto a = after.begin(), b = before.begin(); sameNames && a != after.end(); ++a, ++b)
        sameNames = a->first == b->first;
    if (!sameNames)
        return true;
    bool added = false, removed = false, other = false;
    for (const auto& [path, bytes] : after) {
        const std::string& was = before.at(path);
        if (bytes == was)
            continue;
        const auto oldLines = Lines(was), newLines = Lines(bytes);
        if (std::includes(newLines.begin(), newLines.end(), oldLines.begin(), oldLines.end()))
            added = true;
        else if (std::includes(oldLines.begin(), oldLines.end(), newLines.begin(), newLines.end()))
            removed = true;
        else
            other = true;
    }
    return (added || removed) && !other;
}

// Whether `after` holds every file of `before` unchanged, and more.
bool OnlyAddsFiles(const DeviceFiles& before, const DeviceFiles& after)
{
    if (after.size() <= before.size())
        return false;
    for (const auto& [path, bytes] : before)
        if (!after.count(path) || after.at(path) != bytes)
            return false;
    return true;
}

constexpr int kKinds = 5;  // the projection kinds the coordinate system editor names

// What the values shown in combo boxes are stored as.
enum class Stored { Defaults, Items, Prefixes, OtherCase, NoItem, Empty };

const char* Name(Stored s)
{
    switch (s) {
    case Stored::Defaults: return "defaults";
    case Stored::Items: return "items";
    case Stored::Prefixes: return "prefixes";
    case Stored::OtherCase: return "other_case";
    case Stored::NoItem: return "no_item";
    case Stored::Empty: return "empty";
    }
    return "?";
}

// The property options a record's property is picked from.
const std::vector<std::wstring> kOptions = {L"fence post", L"Fence", L"manhole"};

}  // namespace

class UntouchedOkTest : public DialogWalkTest,
                        public ::testing::WithParamInterface<std::tuple<LANGID, int, Stored>> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(std::get<0>(GetParam()));
        WriteCoordinateSystem(std::get<1>(GetParam()));
        Start();
        CMainFrame& f = Frame();
        ASSERT_TRUE(f.NewDataFile(L"day.sog"));
        const std::wstring dataFile = f.m_project.strDataFolder + L"\\" + f.m_project.info.strDataFileName;
        WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", "T1,3000050,500150,0,,0,4,\r\n");
        WriteDeviceFile(L"\\Maps\\plan.dxf",
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nLINE\n62\n1\n10\n500000\n20\n3000000\n11\n500200\n21\n3000100\n0\nENDSEC\n0\nEOF\n");
        BackgroundFileList set;
        set.items.push_back({1, L"\\Maps\\plan.dxf", 8, L"", L"", L""});
        ASSERT_TRUE(WriteBackgroundSetFile(set, f.m_project.strBackgroundSetFile));
        ASSERT_TRUE(f.m_project.Open(f.LastProjectPath()));
        StoreComboValues(std::get<2>(GetParam()));
        // Stopped and started again, so that every file the program keeps is written as it keeps it.
        Stop();
        WritePointRecords(dataFile, 2);
        Start();
        WaitForStartRead();
        ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 2);
        remark_ = Frame().m_params.m_RecordPar.strRemark;
        baseline_ = Snapshot();
    }

    // The create dialog's OK stores a record: its property is the one the dialog
    // was given, exactly (each line a data file gained is such a record).
    void ExpectStoredRecordsCarryTheProperty(const DeviceFiles& before, const DeviceFiles& after,
                                             const WalkTrial& trial)
    {
        size_t stored = 0;
        for (const auto& [path, bytes] : after) {
            if (std::filesystem::path(path).extension() != ".sog")
                continue;
            const auto was = before.find(path);
            const std::multiset<std::string> old = Lines(was == before.end() ? std::string() : was->second);
            for (std::string line : Lines(bytes)) {
                if (old.count(line))
                    continue;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                SogLineData record;
                if (!ParseSogLine(MbToWide(line), record))
                    continue;
                ++stored;
                EXPECT_EQ(record.attributes.remark, remark_) << Describe(trial) << ": " << line;
            }
        }
        EXPECT_GT(stored, 0u) << Describe(trial) << ": the create dialog's OK stored no record";
        ++created_;
    }

    std::wstring remark_;  // the property the create dialog is given
    size_t created_ = 0;

    // The settings that combo boxes show, stored as `kind` says; every text
    // and number here is one the program reads and keeps.
    void StoreComboValues(Stored kind)
    {
        if (kind == Stored::Defaults)
            return;
        CMainFrame& f = Frame();
        PropertyTemplate& options = f.OptionList();
        options.ClearOptions();
        for (const std::wstring& o : kOptions)
            options.AddOption(o);
        ASSERT_TRUE(options.ExportOptions(f.OptionListPath()));
        ParameterSet& p = f.m_params;
        struct Values {
            int32_t mask, port, baud, smooth, number, recent, nmeaPort, nmeaBaud;
            const wchar_t *remark, *mountpoint, *apn, *zone;
        };
        Values v{};
        switch (kind) {
        case Stored::Items: v = {10, 2, 9600, 10, 10, 20, 2, 9600, L"fence post", L"DGPS", L"cmnet", L"8"}; break;
        case Stored::Prefixes: v = {1, 1, 960, 1, 2, 2, 1, 960, L"fence", L"DG", L"cm", L"1"}; break;
        case Stored::OtherCase: v = {5, 3, 4800, 3, 3, 5, 3, 4800, L"FENCE", L"dgps", L"CMNET", L"-1"}; break;
        case Stored::NoItem: v = {7, 12, 14400, 7, 7, 7, 12, 300, L"gate", L"RTCM32", L"telstra.internet", L"5.30"}; break;
        case Stored::Empty: v = {0, 1, 9600, 3, 0, 0, 1, 9600, L"", L"", L"", L""}; break;
        case Stored::Defaults: break;
        }
        p.m_PublicPar.GPSPar.nMarkAngle = v.mask;
        p.m_PublicPar.GPSCOM.nCOM = v.port;
        p.m_PublicPar.GPSCOM.nBaud = v.baud;
        p.m_RecordPar.nSmoothTimes = v.smooth;
        p.m_RecordPar.nNumber = v.number;
        p.m_RecordPar.strRemark = v.remark;
        p.m_ElementFilterPar.nRecentNum = v.recent;
        p.m_UnitPar.NMEAOutputPar.COMPar.nCOM = v.nmeaPort;
        p.m_UnitPar.NMEAOutputPar.COMPar.nBaud = v.nmeaBaud;
        p.m_UnitPar.strZone = v.zone;
        p.m_RealtimePar.strNetMountpoint = v.mountpoint;
        p.m_RealtimePar.APNPar.strAPNServ = v.apn;
        if (kind == Stored::NoItem) {
            // Choices of no item of their lists.
            p.m_RecordPar.nRecordCondition = 5;
            p.m_RecordPar.nRecordForm = 4;
            p.m_RecordPar.nUseExtProperty = 3;
            p.m_RecordPar.AntPar.nMakesureMode = 4;
            p.m_UnitPar.nNEDisplayType = 3;
            p.m_ElementFilterPar.nType = 4;
            p.m_ElementFilterPar.nRecordStatus = 3;
            p.m_RealtimePar.nExtSourceType = 4;
            p.m_RealtimePar.nExtSourceConnectMode = 7;
            p.m_RealtimePar.SBASPar.nMode = 3;
        }
        ASSERT_TRUE(f.SaveParameters());
    }

    // A system of projection kind `kind` on the CGCS2000 ellipsoid (a name the
    // ellipsoid list does not hold), with every correction block in use and
    // numbers of many digits, as the first start of the program writes one.
    void WriteCoordinateSystem(int kind)
    {
        CCoordSysFile file;
        CoordSysParams& p = file.Params();
        p.CorSysName = L"Site " + std::to_wstring(kind);
        p.szDatum = L"CGCS2000";
        p.szdDa = 6378137.0;
        p.szdDf = 298.257222101;
        p.nTouYin = kind;
        p.szdCenter = 117.123456789;
        p.szlTx = -12.3456789;
        p.szlTy = 500000.123456789;
        p.szdTk = 0.9996;
        p.szdTHigh = 45.678;
        p.szdProjectLat = 39.987654321;
        p.nSevenPar = 1;
        p.szddx = 12.3456789012, p.szddy = -98.7654321098, p.szddz = 0.1234567891;
        p.szdWx = 1.234567e-6, p.szdWy = -2.345678e-6, p.szdWz = 3.456789e-7;
        p.szddK = 1.23456789e-6;
        p.nDifang = 1;
        p.szdCx1 = 10.123456, p.szdCy1 = -20.654321, p.szdCa1 = 1.2345678e-5, p.szdCk1 = 0.999987654321;
        p.PlaneOrgx = 3000000.123, p.PlaneOrgy = 500000.456;
        p.VerParUsed = 1;
        p.VerParVerOrgx = 3000000.5, p.VerParVerOrgy = 500000.25, p.VerParVerAdd = 1.234;
        p.VerParVerNorthSlope = 1.2e-5, p.VerParVerEastSlope = -3.4e-6;
        p.nNiheMode = 1;
        p.szdNiheA0 = 0.123, p.szdNiheA1 = 1.5e-6, p.szdNiheA2 = -2.5e-6;
        p.szdNiheX0 = 3000000.0, p.szdNiheY0 = 500000.0;
        p.UseNum = 1;
        p.szdCorrectX = 0.012, p.szdCorrectY = -0.034, p.szdCorrectH = 0.056;
        ASSERT_TRUE(file.Write(file.CurrentPath(), 1));
    }

};

TEST_P(UntouchedOkTest, EveryDialogOkdUntouchedLeavesEveryStoredFileAsItWas)
{
    size_t checked = 0, actions = 0, refused = 0;
    std::set<UINT> reached;
    // The record editor stands on Delete, which it asks about: Modify is chosen, nothing else touched.
    const auto modify = [](UiTestDriver& driver, CDialog& d) {
        if (d.GetTemplateId() == CDataFileRecordLookoverEditDlg::kTemplate)
            driver.SelectCombo(CDataFileRecordLookoverEditDlg::kAction, CDataFileRecordLookoverEditDlg::kModify, &d);
    };
    ForEachDialog({}, [&](const WalkTrial& trial, const Outcome&) {
        DeviceFiles before = Snapshot();
        Outcome outcome = Run(trial, true, modify);
        DeviceFiles after = Snapshot();
        if (!outcome.dialogAtEnd || outcome.refused || !outcome.hasOk) {
            refused += outcome.refused ? 1 : 0;  // an OK that wants an entry first (a name for a new file)
            if (after != baseline_)
                PutBack();
            return;
        }
        // Storing a record is what the create dialog's OK is for (the next name
        // and property are proposed in the settings).
        if (outcome.templates.back() == CDataFileRecordCreateDlg::kTemplate) {
            ExpectStoredRecordsCarryTheProperty(before, after, trial);
            PutBack();
            return;
        }
        // A settings file that was not stored yet is written with what the
        // program holds: the same trial again must then change nothing.
        if (OnlyAddsFiles(before, after)) {
            before = after;
            outcome = Run(trial, true, modify);
            after = Snapshot();
        }
        if (IsAction(before, after)) {
            ++actions;
            PutBack();
            return;
        }
        ++checked;
        reached.insert(outcome.templates.back());
        for (const auto& [path, bytes] : after) {
            const std::string& was = before.at(path);
            if (bytes != was) {
                std::ostringstream chain;
                for (UINT t : outcome.templates)
                    chain << ' ' << t;
                ADD_FAILURE() << Describe(trial) << ", dialogs" << chain.str() << ": OK'd untouched, it changed "
                              << path.substr(root_.size()) << ": " << FirstDifference(was, bytes);
            }
        }
        if (after != baseline_)
            PutBack();
    });
    EXPECT_GT(checked, 10u);
    EXPECT_GT(created_, 0u) << "the walk stored no record through the create dialog";
    RecordProperty("dialogs_checked", static_cast<int>(checked));
    RecordProperty("actions_left_out", static_cast<int>(actions));
    std::ostringstream templates;
    for (UINT t : reached)
        templates << t << ' ';
    std::printf("untouched OK (%s): %zu trials checked over dialogs %s; %zu actions left out, %zu OKs refused untouched\n",
                Name(std::get<2>(GetParam())), checked, templates.str().c_str(), actions, refused);
}

// Every dialog the menus reach (and those their buttons open, two deep) can be
// left whatever its saves say: with every file it writes read-only, on a full
// disk, or changed behind the program's back, OK and Escape each close it, at
// once or after a box that says what happened, within three presses; and when
// no stored file changed, no operation log says that one did.
namespace {
enum class Fault { kReadOnly, kFullDisk, kChangedBehind };
const char* FaultName(Fault f)
{
    switch (f) {
    case Fault::kReadOnly: return "read-only files";
    case Fault::kFullDisk: return "a full disk";
    default: return "files changed behind the program";
    }
}
constexpr int kPresses = 3;
}  // namespace

class LeaveDialogTest : public UntouchedOkTest {
protected:
    // Every file and folder of the device read-only, the logs aside (or all writable again).
    void SetReadOnly(bool readOnly) const
    {
        std::error_code ec;
        std::vector<std::filesystem::path> folders;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec))
                folders.push_back(it->path());
            else if (it->path().extension() != ".log")
                ::chmod(it->path().c_str(), readOnly ? 0444 : 0644);
        }
        folders.push_back(root_);
        for (const auto& f : folders)
            ::chmod(f.c_str(), readOnly ? 0555 : 0755);
    }

    // Another program adds a record to every data file and a point to every coordinate library.
    void ChangeFilesBehind() const
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (ext == ".sog" || it->path().filename() == "CorLib.dat")
                std::ofstream(it->path(), std::ios::binary | std::ios::app)
                    << (ext == ".sog" ? "9,[POINT],0,Q9,30.1,117.1,12.000,1.500,,8,Fix,4,1.00,0.60,0.80,0,0.0200,"
                                        "2025-12-12 08:40:00.00,2397,462018,\r\n"
                                      : "Q9,3000099,500199,0,,0,4,\r\n");
        }
    }

    // Leaves each dialog of a trial by OK (or Escape where it has no OK to tap) or by Escape,
    // pressed again while it stays open, up to kPresses; the fault is armed at the first.
    Leave Leaver(bool ok, std::optional<Fault> fault, std::optional<IoFaultInjector>& injector)
    {
        return [this, ok, fault, &injector](UiTestDriver& driver, CDialog& d, size_t, Outcome& outcome) {
            if (fault && !armed_) {
                armed_ = true;
                if (*fault == Fault::kReadOnly)
                    SetReadOnly(true);
                else if (*fault == Fault::kChangedBehind)
                    ChangeFilesBehind();
                else {
                    injector.emplace();
                    injector->SparePathsContaining(".log");
                    injector->FailAtByte(0);
                }
            }
            for (int presses = 0; !d.HasEnded() && presses < kPresses; ++presses) {
                CWnd* button = d.GetDlgItem(IDOK);
                if (ok && button && button->IsWindowVisible() && button->IsWindowEnabled())
                    driver.Click(IDOK, &d);
                else
                    driver.Key(VK_ESCAPE);
                driver.Pump();
            }
            if (!d.HasEnded()) {
                outcome.trapped.push_back(d.GetTemplateId());
                d.EndDialog(IDCANCEL);
            }
        };
    }

    // Puts every fault away and the device back where the trial changed it.
    void Disarm(std::optional<IoFaultInjector>& injector)
    {
        injector.reset();
        if (armed_)
            SetReadOnly(false);
        armed_ = false;
    }

    bool armed_ = false;

    // Walks every dialog as the test above says, `change` (when given) acting in
    // the last dialog of each trial before it is left.
    void WalkLeaving(const std::function<void(UiTestDriver&, CDialog&)>& change);

    // What a person changes first: in the record browser a record modified and
    // another deleted; elsewhere the first check box a tap toggles, or else the
    // first edit field that takes text (one more digit or letter), or else the
    // first combo box's next item.
    static void MakeAChange(UiTestDriver& driver, CDialog& d)
    {
        using Browser = CDataFileRecordLookoverDlg;
        using Edit = CDataFileRecordLookoverEditDlg;
        if (d.GetTemplateId() == Browser::kTemplate) {
            auto& browser = static_cast<Browser&>(d);
            if (browser.m_nViewIndex != 0 || browser.List().GetItemCount() < 2)
                return;
            driver.OnNextDialog(Edit::kTemplate, [&driver](CDialog& e) {
                driver.SelectCombo(Edit::kAction, Edit::kModify, &e);
                driver.SetEditText(Edit::kName, L"P1b", &e);
                driver.Click(IDOK, &e);
            });
            driver.DoubleTapListRow(Browser::kList, 0, &d);
            driver.OnNextDialog(Edit::kTemplate, [&driver](CDialog& e) { driver.Click(IDOK, &e); });  // Delete
            driver.DoubleTapListRow(Browser::kList, 1, &d);
            return;
        }
        CWnd* edit = nullptr;
        CComboBox* combo = nullptr;
        for (HWND h : ::GetChildWindows(d.GetSafeHwnd())) {
            CWnd* w = CWnd::FromHandle(h);
            if (!w || !w->IsWindowVisible() || !w->IsWindowEnabled())
                continue;
            if (auto* b = dynamic_cast<CButton*>(w)) {
                if (b->GetButtonStyle() == BS_AUTOCHECKBOX) {
                    driver.Click(b->GetDlgCtrlID(), &d);
                    return;
                }
            } else if (auto* c = dynamic_cast<CComboBox*>(w)) {
                if (!combo && c->GetCount() > 1)
                    combo = c;
            } else if (dynamic_cast<CEdit*>(w) && !(w->GetStyle() & ES_READONLY) && !edit) {
                edit = w;
            }
        }
        if (edit) {
            const std::wstring text = driver.Text(edit->GetDlgCtrlID(), &d);
            const bool number = !text.empty() && text.find_first_not_of(L"0123456789.-") == std::wstring::npos;
            driver.SetEditText(edit->GetDlgCtrlID(), text + (number ? L"1" : L"x"), &d);
        } else if (combo) {
            driver.SelectCombo(combo->GetDlgCtrlID(), (std::max(combo->GetCurSel(), 0) + 1) % combo->GetCount(), &d);
        }
    }
};

void LeaveDialogTest::WalkLeaving(const std::function<void(UiTestDriver&, CDialog&)>& change)
{
    std::vector<WalkTrial> queue;
    for (const WalkCommand& c : Commands())
        queue.push_back({c, {}});
    ASSERT_GT(queue.size(), 20u) << "the menus reached too few commands";
    size_t withSaves = 0, dialogs = 0;
    const DeviceFiles logsAtStart = Logs();
    for (size_t next = 0; next < queue.size(); ++next) {
        const WalkTrial trial = queue[next];
        const Outcome explored = Run(trial, false);
        if (Snapshot() != baseline_ || Logs() != logsAtStart)
            PutBack(&logsAtStart);
        if (!explored.dialogAtEnd)
            continue;
        ++dialogs;
        if (trial.path.size() < 2)
            for (int button : NextSteps(trial, explored)) {
                WalkTrial deeper = trial;
                deeper.path.push_back(button);
                queue.push_back(deeper);
            }
        for (const bool ok : {true, false}) {
            const char* how = ok ? "OK" : "Escape";
            // Whether leaving this way writes anything at all (the logs aside).
            std::optional<IoFaultInjector> injector;
            injector.emplace();
            injector->SparePathsContaining(".log");
            // A dialog that keeps an untouched OK for an entry it wants first (a name) keeps it whatever
            // the files say: only one that is left this way when nothing fails must be left with faults.
            const std::vector<UINT> wantsEntry = Run(trial, IDOK, Leaver(ok, std::nullopt, injector), change).trapped;
            const bool writes = injector->WriteCalls() > 0;
            Disarm(injector);
            if (Snapshot() != baseline_ || Logs() != logsAtStart)
                PutBack(&logsAtStart);
            if (!writes)
                continue;
            ++withSaves;
            for (const Fault fault : {Fault::kReadOnly, Fault::kFullDisk, Fault::kChangedBehind}) {
                const DeviceFiles before = Snapshot();
                const DeviceFiles logs = Logs();
                const Outcome outcome = Run(trial, IDOK, Leaver(ok, fault, injector), change);
                Disarm(injector);
                for (UINT t : outcome.trapped)
                    if (std::find(wantsEntry.begin(), wantsEntry.end(), t) == wantsEntry.end())
                        ADD_FAILURE() << Describe(trial) << ", " << how << " with " << FaultName(fault) << ": dialog " << t
                                  << " was still open after " << kPresses << " presses";
                if (fault != Fault::kChangedBehind && Snapshot() == before && Logs() != logs)
                    for (const auto& [path, text] : Logs()) {
                        const auto was = logs.find(path);
                        const std::string old = was == logs.end() ? std::string() : was->second;
                        if (text != old)
                            ADD_FAILURE() << Describe(trial) << ", " << how << " with " << FaultName(fault)
                                          << ": no stored file changed, yet " << path.substr(root_.size())
                                          << " gained \"" << text.substr(std::min(text.size(), old.size())) << "\"";
                    }
                if (Snapshot() != baseline_ || Logs() != logsAtStart)
                    PutBack(&logsAtStart);
            }
        }
    }
    EXPECT_GT(dialogs, 20u);
    EXPECT_GT(withSaves, 5u);
    std::printf("left whatever the saves say%s: %zu dialogs, %zu ways out that save\n",
                change ? " (a change made first)" : "", dialogs, withSaves);
}

TEST_P(LeaveDialogTest, EveryDialogCanBeLeftWhateverItsSavesSay) { WalkLeaving({}); }

// The same with a change made in each dialog before it is left: the browser's
// rewrite (a record modified, another deleted) and every other dialog's save
// meet the refusal with the loop of the box running over the windows beneath.
TEST_P(LeaveDialogTest, EveryDialogChangedFirstCanBeLeftWhateverItsSavesSay)
{
    WalkLeaving([](UiTestDriver& driver, CDialog& d) { MakeAChange(driver, d); });
}

namespace {
std::string TrialName(const ::testing::TestParamInfo<std::tuple<LANGID, int, Stored>>& info)
{
    return std::string(std::get<0>(info.param) == LANG_ID_CHINESE ? "Chinese" : "English") + "_kind" +
           std::to_string(std::get<1>(info.param)) +
           (std::get<2>(info.param) == Stored::Defaults ? std::string() : std::string("_") + Name(std::get<2>(info.param)));
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(LanguagesAndKinds, UntouchedOkTest,
                         ::testing::Combine(::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH),
                                            ::testing::Range(0, kKinds), ::testing::Values(Stored::Defaults)),
                         TrialName);

// The values combo boxes show, stored as items, starts of items, in another
// case, as no item and empty (one projection kind: the boxes do not hang on it).
INSTANTIATE_TEST_SUITE_P(StoredComboValues, UntouchedOkTest,
                         ::testing::Combine(::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH), ::testing::Values(0),
                                            ::testing::Values(Stored::Items, Stored::Prefixes, Stored::OtherCase,
                                                              Stored::NoItem, Stored::Empty)),
                         TrialName);

INSTANTIATE_TEST_SUITE_P(Languages, LeaveDialogTest,
                         ::testing::Combine(::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH), ::testing::Values(0),
                                            ::testing::Values(Stored::Defaults)),
                         [](const ::testing::TestParamInfo<std::tuple<LANGID, int, Stored>>& info) {
                             return std::string(std::get<0>(info.param) == LANG_ID_CHINESE ? "Chinese" : "English");
                         });
