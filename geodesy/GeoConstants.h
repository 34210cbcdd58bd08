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

}  // namespace geo
