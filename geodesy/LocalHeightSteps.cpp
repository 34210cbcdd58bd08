/*
 * Takes a grid point to its local height in place, evaluating the height fit at the corrected
 * north and east, so the steps cannot be reordered.
 */
#include "geodesy/LocalHeightSteps.h"

void ApplyLocalHeightSteps(const CGeodesy& engine, const CoordSysParams& cs, double& north, double& east, double& h)
{
    const CGeodesy::VerticalBlock vertical = CGeodesy::VerticalOf(cs);
    if (vertical.used)
        h = CGeodesy::ApplyVerticalAdjust(vertical, north, east, h, 0);
    if (cs.UseNum) {
        north += cs.szdCorrectX;
        east += cs.szdCorrectY;
        h += cs.szdCorrectH;
    }
    if (cs.nNiheMode != 0)
        h -= engine.FitHeightAnomaly(north, east);
}
