// Fuzz target for the coordinate-system file reader, the control-point
// library reader (".cot" and text import) and the engine fed with what they
// read: no crash, hang or huge allocation whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "geodesy/ControlLib.h"
#include "geodesy/ControlLibText.h"
#include "geodesy/CoordSysFile.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/Geodesy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CCoordSysFile file;
    file.ReadBytes(bytes);
    CControlLib lib;
    lib.LoadBytes(bytes);

    CGeodesy g;
    g.Load(file.Params());
    size_t used = 0;
    for (const ControlPointPair& p : lib.m_pairs) {
        if (++used > 64) break;
        double n, e, h, b, l, hb;
        g.Wgs84ToLocalGrid(DmsTextToDegrees(p.MeasuredLatitude), DmsTextToDegrees(p.MeasuredLongitude),
                           NumberOf(p.MeasuredHeight), n, e, h);
        g.LocalGridToWgs84(NumberOf(p.KnownNorth), NumberOf(p.KnownEast), NumberOf(p.KnownHeight), b, l, hb);
        double x, y, z;
        g.BlhToXyz(NumberOf(p.KnownNorth), NumberOf(p.KnownEast), NumberOf(p.KnownHeight), x, y, z);
        g.XyzToBlh(x, y, z, b, l, hb);
        ConvertDmsAngle(NumberOf(p.MeasuredLatitude), 0);
    }
    (void)lib.FileBytes();
    return 0;
}
