// Fuzz target for the coordinate-system file reader, the control-point
// library reader (".cot" and text import) and the engine fed with what they
// read: no crash, hang or huge allocation whatever the bytes. A coordinate
// system the reader takes is written back over its file: the save reads back
// as the same system and keeps every row the reader did not take.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "geodesy/ControlLib.h"
#include "geodesy/ControlLibText.h"
#include "geodesy/CoordSysFile.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/Geodesy.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzDevice.h"
#include "tests/RoundTripCheck.h"

namespace {
// The system as a fresh file holds it.
std::string Written(const CoordSysParams& params, const wchar_t* path) {
    DeleteFileW(path);
    CCoordSysFile file;
    file.Params() = params;
    std::string bytes;
    if (!file.Write(path, 1) || !ReadWholeFile(path, bytes)) std::abort();
    return bytes;
}

// The writer's keys, each with the kind the reader takes it as.
std::vector<roundtrip::Key> Keys(const std::string& fresh) {
    static const std::wstring ints[] = {L"nTouYin", L"nSevenPar", L"nDifang", L"VerParUsed", L"VerParVerMode",
                                        L"nNiheMode", L"UseNum"};
    std::vector<roundtrip::Key> keys;
    for (std::string_view row : roundtrip::SettingRows(fresh)) {
        const std::wstring text = MbToWide(row);
        const std::wstring key = text.substr(1, text.find(L']') - 1), value = text.substr(key.size() + 2);
        if (value.empty() && key != L"szVersion" && key != L"CorSysName" && key != L"szDatum")
            continue;  // a group header, which no reader takes
        roundtrip::Kind kind = roundtrip::Kind::Double;
        if (std::find(std::begin(ints), std::end(ints), key) != std::end(ints)) kind = roundtrip::Kind::Int;
        else if (key == L"szVersion" || key == L"CorSysName" || key == L"szDatum") kind = roundtrip::Kind::Text;
        keys.push_back({key, kind});
    }
    return keys;
}

void CheckRoundTrip(const uint8_t* data, size_t size, const CCoordSysFile& read) {
    WriteFuzzInput(L"\\c.par", data, size);
    CCoordSysFile save;
    save.Params() = read.Params();
    if (!save.Write(L"\\c.par", 1)) std::abort();
    std::string saved;
    if (!ReadWholeFile(L"\\c.par", saved)) std::abort();
    const std::string fresh = Written(read.Params(), L"\\fresh.par");
    static const std::vector<roundtrip::Key> keys = Keys(fresh);
    std::string why;
    if (!roundtrip::SettingsKept(std::string_view(reinterpret_cast<const char*>(data), size), saved, keys, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    CCoordSysFile again;
    if (!again.Read(L"\\c.par") || Written(again.Params(), L"\\fresh.par") != fresh) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CCoordSysFile file;
    if (file.ReadBytes(bytes)) CheckRoundTrip(data, size, file);
    CControlLib lib;
    lib.LoadBytes(bytes);
    // The same file imported into what it loaded adds nothing: every pair it holds is held.
    WriteFuzzInput(L"\\l.cot", data, size);
    const size_t loaded = lib.m_pairs.size();
    if (!lib.Import(L"\\l.cot") || lib.m_pairs.size() != loaded) std::abort();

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
