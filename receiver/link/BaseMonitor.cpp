/*
 * Keeps one reference position and compares each incoming one with it. CheckBase is where data
 * enters: it stores the first position, ignores a later one within the tolerance on all three
 * axes, and otherwise replaces the stored one, logs the step and may show a box. The new
 * coordinates are stored before PositionLines runs, since that method and the getters behind it
 * read x_, y_ and z_ and not the arguments.
 */
#include "receiver/link/BaseMonitor.h"

#include <cmath>

#include "geodesy/Geodesy.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "shell/helpers/DmsText.h"

namespace {
constexpr double kSameBase = 0.0001;  // metres
constexpr double kRadToDeg = 180.0 / M_PI;

}  // namespace

std::wstring CBaseMonitor::LogPath() { return ProgramFolder() + L"\\PelagorBase.txt"; }

bool CBaseMonitor::GetXYZ(double& x, double& y, double& z) const {
    if (!haveBase_) return false;
    x = x_;
    y = y_;
    z = z_;
    return true;
}

bool CBaseMonitor::GetBLH(double& latitude, double& longitude, double& height) const {
    if (!haveBase_) return false;
    CGeodesy wgs84;
    double b = 0, l = 0;
    wgs84.XyzToBlh(x_, y_, z_, b, l, height);
    latitude = b * kRadToDeg;
    longitude = l * kRadToDeg;
    return true;
}

// Latitude and longitude go to the grid step in degrees, as GetBLH returns them. True means only
// that a base is known: with no grid step set, the three results are 0 and the answer is still
// true.
bool CBaseMonitor::GetLocal(double& north, double& east, double& height) const {
    double lat, lon, h;
    if (!GetBLH(lat, lon, h)) return false;
    north = east = height = 0;
    if (localGrid_) localGrid_(lat, lon, h, north, east, height);
    return true;
}

bool CBaseMonitor::AppendLog(const std::wstring& text) const {
    return static_cast<bool>(AppendRecord(LogPath(), WideToMb(text)));
}

std::wstring CBaseMonitor::PositionLines() const {
    double lat = 0, lon = 0, h = 0, n = 0, e = 0, up = 0;
    GetBLH(lat, lon, h);
    GetLocal(n, e, up);
    return FormatW(L"XYZ:%.4fm,%.4fm,%.4fm\r\nBLH:%s,%s,%.4fm\r\nxyh:%.4fm,%.4fm,%.4fm\r\n\r\n", x_, y_, z_,
                   FormatDms(lat, 1, 4).c_str(), FormatDms(lon, 1, 4).c_str(), h, n, e, up);
}

void CBaseMonitor::CheckBase(double x, double y, double z, int year, int month, int day, int hour, int minute,
                             double second) {
    const std::wstring when = FormatW(L"%d-%02d-%02d %02d:%02d:%.2f", year, month, day, hour, minute, second);
    if (!haveBase_) {
        haveBase_ = true;
        x_ = x;
        y_ = y;
        z_ = z;
        AppendLog(when + L" Get Base Coordinate\r\n" + PositionLines());
        return;
    }
    const double dx = x - x_, dy = y - y_, dz = z - z_;
    // The limit holds per axis, against the stored base, which a skipped position does not
    // replace. Slow drift therefore adds up: two steps of 0.00006 m along x make 0.00012 m, and
    // the second is reported.
    if (std::fabs(dx) <= kSameBase && std::fabs(dy) <= kSameBase && std::fabs(dz) <= kSameBase) return;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The new position becomes the base, so "Distance to Last Base" means
    // what it says and a moved base is reported once, not on every message.
    x_ = x;
    y_ = y;
    z_ = z;
    AppendLog(when + FormatW(L" Base Coordinate Changed--Distance to Last Base:%.4fm\r\n", distance) + PositionLines());
    // The log record is already written here, so a move that comes while the box is open is still
    // recorded and becomes the base; it only opens no second box.
    if (vrs_ || warning_) return;
    warning_ = true;  // the box's own message loop may deliver more corrections
    MessageBoxW(0,
                FormatW(L"%s%.3fm,%s",
                        LoadStringOr(484, L"The Base Coordinate is Changed, the Distance to Last Base is ").c_str(), distance,
                        LoadStringOr(485, L"Please Check it!").c_str()),
                L"Warning", MB_OK | MB_ICONEXCLAMATION);
    warning_ = false;
}
