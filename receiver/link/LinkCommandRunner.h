// Runs a queue of text commands over the open correction link, one at a time:
// sends a command, waits for a line containing the expected reply, resends it
// every 3 seconds while the step's allowance lasts, and reports each step. The
// status dialog drives it (timer and received bytes) and shows its lines.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/settings/RealtimePar.h"

struct LinkCommandStep {
    std::wstring strCommand;  // empty: only wait for the reply
    std::wstring strReply;
    int nSeconds = 0;
    std::wstring strProgressText, strSuccessText, strTimeoutText;
    int nStepGroup = 0;
};

// What the runner needs of the link.
class LinkCommandTransport {
public:
    virtual ~LinkCommandTransport() = default;
    virtual bool IsOpen() = 0;
    virtual bool Open() = 0;
    virtual bool SendString(const std::wstring& text) = 0;
    virtual void RequestSourceTable() = 0;  // caster mode: the NTRIP source-table request
    virtual int ConnectMode() = 0;
};

class CLinkCommandRunner {
public:
    static constexpr int kTimerSeconds = 3;

    CLinkCommandRunner(LinkCommandTransport& link, RealtimePar settings);

    void Queue(const LinkCommandStep& step) { queue_.push_back(step); }
    void SetFinalMessage(const std::wstring& text) { finalMessage_ = text; }
    void SetSourceTableActive(bool active) { bSourceTableActive = active; }

    // Opens the link when needed and sends the first step; false (and a
    // "Warning" box) when the link cannot be opened.
    bool Start();
    // Every 3 seconds.
    void OnTimer();
    // Bytes received on the link.
    void OnLinkData(const char* bytes, size_t count);

    const std::vector<std::wstring>& StatusLines() const { return lines_; }
    int ProgressRange() const { return progressRange_; }
    int Progress() const { return progress_; }
    bool Running() const { return current_.has_value(); }

    RealtimePar settings;  // filled by a "VARNO,ALL" reply
    std::vector<std::wstring> mountPoints;
    // Why the fetched list could not replace the list file ("path: step:
    // reason"); empty while nothing failed. The file then holds the list it held.
    std::wstring listNotSaved;
    bool bSourceTableActive = false, bInTable = false, bSourceTableDone = false, bReadOK = false;

    // The module's configuration reply ("...ALL,f0,f1,..."): fields 6-9 and 12-14.
    static bool ParseModuleConfig(const std::wstring& line, RealtimePar& out);

private:
    void Next();
    void Send();
    void HandleLine(const std::wstring& line);

    LinkCommandTransport& link_;
    std::deque<LinkCommandStep> queue_;
    std::optional<LinkCommandStep> current_;
    std::wstring finalMessage_;
    std::vector<std::wstring> lines_;
    std::string pending_;
    int progressRange_ = 0;
    int progress_ = 0;
    uint64_t stepsBegun_ = 0;  // counts Next(): a tick that ended a step leaves the next one alone
};

// The three jobs of the external-source dialog.
void QueueGetMountPointJob(CLinkCommandRunner& runner, const RealtimePar& settings);
void QueueReadModuleJob(CLinkCommandRunner& runner);
void QueueSetModuleJob(CLinkCommandRunner& runner, const RealtimePar& settings);
// The mount point as the module takes it: the text before its first '/',
// with a ',' after the 18th character of a longer one.
std::wstring ModuleMountPoint(const std::wstring& mountPoint);
// What stands before each fetched mount point in the job's list ("MountPoint:").
std::wstring MountPointLinePrefix();
