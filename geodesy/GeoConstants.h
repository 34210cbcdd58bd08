#pragma once

// The engine's fixed constants. π is deliberately the truncated value the
// stored coordinate systems and dd.mmss conversions were made with.
namespace geo {

inline constexpr double kPi = 3.1415926535897;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;
inline constexpr double kRadToDegDms = 57.295779513084;   // degrees per radian for dd.mmss values
inline constexpr double kArcSecPerRad = 206264.8062471025;

inline constexpr double kWgs84A = 6378137.0;
inline constexpr double kWgs84InvF = 298.257223563;

// What the engine takes as a place. Anything beyond is answered with NaN,
// never with a number: no receiver, file or typed value means such a point.
inline constexpr double kMaxLatitudeDeg = 90;
// The pole in the engine's degrees: the true pi / 2 of an arctangent is
// 90.0000000000027 of them, the engine's pi being truncated.
inline constexpr double kPoleSlackDeg = 3e-12;
inline constexpr double kMaxLongitudeDeg = 360;  // a turn either way
inline constexpr double kMinHeight = -6.0e6;     // m; deeper lies past the centre
inline constexpr double kMaxHeight = 1.0e8;      // m; past every satellite's orbit
// A geocentric coordinate of any point up to kMaxHeight, with room for a datum shift.
inline constexpr double kMaxGeocentric = 1.2e8;
// A scale factor, of a projection or of the plane block: no grid is ten times
// larger or smaller than the ground.
inline constexpr double kMinScale = 0.1, kMaxScale = 10;
// A seven-parameter block: shifts within 1,000 km, rotations within 0.02 rad
// (some 70 minutes of arc), a scale difference within 2 % (ten times what a
// dialog or a file takes for each).
inline constexpr double kMaxDatumShift = 1.0e6, kMaxDatumRotation = 0.02, kMaxScaleDifference = 0.02;
inline constexpr double kMinSemiMajorAxis = 6.0e6, kMaxSemiMajorAxis = 7.0e6;  // m
// No flatter than the ellipsoids the screens and files take (1/150, twice the
// earth's): what the projections are held to (README).
inline constexpr double kMinInverseFlattening = 150;
// A grid coordinate, a grid shift or a fitting origin: ten times the largest
// grid coordinate a file or a dialog takes.
inline constexpr double kMaxGrid = 1.0e9;

}  // namespace geo
