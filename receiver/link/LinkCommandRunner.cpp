#include "receiver/link/LinkCommandRunner.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "receiver/link/MountPointFile.h"

namespace {
constexpr int kMaxLinesPerDelivery = 1000;
constexpr size_t kMaxPendingBytes = 64 * 1024;
constexpr int kModeCaster = 0;
constexpr size_t kModuleMountPointPiece = 18;

LinkCommandStep Step(std::wstring command, std::wstring reply, int seconds, std::wstring progress, std::wstring success,
                     std::wstring timeout) {
    LinkCommandStep s;
    s.strCommand = std::move(command);
    s.strReply = std::move(reply);
    s.nSeconds = seconds;
    s.strProgressText = std::move(progress);
    s.strSuccessText = std::move(success);
    s.strTimeoutText = std::move(timeout);
    return s;
}

// Step names and reports come from the string table, so a job reports in the screen's language; the English
// texts stand where no table is loaded.
struct StepName {
    UINT id;
    const wchar_t* english;
};
constexpr StepName kUseDns{8157, L"Using DNS Mode"}, kSetDns{8158, L"Set DNS"}, kNoDns{8159, L"Cancel DNS Mode"},
    kSetIp{8160, L"Set IP, Port and Mount Point"}, kReadAll{8161, L"Read All Parameter"},
    kNtripMode{8162, L"Set VRSNTRIP Mode"}, kGprsMode{8163, L"Set GPRS Mode"}, kSetUser{8164, L"Set User and Password"},
    kDebugOn{8165, L"Open Debug Mode"}, kSetApn{8166, L"Set APN"}, kDebugOff{8167, L"Close Debug Mode"},
    kSaveConfig{8168, L"Save Config"};

// "<name>...", "<name> Successful!" and "<name> Timeout!".
LinkCommandStep NamedStep(std::wstring command, std::wstring reply, int seconds, StepName name) {
    const std::wstring n = LoadStringOr(name.id, name.english);
    return Step(std::move(command), std::move(reply), seconds, FormatW(LoadStringOr(8154, L"%s...").c_str(), n.c_str()),
                FormatW(LoadStringOr(8155, L"%s Successful!").c_str(), n.c_str()),
                FormatW(LoadStringOr(8156, L"%s Timeout!").c_str(), n.c_str()));
}

LinkCommandStep DisconnectStep(const wchar_t* command) {
    return Step(command, L"OK", 5, LoadStringOr(264, L"Disconnect..."), LoadStringOr(265, L"Disconnect Successful!"),
                LoadStringOr(266, L"Disconnect Timeout!"));
}

LinkCommandStep ConnectStep(const wchar_t* command, const wchar_t* reply, int seconds) {
    return Step(command, reply, seconds, LoadStringOr(279, L"Connect to Server..."),
                LoadStringOr(280, L"Connect to Server Successful!"), L"");
}

void QueueDnsSteps(CLinkCommandRunner& runner, const RealtimePar& s) {
    if (s.bDNS) {
        runner.Queue(NamedStep(L"VARNO,USEDNS,ON,\r\n", L"VARNO,USEDNS,ON,OK", 10, kUseDns));
        runner.Queue(NamedStep(FormatW(L"VARNO,DNS,%s,\r\n", s.strNetDNS.c_str()), L"VARNO,DNS,OK", 10, kSetDns));
    } else {
        runner.Queue(NamedStep(L"VARNO,USEDNS,OFF,\r\n", L"VARNO,USEDNS,OFF,OK", 10, kNoDns));
    }
}

LinkCommandStep IpSetStep(const RealtimePar& s, const std::wstring& mountPoint, bool trailingComma) {
    return NamedStep(FormatW(trailingComma ? L"VARNO,IPSET,%s,%d,%s,\r\n" : L"VARNO,IPSET,%s,%d,%s\r\n",
                             s.strNetIP.c_str(), s.nNetPort, mountPoint.c_str()),
                     L"VARNO,IPSET,OK", 10, kSetIp);
}
}  // namespace

CLinkCommandRunner::CLinkCommandRunner(LinkCommandTransport& link, RealtimePar initial)
    : settings(std::move(initial)), link_(link) {}

