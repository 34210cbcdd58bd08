/*
 * Holds the permitted range of each kind of quantity and checks typed numbers against it. The
 * checks and warnings reach the table through RangeOf, so a limit changed in its row applies to
 * both the test and the message shown. CheckTypedNumber sorts a text into one of four results, and
 * RangeCheckMessage turns a refused result into words. The table is constant, so no call depends
 * on an earlier one.
 */
#include "shell/helpers/ValueRange.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "shell/helpers/NumberEntry.h"

#include <array>
#include <cmath>

namespace {

constexpr size_t kKinds = static_cast<size_t>(Quantity::kCount);

// One row per kind, in the order of the enumeration; the names follow IDS_RANGE_NAME_FIRST.
constexpr ValueRange Row(double low, double high, Quantity q, bool whole = false)
{
    return {low, high, IDS_RANGE_NAME_FIRST + static_cast<unsigned>(q), whole};
}

// RangeOf finds a row by position alone, so a new kind needs its row at the matching place. A
// misplaced row would give other kinds the wrong limits, and a missing one would still compile,
// leaving a zeroed row at the end.
constexpr std::array<ValueRange, kKinds> kTable{{
    Row(-1e8, 1e8, Quantity::kGridCoordinate),
    Row(-100000, 100000, Quantity::kHeight),
    Row(-90, 90, Quantity::kLatitude),
    Row(-180, 360, Quantity::kLongitude),
    Row(-100000, 100000, Quantity::kDatumShift),
    Row(-3600, 3600, Quantity::kDatumRotation),
    Row(-10000, 10000, Quantity::kDatumScale),
    Row(-1e8, 1e8, Quantity::kPlaneShift),
    Row(-360, 360, Quantity::kPlaneRotation),
    Row(0, 10, Quantity::kPlaneScale),
    Row(-1, 1, Quantity::kHeightSlope),
    Row(-100000, 100000, Quantity::kFittingCoefficient),
    Row(-100000, 100000, Quantity::kCorrection),
    Row(-180, 180, Quantity::kCentralMeridian),
    Row(-1e8, 1e8, Quantity::kFalseOffset),
    Row(0.5, 1.5, Quantity::kProjectionScale),
    Row(-1000, 10000, Quantity::kProjectionHeight),
    Row(6000000, 7000000, Quantity::kSemiMajorAxis),
    Row(150, 400, Quantity::kInverseFlattening),
    // Negative heights may be deliberate (an antenna below its mark); only what
    // no antenna can be is refused.
    Row(-1000, 1000, Quantity::kAntennaHeight),
    Row(0, 59, Quantity::kElevationMask, true),
    Row(1, 100, Quantity::kMaxPdop),
    Row(0.05, 1000, Quantity::kMaxStd),
    Row(1, 86400, Quantity::kTimeInterval),
    Row(1, 100000, Quantity::kDistanceInterval),
    Row(1, 3600, Quantity::kSmoothingCount, true),
    Row(0, 1000000, Quantity::kDistance),
    Row(-360, 360, Quantity::kAngle),
    Row(0, 1000, Quantity::kStandardDeviation),
    Row(1, 65535, Quantity::kTcpPort, true),
    Row(0, 100000000, Quantity::kRecordCount, true),
    // A count of zero or below means no limit.
    Row(-100000000, 100000000, Quantity::kRecentCount, true),
}};

// Ten significant digits keep the largest limits in plain notation: 1e8 prints as 100000000, where
// the default six would print 1e+08.
std::wstring Bound(double v) { return FormatW(L"%.10g", v); }

}  // namespace

const ValueRange& RangeOf(Quantity q)
{
    const size_t i = static_cast<size_t>(q);
    // A value outside the enumeration, kCount included, falls back to the first row instead of
    // reading past the table.
    return kTable[i < kKinds ? i : 0];
}

bool InRange(Quantity q, double value) { return RangeOf(q).Holds(value); }

std::wstring RangeWarning(Quantity q) { return RangeWarning(q, LoadStringW(RangeOf(q).nameId)); }

std::wstring RangeWarning(Quantity q, const std::wstring& name)
{
    const ValueRange& r = RangeOf(q);
    // The loaded text is the format itself, so each translation has to take three strings in this
    // order: name, low, high.
    return FormatW(LoadStringW(IDS_RANGE_WARNING).c_str(), name.c_str(), Bound(r.low).c_str(), Bound(r.high).c_str());
}

std::wstring TooBigWarning(Quantity q) { return TooBigWarning(q, LoadStringW(RangeOf(q).nameId)); }

std::wstring TooBigWarning(Quantity q, const std::wstring& name)
{
    const ValueRange& r = RangeOf(q);
    return FormatW(LoadStringW(IDS_NUMBER_TOO_BIG).c_str(), name.c_str(), Bound(r.low).c_str(), Bound(r.high).c_str());
}

RangeCheck CheckTypedNumber(Quantity q, std::wstring_view text)
{
    RangeCheck c;
    const TypedNumber typed = ReadTypedNumber(text);
    // Tested before parsing, so an entry like "1e999" is reported as not finite and not as text
    // without a number.
    if (typed.kind == TypedNumber::kNotFinite) {
        c.result = RangeCheck::kNotFinite;
        return c;
    }
    const std::optional<double> v = ParseDouble(text);
    if (!v) {
        c.result = RangeCheck::kNotNumber;
        return c;
    }
    // Also set when the number is out of range, so the caller can still see what was typed; the
    // two refusals above leave it untouched.
    c.value = *v;
    c.result = InRange(q, *v) ? RangeCheck::kInRange : RangeCheck::kOutOfRange;
    return c;
}

std::wstring RangeCheckMessage(Quantity q, const RangeCheck& check)
{
    if (check.result == RangeCheck::kNotFinite)
        return LoadStringW(IDS_NUMBER_NOT_FINITE);
    // Text that is no number gets the range message as well, which tells the user what would be
    // accepted.
    return RangeWarning(q);
}

// Refuses only a finite number outside the range. Text without a number, or with one that is not
// finite, passes, so a caller that must reject those has to check for them separately.
bool LeadingNumberInRange(Quantity q, std::wstring_view text)
{
    const TypedNumber typed = ReadTypedNumber(text);
    return typed.kind != TypedNumber::kNumber || InRange(q, typed.value);
}
