/*
 * Classifies a reply line by substring search over a fixed keyword table. The constructor resolves
 * each row's two messages once and keeps them in entries_, so a lookup needs no string resources.
 * LookupLinkStatus then scans those entries for a line and copies out the match with the longest
 * keyword, which makes the order of the rows matter only between matching keywords of equal
 * length.
 */
#include "receiver/link/LinkStatusTable.h"

#include "platform/base/Resources.h"

namespace {
// One keyword and the state it stands for. A code does not identify a row: 112, for example, is
// shared by "NO CARRIER", "DATA TRANS", "NO DATA" and "RECONNECT", which differ only in their
// messages. Code that must tell these apart cannot do it by number.
struct Row {
    const wchar_t* keyword;
    // For the "ERROR: n" rows this is n itself, 0 to 25, the range SaysWhyLinkFails tests. A new
    // row for another kind of state needs a code outside that range, or it will count as a failure
    // reason.
    int32_t code;
    uint32_t longId;
    const wchar_t* longText;
    uint32_t shortId;  // 0: the short message is the literal below
    const wchar_t* shortText;
};

// English texts stand in when the string table has no entry.
const Row kRows[] = {
    {L"GPRS Sender Ver", 101, 191, L"GPRS Module Restart...", 205, L"Restart"},
    {L"+CME ERROR: 10", 102, 206, L"Couldn't Detect the SIM Card!", 207, L"No SIM"},
    {L"Ok_Info_GprsActivation", 103, 208, L"Connect to Network", 209, L"Connected"},
    {L"Ok_Info_WaitingForData", 104, 210, L"Waiting for Data...", 211, L"Waiting"},
    {L"Ok_Info_SocketClosed", 105, 212, L"The Connection is Closed!", 213, L"Disconnect"},
    {L"ICY 200 OK", 106, 214, L"Logging Server Successful!", 215, L"Logging"},
    {L"HTTP/1.1 401 Unauthorized", 107, 216, L"Error ID or Password, or the ID is used!", 217, L"Pw Error"},
    {L"SOURCETABLE 200 OK", 108, 218, L"Get Source Table...", 219, L"Mount Pt Wrong"},
    {L"ENDSOURCETABLE", 109, 220, L"Finished Get Source Table, Please Reset the Mount Point!", 219, L"Mount Pt Wrong"},
    {L"VARNO,OPEN,", 110, 221, L"Start Connect...", 222, L"Start Connect"},
    {L"VARNO,CLOSE,", 111, 223, L"Disconnect", 223, L"Disconnect"},
    {L"VARNO,CSQ,", 117, 424, L"Get Singel...", 424, L"Get Singel..."},
    {L"NO CARRIER", 112, 224, L"Connect Failed!", 225, L"Connect Failed"},
    {L"DISCONNECT", 113, 226, L"Disconnect", 226, L"Disconnect"},
    {L"CONNECT", 114, 227, L"Connect Successful!", 228, L"Connected"},
    {L"%TSIM 0", 102, 229, L"Couldn't Detect the SIM Card!", 230, L"Detect SIM"},
    {L"%TSIM 1", 115, 231, L"SIM OK", 232, L"SIM OK"},
    {L"%IPCLOSE: 5", 116, 233, L"Disconnect...", 234, L"Disconnect"},
    {L"ERROR: 0", 0, 235, L"APN is Wrong, or Have not Enough Money!", 236, L"APN Error"},
    {L"ERROR: 1", 1, 237, L"Couldn't Log the Server!", 238, L"Not Log"},
    {L"ERROR: 2", 2, 239, L"The Link is Existed!", 0, L"ERROR2"},
    {L"ERROR: 3", 3, 240, L"Input Par is Wrong!", 0, L"ERROR3"},
    {L"ERROR: 4", 4, 241, L"TCP Connect Refused!", 242, L"Refused"},
    {L"ERROR: 5", 5, 243, L"TCP Connect Timeout,Maybe IP or Port is Wrong!", 244, L"Timeout"},
    {L"ERROR: 6", 6, 245, L"Having Mui Command Connect", 0, L"ERROR6"},
    {L"ERROR: 7", 7, 246, L"Having Single Command Connect", 0, L"ERROR7"},
    {L"ERROR: 8", 8, 247, L"The Connection is Existed, Couldn't Modify link_flag", 0, L"ERROR8"},
    {L"ERROR: 9", 9, 248, L"The TCP or UDP Connection isn't Existed!", 0, L"ERROR9"},
    {L"ERROR: 11", 11, 249, L"Receive Buffer is Full!", 0, L"ERROR11"},
    {L"ERROR: 12", 12, 250, L"Receive Buffer have no Data!", 0, L"ERROR12"},
    {L"ERROR: 13", 13, 251, L"The Input Data is more then 512!", 0, L"ERROR13"},
    {L"ERROR: 14", 14, 252, L"In User Mode, the char must be Single!", 0, L"ERROR14"},
    {L"ERROR: 15", 15, 253, L"Wrong char in User Mode", 0, L"ERROR15"},
    {L"ERROR: 16", 16, 254, L"The Index is not Existed!", 0, L"ERROR16"},
    {L"ERROR: 17", 17, 255, L"Unlawful Type", 0, L"ERROR17"},
    {L"ERROR: 18", 18, 256, L"Other Error", 0, L"ERROR18"},
    {L"ERROR: 20", 20, 257, L"TCP Send Buffer is Full!", 0, L"ERROR20"},
    {L"ERROR: 21", 21, 258, L"PDP havn't Active!", 0, L"ERROR21"},
    {L"ERROR: 22", 22, 259, L"The %ETCPIP Is Actived, Couldn't use this Command!", 0, L"ERROR22"},
    {L"ERROR: 23", 23, 260, L"The Domain Name is not Existed!", 0, L"ERROR23"},
    {L"ERROR: 24", 24, 261, L"Domain Name Parse Error!", 0, L"ERROR24"},
    {L"ERROR: 25", 25, 262, L"Domain Name Parse Unknow Error!", 0, L"ERROR25"},
    {L"DATA TRANS", 112, 480, L"Data Transmit...", 477, L"Data Trans"},
    {L"NO DATA", 112, 481, L"No Data Output", 478, L"No Data"},
    {L"RECONNECT", 112, 482, L"ReConnect to Server...", 479, L"ReConnect..."},
    // Casters following the NTRIP 1.0 documents refuse with HTTP/1.0; the
    // longer HTTP/1.1 keyword above still wins for its own form.
    {L"401 Unauthorized", 107, 216, L"Error ID or Password, or the ID is used!", 217, L"Pw Error"},
};

}  // namespace

