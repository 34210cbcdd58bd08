#include "shell/app/RecordGrid.h"

#include "datastore/DataFileStore.h"

void WgsToRecordGrid(CGeodesy& geodesy, const CoordSysParams& cs, double latDeg, double lonDeg, double h,
                     double& north, double& east, double& up)
{
    geodesy.Wgs84ToLocalGrid(latDeg, lonDeg, h, north, east, up);
    const CGeodesy::VerticalBlock vertical = CGeodesy::VerticalOf(cs);
    if (vertical.used)
        up = CGeodesy::ApplyVerticalAdjust(vertical, north, east, up, 0);
    if (cs.UseNum) {
        north += cs.szdCorrectX;
        east += cs.szdCorrectY;
        up += cs.szdCorrectH;
    }
    if (cs.nNiheMode != 0)
        up -= geodesy.FitHeightAnomaly(north, east);
}

void ComputeRecordGrid(CDataFileStore& store, CGeodesy& geodesy, const CoordSysParams& cs)
{
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        CFeature* feature = store.GetFeature(i);
        if (!feature)
            continue;
        const double antenna = feature->attributes.antennaHeight;
        for (StoredVertex& epoch : feature->vertices) {
            double north = 0, east = 0, up = 0;
            WgsToRecordGrid(geodesy, cs, epoch.latitude, epoch.longitude, epoch.height, north, east, up);
            epoch.north = north;
            epoch.east = east;
            epoch.up = up - antenna;
        }
    }
}
