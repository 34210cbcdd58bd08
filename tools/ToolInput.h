// Reading typed coordinates and angles: a text is taken only when all of it
// is one finite number (blanks around it aside), so "12a" or "1e999" never
// become a coordinate.
#pragma once

#include <string>

bool ReadNumberText(const std::wstring& text, double& value);
// A dd.mmss angle (degrees, two digits of minutes, then seconds): minutes and
// seconds must stay below 60; |degrees| <= limit. Result in decimal degrees.
bool ReadDmsText(const std::wstring& text, double limit, double& degrees);
