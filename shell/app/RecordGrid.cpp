/*
 * Turns the stored WGS-84 positions into local grid coordinates and writes them into the same
 * vertices.
 */
#include "shell/app/RecordGrid.h"

#include "datastore/DataFileStore.h"
#include "geodesy/LocalHeightSteps.h"

void WgsToRecordGrid(CGeodesy& geodesy, const CoordSysParams& cs, double latDeg, double lonDeg, double h,
                     double& north, double& east, double& up)
{
    // The height steps work on the grid values of the projection, so it must run first.
    geodesy.Wgs84ToLocalGrid(latDeg, lonDeg, h, north, east, up);
    ApplyLocalHeightSteps(geodesy, cs, north, east, up);
}

void ComputeRecordGrid(CDataFileStore& store, CGeodesy& geodesy, const CoordSysParams& cs)
{
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        // A read being dropped (the program leaving) readies nothing more.
        if (store.StopRequested())
            return;
        CFeature* feature = store.GetFeature(i);
        if (!feature)
            continue;
        const double antenna = feature->attributes.antennaHeight;
        for (StoredVertex& epoch : feature->vertices) {
            double north = 0, east = 0, up = 0;
            WgsToRecordGrid(geodesy, cs, epoch.latitude, epoch.longitude, epoch.height, north, east, up);
            epoch.north = north;
            epoch.east = east;
            // An up of 52.5 with an antenna height of 2 is stored as 50.5. The result is computed
            // from the untouched geographic height, so a repeated pass does not subtract the
            // antenna twice.
            epoch.up = up - antenna;
        }
    }
}
