#pragma once

#include <string>

// Checks of typed values that would make every conversion meaningless: a
// scale or ellipsoid that is not a positive number is refused with a
// "Warning" message instead of becoming 0. Each returns true and the value
// when the text is acceptable.
bool AcceptScaleEntry(const std::wstring& text, double& scale);
bool AcceptEllipsoidEntry(const std::wstring& semiMajorText, const std::wstring& inverseFlatteningText,
                          double& semiMajor, double& inverseFlattening);
