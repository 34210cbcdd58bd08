// The range of every kind of number the program takes, typed into a dialog or
// read from a file. Each kind keeps the values a real survey uses and refuses
// what no real coordinate system, antenna, mask or tolerance can have (a seven-
// parameter shift of 1e308 m, a height of 1e20 m). The warning names the kind
// and says its range in the program's language.
//
//     if (!InRange(Quantity::kGridCoordinate, north)) { ... RangeWarning(Quantity::kGridCoordinate) ... }
//     const RangeCheck c = CheckTypedNumber(Quantity::kAntennaHeight, text);   // a dialog's text
//
// Numbers are in the units the program shows and stores them in; angles typed as
// degrees.minutesseconds are checked as typed (ddd.mmss lies within the same bounds
// as the degrees it stands for).
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

enum class Quantity {
    kGridCoordinate,        // a northing or easting, m (zone-prefixed eastings included)
    kHeight,                // a height or elevation, m
    kLatitude,              // degrees (or ddd.mmss)
    kLongitude,             // degrees (or ddd.mmss), west negative or east 0 to 360
    kDatumShift,            // seven-parameter translation, m
    kDatumRotation,         // seven-parameter rotation, arc seconds
    kDatumScale,            // seven-parameter scale, ppm
    kPlaneShift,            // four-parameter translation, m
    kPlaneRotation,         // four-parameter rotation, ddd.mmss
    kPlaneScale,            // four-parameter scale factor
    kHeightSlope,           // vertical-adjustment slope, m per m
    kFittingCoefficient,    // height-fitting polynomial coefficient
    kCorrection,            // a correction added to north, east or height, m
    kCentralMeridian,       // ddd.mmss
    kFalseOffset,           // false northing or easting, m
    kProjectionScale,       // scale factor of a projection
    kProjectionHeight,      // height of the projection surface, m
    kSemiMajorAxis,         // m
    kInverseFlattening,
    kAntennaHeight,         // m
    kElevationMask,         // whole degrees
    kMaxPdop,
    kMaxStd,                // m
    kTimeInterval,          // s
    kDistanceInterval,      // m
    kSmoothingCount,        // epochs
    kDistance,              // a distance, tolerance or radius, m
    kAngle,                 // an azimuth or angle, degrees (or ddd.mmss)
    kStandardDeviation,     // m
    kTcpPort,
    kRecordCount,           // a number of records or epochs (0: no limit)
    kRecentCount,           // the display filter's count of recent records (0 or below: no limit)
    kCount
};

struct ValueRange {
    double low = 0;
    double high = 0;
    unsigned nameId = 0;   // the string that names the kind in the warning
    bool whole = false;    // only whole numbers
    // A finite number within the bounds (and whole where it must be).
    bool Holds(double value) const
    {
        return std::isfinite(value) && value >= low && value <= high && (!whole || value == std::trunc(value));
    }
};

const ValueRange& RangeOf(Quantity q);

// The value is a finite number within the kind's range (and whole where it must be).
bool InRange(Quantity q, double value);

// "<kind> must be from <low> to <high>, Please Input Again!" in the program's language.
std::wstring RangeWarning(Quantity q);

// The same warning for one field, named as its page labels it ("Start 1 N").
std::wstring RangeWarning(Quantity q, const std::wstring& name);

// "<name> is too big: it must be from <low> to <high>, ..." for a number no
// double holds ("1e999"); without a name, the kind's.
std::wstring TooBigWarning(Quantity q);
std::wstring TooBigWarning(Quantity q, const std::wstring& name);

// What a dialog makes of a typed text: a number in range, or why not.
struct RangeCheck {
    enum Result { kInRange, kNotNumber, kNotFinite, kOutOfRange };
    Result result = kNotNumber;
    double value = 0;
    bool ok() const { return result == kInRange; }
};

// The whole text (blanks aside) must be one number; "1e999", "inf" and "nan" are not finite.
RangeCheck CheckTypedNumber(Quantity q, std::wstring_view text);

// For the entries that read a text by its leading number ("1.5m", or a word for
// "no limit"): false when the text begins with a number outside the range.
bool LeadingNumberInRange(Quantity q, std::wstring_view text);

// The message for a refused text: the range warning, or the not-a-number one.
std::wstring RangeCheckMessage(Quantity q, const RangeCheck& check);

// The string ids: the warning's pattern and the names of the kinds.
inline constexpr unsigned IDS_RANGE_WARNING = 8260;
inline constexpr unsigned IDS_RANGE_NAME_FIRST = 8261;
inline constexpr unsigned IDS_NUMBER_TOO_BIG = 8251;