bool CLinkCommandRunner::Start() {
    bReadOK = false;
    bSourceTableDone = false;
    if (!link_.IsOpen() && !link_.Open()) {
        MessageBoxW(0, LoadStringOr(9430, L"Open GPRS Port Failed, Please Check it!"), L"Warning",
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    progressRange_ = 0;
    for (const auto& s : queue_) progressRange_ += s.nSeconds;
    Next();
    return true;
}

void CLinkCommandRunner::Next() {
    ++stepsBegun_;
    current_.reset();
    if (queue_.empty()) {
        lines_.push_back(finalMessage_);
        return;
    }
    current_ = queue_.front();
    queue_.pop_front();
    Send();
}

void CLinkCommandRunner::Send() {
    const LinkCommandStep& step = *current_;
    if (!step.strCommand.empty()) {
        if (link_.IsOpen()) {
            link_.SendString(step.strCommand);
            lines_.push_back(step.strProgressText);
        }
        if (link_.ConnectMode() == kModeCaster && step.strCommand.find(L"LOGIN") != std::wstring::npos) {
            if (!link_.IsOpen()) link_.Open();
            if (link_.IsOpen()) link_.RequestSourceTable();
        }
    }
}

void CLinkCommandRunner::OnTimer() {
    // Lines left behind by a delivery of more than a thousand go in now: the
    // caster may have closed after them, and no more data would take them.
    const uint64_t step = stepsBegun_;
    if (pending_.find_first_of("\r\n") != std::string::npos) OnLinkData(nullptr, 0);
    // A step those lines ended gave way to the next, just sent with its whole allowance.
    if (stepsBegun_ != step) return;
    if (!current_ || current_->strCommand.empty()) return;
    current_->nSeconds -= kTimerSeconds;
    if (current_->nSeconds < 0) {
        lines_.push_back(current_->strTimeoutText);
        Next();
        return;
    }
    progress_ += 2;
    Send();
}

void CLinkCommandRunner::OnLinkData(const char* bytes, size_t count) {
    if (count > 0) pending_.append(bytes, count);
    // Lines are cut on the raw bytes, so a reply split across deliveries (or
    // a character split across them) is only read once it is whole.
    for (int n = 0; n < kMaxLinesPerDelivery; ++n) {
        size_t end = pending_.find('\n');
        if (end == std::string::npos) end = pending_.find('\r');
        if (end == std::string::npos) break;
        // A CR before the LF belongs to the line end, not to the line.
        const size_t length = end > 0 && pending_[end] == '\n' && pending_[end - 1] == '\r' ? end - 1 : end;
        std::wstring line = MbToWide(std::string_view(pending_).substr(0, length));
        pending_.erase(0, end + 1);
        if (bSourceTableActive) {
            // Several records in one line are handled one by one.
            size_t at = line.find(L"STR;", 4);
            while (at != std::wstring::npos) {
                HandleLine(line.substr(0, at));
                line.erase(0, at);
                at = line.find(L"STR;", 4);
            }
        }
        HandleLine(line);
    }
    // Text that never ends a line is dropped rather than kept for ever.
    if (pending_.size() > kMaxPendingBytes && pending_.find_first_of("\r\n") == std::string::npos) pending_.clear();
}

void CLinkCommandRunner::HandleLine(const std::wstring& line) {
    if (bSourceTableActive) {
        if (line.find(L"SOURCETABLE 200 OK") != std::wstring::npos) {
            bInTable = true;
            lines_.push_back(LoadStringOr(8169, L"Start Get Source Table..."));
            mountPoints.clear();
            listNotSaved.clear();
        } else if (bInTable && line.find(L"ENDSOURCETABLE") != std::wstring::npos) {
            bSourceTableDone = true;
            bInTable = bSourceTableActive = false;
            lines_.push_back(LoadStringOr(8170, L"Finish Getting Source Table!"));
            // The whole table replaces the list at once: a table cut short, or
            // a write refused, leaves the list of the last whole table.
            if (!mountPoints.empty()) {
                const FileResult written = WriteMountPointFile(mountPoints);
                if (!written) {
                    listNotSaved = written.message;
                    lines_.push_back(LoadStringOr(8477, L"The mount-point list could not be saved!"));
                }
            }
        } else if (bInTable) {
            size_t str = line.find(L"STR;");
            if (str != std::wstring::npos) {
                std::wstring entry = MountPointEntry(std::wstring_view(line).substr(str + 4));
                // A stray CR ends the record, as it ends a line for the list's
                // reader. A record that names no mount point is no entry: an
                // empty line ends the list for its reader. Past what the list holds the
                // records are shown but not kept, so the file stays one the
                // dialog reads back whole.
                if (const size_t cr = entry.find(L'\r'); cr != std::wstring::npos) entry.erase(cr);
                if (!Trimmed(entry).empty() && mountPoints.size() < kMaxMountPointEntries)
                    mountPoints.push_back(entry);
                lines_.push_back(MountPointLinePrefix() + entry);
            }
        }
    }
    if (!current_ || current_->strReply.empty() || line.find(current_->strReply) == std::wstring::npos) return;
    if (current_->strReply.find(L"VARNO,ALL") != std::wstring::npos) {
        if (!ParseModuleConfig(line, settings)) return;
        bReadOK = true;
    }
    if (current_->nSeconds > 0) progress_ += current_->nSeconds;
    lines_.push_back(current_->strSuccessText);
    Next();
}

bool CLinkCommandRunner::ParseModuleConfig(const std::wstring& line, RealtimePar& out) {
    size_t all = line.find(L"ALL,");
    if (all == std::wstring::npos) return false;
    std::wstring rest = line.substr(all + 4);
    auto field = [&rest](int i) {
        std::wstring f;
        ExtractSubString(f, rest, i, L',');
        return f;
    };
    out.strNetIP = field(6);
    out.nNetPort = _wtoi(field(7).c_str());
    out.strNetMountpoint = field(8);
    // The password may hold ':'; the user name never does.
    std::wstring credentials = field(9);
    size_t colon = credentials.find(L':');
    out.strNetUser = credentials.substr(0, colon);
    out.strNetPassword = colon == std::wstring::npos ? L"" : credentials.substr(colon + 1);
    out.APNPar.strAPNServ = field(12);
    out.APNPar.strUser = field(13);
    out.APNPar.strPassword = field(14);
    return true;
}

std::wstring ModuleMountPoint(const std::wstring& mountPoint) {
    std::wstring m = mountPoint.substr(0, mountPoint.find(L'/'));
    if (m.size() > kModuleMountPointPiece) m.insert(kModuleMountPointPiece, L",");
    return m;
}

std::wstring MountPointLinePrefix() { return LoadStringOr(8171, L"MountPoint:"); }

void QueueGetMountPointJob(CLinkCommandRunner& runner, const RealtimePar& s) {
    runner.SetSourceTableActive(true);
    runner.SetFinalMessage(LoadStringOr(8172, L"Finished Sending Read Mount Point Command!"));
    if (s.nExtSourceConnectMode == kModeCaster) {
        runner.Queue(ConnectStep(L"LOGIN\r\n", L"ENDSOURCETABLE", 15));
        return;
    }
    runner.Queue(DisconnectStep(L"VARNO,CLOSE\r\n"));
    runner.Queue(IpSetStep(s, L"", true));
    QueueDnsSteps(runner, s);
    runner.Queue(ConnectStep(L"VARNO,OPEN\r\n", L"CONNECT", 3));
    runner.Queue(Step(L"", L"ENDSOURCETABLE", 30, L"", L"", L""));
    runner.Queue(IpSetStep(s, ModuleMountPoint(s.strNetMountpoint), true));
}

void QueueReadModuleJob(CLinkCommandRunner& runner) {
    runner.SetFinalMessage(LoadStringOr(8173, L"Finished Reading All Parameter!"));
    runner.Queue(NamedStep(L"VARNO,READALL\r\n", L"VARNO,ALL", 10, kReadAll));
}

void QueueSetModuleJob(CLinkCommandRunner& runner, const RealtimePar& s) {
    runner.SetFinalMessage(LoadStringOr(8174, L"Finished Setting All Parameter!"));
    runner.Queue(DisconnectStep(L"VARNO,CLOSE,\r\n"));
    runner.Queue(NamedStep(L"VARNO,MODENTRIP\r\n", L"VARNO,MODENTRIP,OK", 10, kNtripMode));
    runner.Queue(NamedStep(L"VARNO,MODEGPRS\r\n", L"VARNO,MODEGPRS,OK", 10, kGprsMode));
    runner.Queue(IpSetStep(s, ModuleMountPoint(s.strNetMountpoint), false));
    QueueDnsSteps(runner, s);
    runner.Queue(NamedStep(FormatW(L"VARNO,USER,%s:%s\r\n", s.strNetUser.c_str(), s.strNetPassword.c_str()),
                           L"VARNO,USER,OK", 10, kSetUser));
    if (!Trimmed(s.APNPar.strAPNServ).empty()) {
        runner.Queue(NamedStep(L"VARNO,DEBUG,ON\r\n", L"VARNO,DEBUG,ON", 10, kDebugOn));
        runner.Queue(NamedStep(FormatW(L"VARNO,APN,%s,%s,%s,\r\n", s.APNPar.strAPNServ.c_str(),
                                       s.APNPar.strUser.c_str(), s.APNPar.strPassword.c_str()),
                               L"VARNO,APN,", 10, kSetApn));
        runner.Queue(NamedStep(L"VARNO,DEBUG,OFF\r\n", L"VARNO,DEBUG,OFF", 10, kDebugOff));
    }
    runner.Queue(NamedStep(L"VARNO,SAVECONFIG,\r\n", L"VARNO,SAVECONFIG", 6, kSaveConfig));
}
