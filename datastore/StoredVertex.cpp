/*
 * Converts between whole solutions and compact vertices, and holds the process-wide table that
 * swaps status texts for numbers. The converting constructor sends the text through StatusTextId;
 * ToRecord and the status getters come back through StatusWideOfId. Both lookups try a per-thread
 * copy of their last answer before taking the table's lock. FillUtcFromGpsTime stands apart and
 * works out a vertex's UTC fields from its GPS week and seconds.
 */
#include "datastore/StoredVertex.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "receiver/GpsTime.h"

namespace {
// Status texts by number. A text is never taken back: a file holds a handful
// of distinct ones, and a number handed out stays good for the whole run.
struct StatusTable {
    // Guards both containers, which grow together: the text at index n of texts is the one ids
    // maps to n.
    std::mutex lock;
    std::deque<std::wstring> texts{std::wstring()};
    std::unordered_map<std::wstring, uint32_t> ids{{std::wstring(), 0}};
};

StatusTable& Table()
{
    static StatusTable table;
    return table;
}
}  // namespace

uint32_t StatusTextId(std::wstring_view text)
{
    // Vertex after vertex of a file carries the same text.
    thread_local std::wstring lastText;
    // The cache starts as the pair empty text and 0, which is a real table entry, so it needs no
    // "not set" state.
    thread_local uint32_t lastId = 0;
    if (text == lastText) return lastId;
    StatusTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    std::wstring key(text);
    // The next free number is the current count of texts. With only the empty text held, a first
    // "A" gets 1 and a first "B" gets 2; "A" again finds its entry, ignores the offered 3 and
    // yields 1.
    auto [it, added] = t.ids.try_emplace(key, static_cast<uint32_t>(t.texts.size()));
    if (added) t.texts.push_back(key);
    lastText = std::move(key);
    lastId = it->second;
    return lastId;
}

std::wstring StatusWideOfId(uint32_t id)
{
    thread_local uint32_t lastId = 0;
    thread_local std::wstring lastText;
    if (id == lastId) return lastText;
    StatusTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    // A number that was never handed out reads as the empty text and leaves the cache as it was.
    if (id >= t.texts.size()) return std::wstring();
    lastId = id;
    lastText = t.texts[id];
    return lastText;
}

StoredVertex::StoredVertex(const SolutionRecord& r)
{
    latitude = r.latitude;
    longitude = r.longitude;
    height = r.height;
    north = r.north;
    east = r.east;
    up = r.up;
    pdop = r.pdop;
    hdop = r.hdop;
    vdop = r.vdop;
    localSecond = r.localSecond;
    gpsSeconds = r.gpsSeconds;
    utcSecond = r.utcSecond;
    satsUsed = r.satsUsed;
    solutionType = r.solutionType;
    localYear = static_cast<int16_t>(r.localYear);
    localMonth = static_cast<int8_t>(r.localMonth);
    localDay = static_cast<int8_t>(r.localDay);
    localHour = static_cast<int8_t>(r.localHour);
    localMinute = static_cast<int8_t>(r.localMinute);
    gpsWeek = r.gpsWeek;
    diffAge = r.diffAge;
    wordE = r.wordE;
    residualSigma = r.residualSigma;
    statusId = StatusTextId(r.statusText.Wide());
    utcYear = static_cast<int16_t>(r.utcYear);
    utcMonth = static_cast<int8_t>(r.utcMonth);
    utcDay = static_cast<int8_t>(r.utcDay);
    utcHour = static_cast<int8_t>(r.utcHour);
    utcMinute = static_cast<int8_t>(r.utcMinute);
}

SolutionRecord StoredVertex::ToRecord() const
{
    // Fields a vertex does not keep stay at the record's defaults, so a solution does not survive
    // the round trip whole.
    SolutionRecord r;
    r.latitude = latitude;
    r.longitude = longitude;
    r.height = height;
    r.north = north;
    r.east = east;
    r.up = up;
    r.pdop = pdop;
    r.hdop = hdop;
    r.vdop = vdop;
    r.localSecond = localSecond;
    r.gpsSeconds = gpsSeconds;
    r.satsUsed = satsUsed;
    r.solutionType = solutionType;
    r.localYear = localYear;
    r.localMonth = localMonth;
    r.localDay = localDay;
    r.localHour = localHour;
    r.localMinute = localMinute;
    r.gpsWeek = gpsWeek;
    r.diffAge = diffAge;
    r.wordE = wordE;
    r.residualSigma = residualSigma;
    r.statusText = StatusWideOfId(statusId);
    r.utcYear = utcYear;
    r.utcMonth = utcMonth;
    r.utcDay = utcDay;
    r.utcHour = utcHour;
    r.utcMinute = utcMinute;
    r.utcSecond = utcSecond;
    return r;
}

StatusText StoredVertex::Status() const { return StatusText(StatusWideOfId(statusId)); }
std::wstring StoredVertex::StatusWide() const { return StatusWideOfId(statusId); }
void StoredVertex::SetStatus(std::wstring_view text) { statusId = StatusTextId(text); }

void FillUtcFromGpsTime(StoredVertex& v)
{
    UtcDateTime utc;
    // The conversion goes into a local first, so a refused time leaves the vertex's UTC fields as
    // they were.
    if (v.gpsWeek <= 0 || !GpsToUtc(static_cast<uint32_t>(v.gpsWeek), v.gpsSeconds, utc)) return;
    v.utcYear = static_cast<int16_t>(utc.year);
    v.utcMonth = static_cast<int8_t>(utc.month);
    v.utcDay = static_cast<int8_t>(utc.day);
    v.utcHour = static_cast<int8_t>(utc.hour);
    v.utcMinute = static_cast<int8_t>(utc.minute);
    v.utcSecond = utc.second;
}
