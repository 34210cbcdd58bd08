#pragma once

#include <string>

// String-table ids the control-point library shows.
inline constexpr unsigned kIdsClearAllConvertPar = 427;   // "This Operation will Clear All Convert Par,Make Sure Using this?"
inline constexpr unsigned kIdsHResidual = 430;            // "H Residual"
inline constexpr unsigned kIdsVResidual = 431;            // "V Residual"
inline constexpr unsigned kIdsSevenParInUse = 460;        // "The Seven Parameter is Used, Reserve this Parameter?"
inline constexpr unsigned kIdsFourParScaleIs = 461;       // "The Four Par Scale  is:"
inline constexpr unsigned kIdsPleaseCheckIt = 462;        // ",Please Check it!"
inline constexpr unsigned kIdsSevenParTooBig = 476;       // "The Seven Parameter is Too Big, Please Check it!"
inline constexpr unsigned kIdsChangesKeptBeside = 6855;   // "The changes could not be written:\r\n%s\r\nThey are kept in\r\n%s..."
inline constexpr unsigned kIdsChangesHeld = 1921;         // "The changes could not be written:\r\n%s\r\nThey are held on this page only, ..."
inline constexpr unsigned kIdsPointOutsideSystem = 1920;  // "Point %s lies outside the coordinate system and cannot be calculated!"

// Coordinates typed or imported as text; text that is no number counts as 0.
double NumberOf(const std::wstring& text);
// A dd.mmss text to decimal degrees.
double DmsTextToDegrees(const std::wstring& text);
