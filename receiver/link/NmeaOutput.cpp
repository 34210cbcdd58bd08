/*
 * Formats the latest solution as NMEA sentences on request. SetSolution stores a copy of the
 * record, and each Build method reads that copy without changing it, so sentences built between
 * two calls of SetSolution describe the same solution. Until there is a usable solution, the
 * methods return fixed placeholder sentences. AppendNmeaChecksum finishes the sentences that are
 * formatted from the record.
 */
#include "receiver/link/NmeaOutput.h"

#include <cmath>

#include "platform/base/Format.h"
#include "receiver/NmeaFields.h"

namespace {
// The placeholders already hold their checksum and line end and bypass AppendNmeaChecksum, so a
// change to their text needs a new checksum by hand.
constexpr const wchar_t* kEmptyGGA = L"$GPGGA,,,,,,,,,,,,,,*56\r\n";
constexpr const wchar_t* kEmptyZDA = L"$GPZDA,,,,,,*48\r\n";
constexpr const wchar_t* kEmptyGLL = L"$GPGLL,,,,,,*50\r\n";
constexpr const wchar_t* kEmptyRMC = L"$GPRMC,,,,,,,,,,,*67\r\n";
constexpr const wchar_t* kEmptyGSA = L"$GPGSA,M,3,,,,,,,,,,,,,9999.0,9999.0,0.0*3E\r\n";
constexpr const wchar_t* kEmptyGSV = L"$GPGSV,1,1,00,,,,*79\r\n";

// UTC time of the record rounded to the 0.01 s that is printed; a rounded
// 60.00 s carries into the minute, hour and date, so no field reads 60.
struct UtcStamp {
    int year, month, day, hour, minute;
    double second;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 must not index the array.
    if (m < 1 || m > 12) return 31;
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Works in whole hundredths of a second since midnight. For 31 December 2024, 23:59:59.996, the
// sum rounds to 8640000, a full day; the remainder is 0 and the date moves on to 1 January 2025,
// 00:00:00.00.
UtcStamp Stamp(const SolutionRecord& r) {
    UtcStamp s{r.utcYear, r.utcMonth, r.utcDay, 0, 0, 0.0};
    long long cs = std::llround((r.utcHour * 3600.0 + r.utcMinute * 60.0 + r.utcSecond) * 100.0);
    if (cs < 0) cs = 0;
    if (cs >= 24LL * 360000) {
        cs -= 24LL * 360000;
        if (++s.day > DaysIn(s.year, s.month)) {
            s.day = 1;
            if (++s.month > 12) {
                s.month = 1;
                ++s.year;
            }
        }
    }
    s.hour = static_cast<int>(cs / 360000);
    s.minute = static_cast<int>(cs / 6000 % 60);
    // At most 59.99, since the remainder is at most 5999.
    s.second = static_cast<double>(cs % 6000) / 100.0;
    return s;
}

std::wstring LatLon(const SolutionRecord& r) {
    int latDeg, lonDeg;
    double latMin, lonMin;
    NmeaDegreesMinutes(r.latitude, 6, latDeg, latMin);
    NmeaDegreesMinutes(r.longitude, 6, lonDeg, lonMin);
    // The width of 9 pads the minutes to two whole digits: 5.25 prints as 05.250000. Longitude
    // takes three degree digits, latitude two.
    return FormatW(L"%02d%09.6f,%s,%03d%09.6f,%s", latDeg, latMin, r.latitude < 0.000001 ? L"S" : L"N", lonDeg, lonMin,
                   r.longitude < 0.000001 ? L"W" : L"E");
}

std::wstring Time(const UtcStamp& s) { return FormatW(L"%02d%02d%05.2f", s.hour, s.minute, s.second); }

// The validity letter in GLL and RMC: A for solution types 1 to 6, V for the rest.
const wchar_t* Status(const SolutionRecord& r) { return r.solutionType >= 1 && r.solutionType <= 6 ? L"A" : L"V"; }
}  // namespace

std::wstring AppendNmeaChecksum(const std::wstring& sentence) {
    unsigned sum = 0;
    // The checksum is the XOR of the characters between '$' and '*', both excluded. In
    // "$GPGLL,,,,,,*" the six commas, the two Ls and the two Gs cancel, which leaves 'P', hex 50.
    for (size_t i = 1; i < sentence.size() && sentence[i] != L'*'; ++i) sum ^= static_cast<unsigned>(sentence[i]) & 0xFF;
    return FormatW(L"%s%02X\r\n", sentence.c_str(), sum);
}

void CNmeaOutput::SetSolution(const SolutionRecord& record) {
    record_ = record;
    // Set for a record of any solution type, even 0, and not cleared again here; the builders that
    // care check the type themselves.
    hasFix_ = true;
}

std::wstring CNmeaOutput::BuildGGA() const {
    // GGA also falls back to the placeholder below four used satellites, a condition the other
    // sentences do not have.
    if (!hasFix_ || record_.satsUsed < 4) return kEmptyGGA;
    const SolutionRecord& r = record_;
    return AppendNmeaChecksum(FormatW(L"$GPGGA,%s,%s,%d,%02d,%.1f,%.2f,M,0.00,M,%d,*", Time(Stamp(r)).c_str(),
                                      LatLon(r).c_str(), NmeaGgaQuality(r.solutionType), r.satsUsed, r.hdop, r.height,
                                      r.diffAge));
}

std::wstring CNmeaOutput::BuildZDA() const {
    if (!hasFix_) return kEmptyZDA;
    UtcStamp s = Stamp(record_);
    return AppendNmeaChecksum(FormatW(L"$GPZDA,%s,%02d,%02d,%02d,,*", Time(s).c_str(), s.day, s.month, s.year));
}

std::wstring CNmeaOutput::BuildGLL() const {
    if (!hasFix_) return kEmptyGLL;
    return AppendNmeaChecksum(
        FormatW(L"$GPGLL,%s,%s,%s*", LatLon(record_).c_str(), Time(Stamp(record_)).c_str(), Status(record_)));
}

std::wstring CNmeaOutput::BuildRMC() const {
    if (!hasFix_) return kEmptyRMC;
    UtcStamp s = Stamp(record_);
    // RMC carries a two-digit year: 2025 gives 25, and years up to 2000 give 00.
    int yy = s.year - 2000;
    if (yy < 1) yy = 0;
    return AppendNmeaChecksum(FormatW(L"$GPRMC,%s,%s,%s,0.000,0.0,%02d%02d%02d,0.0,E*", Time(s).c_str(), Status(record_),
                                      LatLon(record_).c_str(), s.day, s.month, yy));
}

std::wstring CNmeaOutput::BuildGSA() const {
    if (!hasFix_ || record_.solutionType == 0) return kEmptyGSA;
    const SolutionRecord& r = record_;
    std::wstring sats;
    for (int i = 0; i < 12; ++i) {
        const int prn = r.satellites[static_cast<size_t>(i)].prn;
        // An unused slot still contributes its comma, so there are twelve fields and the DOP
        // values keep their position. Each slot brings its own comma, which is why the format
        // below has none after %s.
        sats += (i < r.satsUsed && prn > 0) ? FormatW(L"%02d,", prn) : std::wstring(L",");
    }
    // The GSA fix mode: 2 means 2D, 3 means 3D.
    const int mode = (r.solutionType == 1 || r.solutionType == 3) ? 2 : 3;
    return AppendNmeaChecksum(FormatW(L"$GPGSA,M,%d,%s%.1f,%.1f,%.1f*", mode, sats.c_str(), r.pdop, r.hdop, r.vdop));
}

std::wstring CNmeaOutput::BuildGSV() const {
    if (!hasFix_ || record_.solutionType == 0) return kEmptyGSV;
    // Only channels that hold a satellite; the receiver fills twelve.
    std::vector<const SatInfoRecord*> sats;
    for (size_t i = 0; i < 12; ++i)
        if (record_.satellites[i].prn > 0) sats.push_back(&record_.satellites[i]);
    const int n = static_cast<int>(sats.size());
    // Without this the loop would run zero times and return an empty string instead of a sentence.
    if (n == 0) return kEmptyGSV;
    // Division rounded up: 9 satellites give 2 + 1 = 3 sentences, holding 4, 4 and 1.
    const int sentences = n / 4 + (n % 4 ? 1 : 0);
    std::wstring out;
    for (int s = 0; s < sentences; ++s) {
        std::wstring entries;
        for (int k = s * 4; k < n && k < s * 4 + 4; ++k) {
            const SatInfoRecord& sat = *sats[static_cast<size_t>(k)];
            // Rounds the signal strength to the nearest whole number, 41.5 to 42.
            entries += FormatW(L",%02d,%02d,%03d,%02d", sat.prn, sat.elevation, sat.azimuth,
                               static_cast<int>(std::trunc(sat.snr + 0.5)));
        }
        out += AppendNmeaChecksum(FormatW(L"$GPGSV,%d,%d,%02d%s*", sentences, s + 1, n, entries.c_str()));
    }
    return out;
}
