// Text replies of the receiver's network module, its modem and the caster,
// turned into link states: a code, a long message for the status pages and a
// short one for the status line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LinkStatusEntry {
    std::wstring keyword;
    std::wstring longMessage;
    std::wstring shortMessage;
    int32_t code = 0;
};

// Link state codes the program acts on.
inline constexpr int32_t kLinkLogging = 106;       // "ICY 200 OK": the caster streams
inline constexpr int32_t kLinkUnauthorized = 107;  // wrong user or password
inline constexpr int32_t kLinkStartConnect = 110;  // the module was asked to connect
inline constexpr int32_t kLinkDisconnected = 113;
inline constexpr int32_t kLinkConnected = 114;     // the modem's "CONNECT"
inline constexpr uint32_t kStrDisconnected = 192;

// A state that says why the link does not run: the caster's refusal of the
// login or of the mount point, or one of the module's numbered errors. Such a
// state stays shown until the link says something new; silence does not replace it.
inline bool SaysWhyLinkFails(int32_t code) { return (code >= 0 && code <= 25) || (code >= 107 && code <= 109); }

class CLinkStatusTable {
public:
    CLinkStatusTable();
    const std::vector<LinkStatusEntry>& Entries() const { return entries_; }

private:
    std::vector<LinkStatusEntry> entries_;
};

// The row whose keyword occurs in the line; of several, the longest keyword
// (the earlier row among equals). Lines holding "&&" match nothing.
bool LookupLinkStatus(const CLinkStatusTable& table, std::wstring_view line, LinkStatusEntry& out);
