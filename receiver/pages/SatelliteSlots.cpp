/*
 * Reduces a solution's satellite entries to what the pages show: a change test that lets them skip
 * needless redraws, and formatted rows for the table. Both keep only the low eight status bits, so
 * a difference higher up is no change.
 */
#include "receiver/pages/SatelliteSlots.h"

#include "platform/base/Format.h"
#include "shell/helpers/LiveText.h"

#include <algorithm>

bool CSatelliteCache::Update(const SolutionRecord& r)
{
    const size_t count = static_cast<size_t>(std::clamp(r.satsTracked, 0, kShownSatelliteSlots));
    std::vector<Entry> now;
    now.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const SatInfoRecord& s = r.satellites[i];
        now.push_back({s.prn, s.status & 0xFF, s.elevation, s.azimuth});
    }
    // An empty first solution equals the empty cache, so primed_ makes the first call report a
    // change even with no satellites.
    if (primed_ && now == cached_)
        return false;
    primed_ = true;
    cached_ = std::move(now);
    return true;
}

std::wstring ChannelStatusText(int status)
{
    // The index is the bit number: status 0x05 has bits 0 and 2 set and gives the code lock and
    // bit lock texts.
    static const struct {
        uint32_t id;
        const wchar_t* english;
    } kBits[] = {
        {333, L"Code lock. "}, {334, L"Carrier lock. "}, {335, L"Bit lock. "}, {336, L"Frame sync. "},
        {337, L"Frame sync and new epoch. "}, {338, L"Channel reset. "}, {339, L"Phase lock. "},
    };
    std::wstring text;
    for (int bit = 0; bit < 7; ++bit)
        if (status & (1 << bit))
            text += LiveString(kBits[bit].id, kBits[bit].english);
    if (status & 0x80)
        text += L" ";
    return text;
}

std::vector<SatelliteRow> SatelliteTableRows(const SolutionRecord& r)
{
    std::vector<SatelliteRow> rows;
    for (int slot = 0; slot < kShownSatelliteSlots; ++slot) {
        const SatInfoRecord& s = r.satellites[static_cast<size_t>(slot)];
        // Skipped slots give no row, but the rows after them keep their own slot number.
        if (s.prn == 0 || s.snr < 0.1)
            continue;
        SatelliteRow row;
        row.slot = slot;
        row.image = HasCodeLock(s) ? 1 : 0;
        row.prn = FormatW(L"%02d", s.prn);
        row.snr = FormatW(L"%.1f", s.snr);
        row.elevation = FormatW(L"%02d", s.elevation);
        row.azimuth = FormatW(L"%03d", s.azimuth);
        row.status = ChannelStatusText(s.status & 0xFF);
        rows.push_back(std::move(row));
    }
    return rows;
}