// The texts are loaded at construction and stay fixed for the life of the object; a table built
// before a change of string resources keeps the old texts.
CLinkStatusTable::CLinkStatusTable() {
    entries_.reserve(std::size(kRows));
    for (const Row& r : kRows)
        entries_.push_back({r.keyword, LoadStringOr(r.longId, r.longText), LoadStringOr(r.shortId, r.shortText), r.code});
}

// The longest keyword wins because some keywords contain others. "DISCONNECT" also holds
// "CONNECT", but its 10 characters beat 7, so the result is 113 and not 114. Likewise "ERROR: 11"
// (9) beats "ERROR: 1" (8), and "+CME ERROR: 10" (14) beats both "ERROR: 1" and any other shorter
// match. The search is case-sensitive and accepts the keyword anywhere in the line.
bool LookupLinkStatus(const CLinkStatusTable& table, std::wstring_view line, LinkStatusEntry& out) {
    // On this and every other false return, out keeps what the caller had in it.
    if (line.empty() || line.find(L"&&") != std::wstring_view::npos) return false;
    const LinkStatusEntry* best = nullptr;
    for (const auto& e : table.Entries()) {
        // An empty keyword would be found at position 0 of every line, so it is passed over.
        if (e.keyword.empty() || line.find(e.keyword) == std::wstring_view::npos) continue;
        // The strict comparison keeps the earlier row when two matching keywords have the same
        // length.
        if (!best || e.keyword.size() > best->keyword.size()) best = &e;
    }
    if (!best) return false;
    // A full copy, so the caller's entry does not depend on the table, into which best points.
    out = *best;
    return true;
}
