/*
 * Parses typed scale and ellipsoid values and hands them back only when usable; a refusal shows a
 * warning and returns false with the outputs untouched.
 */
#include "geodesy/EntryCheck.h"

#include <cmath>

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"

namespace {

bool Refuse(const wchar_t* text) {
    MessageBoxW(0, text, L"Warning", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

}  // namespace

bool AcceptScaleEntry(const std::wstring& text, double& scale) {
    const std::optional<double> v = ParseDouble(text);
    // Written as !(v > 0) so that a NaN is refused too.
    if (!v || !std::isfinite(*v) || !(*v > 0)) return Refuse(L"The scale must be a number greater than 0.");
    scale = *v;
    return true;
}

bool AcceptEllipsoidEntry(const std::wstring& semiMajorText, const std::wstring& inverseFlatteningText,
                          double& semiMajor, double& inverseFlattening) {
    const std::optional<double> a = ParseDouble(semiMajorText);
    if (!a || !std::isfinite(*a) || !(*a > 0))
        return Refuse(L"The semi-major axis must be a number greater than 0.");
    const std::optional<double> f = ParseDouble(inverseFlatteningText);
    // An inverse flattening of 1 would make the squared eccentricity 1 and the minor axis 0.
    if (!f || !std::isfinite(*f) || !(*f > 1))
        return Refuse(L"The inverse flattening must be a number greater than 1.");
    // Stored only after both texts pass, so the pair never changes by half.
    semiMajor = *a;
    inverseFlattening = *f;
    return true;
}
