/*
 * Stores a coordinate system as rows of keys and values and reads it back, with kEntries steering
 * both directions. Reading is all or nothing: the rows go into a copy of the present parameters,
 * every key must be there with a whole value, the numbers must lie in range, and only then does
 * the copy replace m_params. Write and Read leave a message in m_lastError where they have one,
 * while ReadBytes reports failure by its result alone.
 */
#include "geodesy/CoordSysFile.h"

#include <cmath>
#include <optional>

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParamFile.h"

namespace {

// One table drives both directions, so the reader can never miss a key the
// writer emits. Order is the file's line order.
enum class Kind { Header, Text, Int, Double };
// The kind decides which member pointer is followed, so exactly that one must be set; a header has
// none. Following a null member pointer is undefined behaviour.
struct Entry {
    const wchar_t* key;
    Kind kind;
    std::wstring CoordSysParams::*text = nullptr;
    int32_t CoordSysParams::*integer = nullptr;
    double CoordSysParams::*number = nullptr;
};

// These builders keep kind and pointer matched; table rows should be made through them.
constexpr Entry H(const wchar_t* k) { return {k, Kind::Header}; }
constexpr Entry T(const wchar_t* k, std::wstring CoordSysParams::*m) { return {k, Kind::Text, m}; }
constexpr Entry I(const wchar_t* k, int32_t CoordSysParams::*m) { return {k, Kind::Int, nullptr, m}; }
constexpr Entry D(const wchar_t* k, double CoordSysParams::*m) { return {k, Kind::Double, nullptr, nullptr, m}; }

using P = CoordSysParams;
// A key added here becomes required at once, and files written without it are then refused. A new
// number also needs its own line in InRanges if it is to be checked for range.
const Entry kEntries[] = {
    H(L"Soft Version"), T(L"szVersion", &P::szVersion), T(L"CorSysName", &P::CorSysName),
    H(L"TuoQiu Par"), T(L"szDatum", &P::szDatum), D(L"szdDa", &P::szdDa), D(L"szdDf", &P::szdDf),
    H(L"Project Par"), I(L"nTouYin", &P::nTouYin), D(L"szdCenter", &P::szdCenter), D(L"szlTx", &P::szlTx),
    D(L"szlTy", &P::szlTy), D(L"szdTk", &P::szdTk), D(L"szdTlon", &P::szdTlon), D(L"szdTHigh", &P::szdTHigh),
    D(L"szdProjectLat", &P::szdProjectLat),
    H(L"Seven Par"), I(L"nSevenPar", &P::nSevenPar), D(L"szddx", &P::szddx), D(L"szddy", &P::szddy),
    D(L"szddz", &P::szddz), D(L"szdWx", &P::szdWx), D(L"szdWy", &P::szdWy), D(L"szdWz", &P::szdWz),
    D(L"szddK", &P::szddK),
    H(L"Plan Par"), I(L"nDifang", &P::nDifang), D(L"szdCx1", &P::szdCx1), D(L"szdCy1", &P::szdCy1),
    D(L"szdCa1", &P::szdCa1), D(L"szdCk1", &P::szdCk1), D(L"PlaneOrgx", &P::PlaneOrgx),
    D(L"PlaneOrgy", &P::PlaneOrgy),
    // The slopes go east first although the record holds north first.
    H(L"Ver Par"), I(L"VerParUsed", &P::VerParUsed), I(L"VerParVerMode", &P::VerParVerMode),
    D(L"VerParVerAdd", &P::VerParVerAdd), D(L"VerParVerEastSlope", &P::VerParVerEastSlope),
    D(L"VerParVerNorthSlope", &P::VerParVerNorthSlope), D(L"VerParVerOrgx", &P::VerParVerOrgx),
    D(L"VerParVerOrgy", &P::VerParVerOrgy),
    H(L"Nihe Par"), I(L"nNiheMode", &P::nNiheMode), D(L"szdNiheA0", &P::szdNiheA0),
    D(L"szdNiheA1", &P::szdNiheA1), D(L"szdNiheA2", &P::szdNiheA2), D(L"szdNiheA3", &P::szdNiheA3),
    D(L"szdNiheA4", &P::szdNiheA4), D(L"szdNiheA5", &P::szdNiheA5), D(L"szdNiheX0", &P::szdNiheX0),
    D(L"szdNiheY0", &P::szdNiheY0),
    H(L"Adjust Par"), I(L"UseNum", &P::UseNum), D(L"szdCorrectX", &P::szdCorrectX),
    D(L"szdCorrectY", &P::szdCorrectY), D(L"szdCorrectH", &P::szdCorrectH),
};

}  // namespace

// Starts from the default system, so the parameters are filled before any file is read.
CCoordSysFile::CCoordSysFile()
    : m_currentPath(FormatW(L"%s\\PublicCordinateSystem", ProgramFolder().c_str())),
      m_params(DefaultCoordSysParams()) {}

void CCoordSysFile::SetDefaults() { m_params = DefaultCoordSysParams(); }

int CCoordSysFile::Write(const std::wstring& path, int create) {
    m_lastError.clear();
    CParamFile file;
    // modeCreate makes a missing file and empties an existing one; with create at 0 that flag is
    // left out.
    const UINT flags = create ? (CFile::modeCreate | CFile::modeWrite) : CFile::modeWrite;
    // An empty path fails before Open is called.
    if (path.empty() || !file.Open(path, flags)) {
        m_lastError = file.LastError();
        return 0;
    }
    WriteRows(file);
    // WriteRows returns nothing, so the result of Close alone decides whether the write counts as
    // done.
    const bool ok = file.Close();
    if (!ok) m_lastError = file.LastError();
    return ok ? 1 : 0;
}

// Shared by Write and KeepBeside, so a copy kept beside the file has the same rows in the same
// order.
void CCoordSysFile::WriteRows(CParamFile& file) const {
    for (const Entry& e : kEntries) {
        switch (e.kind) {
        case Kind::Header: file.WriteHeader(e.key); break;
        case Kind::Text: file.WriteString(e.key, m_params.*e.text); break;
        case Kind::Int: file.WriteInt(e.key, m_params.*e.integer); break;
        case Kind::Double: file.WriteDouble(e.key, m_params.*e.number); break;
        }
    }
}

std::wstring CCoordSysFile::KeepBeside(const std::wstring& path) const {
    return KeepSettingsBeside(path, [this](CParamFile& file) { WriteRows(file); });
}

namespace {

// A number that is the whole value (blanks around it allowed): a line cut short or
// overwritten must not pass as the number it starts with.
bool WholeValue(const std::wstring& text, size_t numberEnd)
{
    // Blanks and tabs may follow the number: "12 " passes and "12x" does not.
    for (size_t i = numberEnd; i < text.size(); ++i)
        if (text[i] != L' ' && text[i] != L'\t') return false;
    return true;
}

bool ReadWholeInt(const CParamFile& file, const wchar_t* key, int32_t& out)
{
    const std::optional<std::wstring> value = file.Lookup(key);
    if (!value) return false;
    // Finds where the number ends by stepping over blanks, a sign and digits, since
    // ParseSettingInt gives only the value. For "3.7" the scan stops at the point and the text is
    // refused.
    size_t i = 0;
    while (i < value->size() && ((*value)[i] == L' ' || (*value)[i] == L'\t')) ++i;
    if (i < value->size() && ((*value)[i] == L'+' || (*value)[i] == L'-')) ++i;
    while (i < value->size() && (*value)[i] >= L'0' && (*value)[i] <= L'9') ++i;
    const std::optional<int32_t> number = ParseSettingInt(*value);
    if (!number || !WholeValue(*value, i)) return false;
    out = *number;
    return true;
}

bool ReadWholeDouble(const CParamFile& file, const wchar_t* key, double& out)
{
    const std::optional<std::wstring> value = file.Lookup(key);
    if (!value) return false;
    const wchar_t* end = nullptr;
    const double number = WcsToD(value->c_str(), &end);
    // Refuses text without a number, a value that is not finite such as 1e999, and leftovers:
    // "1.5e" would parse as 1.5 but leaves the "e" behind.
    if (end == value->c_str() || !std::isfinite(number) || !WholeValue(*value, size_t(end - value->c_str())))
        return false;
    out = number;
    return true;
}

// Each number within what a real coordinate system can have, in the units the
// entries take it in: a file of 1e308 would put every position at NaN.
bool InRanges(const CoordSysParams& p)
{
    // The record keeps rotations in radians and the datum scale as a plain ratio, while the limits
    // are in arc seconds, degrees and parts per million. A rotation of 0.00028 is checked as about
    // 57.8 seconds, a scale of 0.000001 as 1.
    constexpr double kArcSecondsPerRadian = 206264.80624709636;
    constexpr double kDegreesPerRadian = 57.29577951308232;
    const struct {
        Quantity kind;
        double value;
    } checks[] = {
        {Quantity::kSemiMajorAxis, p.szdDa},
        {Quantity::kInverseFlattening, p.szdDf},
        {Quantity::kLongitude, p.szdCenter},
        {Quantity::kFalseOffset, p.szlTx},
        {Quantity::kFalseOffset, p.szlTy},
        {Quantity::kProjectionScale, p.szdTk},
        {Quantity::kLongitude, p.szdTlon},
        {Quantity::kProjectionHeight, p.szdTHigh},
        {Quantity::kLatitude, p.szdProjectLat},
        {Quantity::kDatumShift, p.szddx},
        {Quantity::kDatumShift, p.szddy},
        {Quantity::kDatumShift, p.szddz},
        {Quantity::kDatumRotation, p.szdWx * kArcSecondsPerRadian},
        {Quantity::kDatumRotation, p.szdWy * kArcSecondsPerRadian},
        {Quantity::kDatumRotation, p.szdWz * kArcSecondsPerRadian},
        {Quantity::kDatumScale, p.szddK * 1e6},
        {Quantity::kPlaneShift, p.szdCx1},
        {Quantity::kPlaneShift, p.szdCy1},
        {Quantity::kPlaneRotation, p.szdCa1 * kDegreesPerRadian},
        {Quantity::kPlaneScale, p.szdCk1},
        {Quantity::kGridCoordinate, p.PlaneOrgx},
        {Quantity::kGridCoordinate, p.PlaneOrgy},
        {Quantity::kCorrection, p.VerParVerAdd},
        {Quantity::kHeightSlope, p.VerParVerNorthSlope},
        {Quantity::kHeightSlope, p.VerParVerEastSlope},
        {Quantity::kGridCoordinate, p.VerParVerOrgx},
        {Quantity::kGridCoordinate, p.VerParVerOrgy},
        {Quantity::kFittingCoefficient, p.szdNiheA0},
        {Quantity::kFittingCoefficient, p.szdNiheA1},
        {Quantity::kFittingCoefficient, p.szdNiheA2},
        {Quantity::kFittingCoefficient, p.szdNiheA3},
        {Quantity::kFittingCoefficient, p.szdNiheA4},
        {Quantity::kFittingCoefficient, p.szdNiheA5},
        {Quantity::kGridCoordinate, p.szdNiheX0},
        {Quantity::kGridCoordinate, p.szdNiheY0},
        {Quantity::kCorrection, p.szdCorrectX},
        {Quantity::kCorrection, p.szdCorrectY},
        {Quantity::kCorrection, p.szdCorrectH},
    };
    // Blocks that are switched off are checked as well, so an absurd coefficient refuses the file
    // even with its fit unused.
    for (const auto& c : checks)
        if (!InRange(c.kind, c.value)) return false;
    return true;
}

// Every key the writer emits, each wholly a value of its kind, and a figure and
// projection the engine can compute with (the editor refuses the others too).
bool ReadWhole(const CParamFile& file, CoordSysParams& p)
{
    // Stops at the first missing or bad value and leaves p partly filled, which is why callers
    // pass in a copy.
    for (const Entry& e : kEntries) {
        switch (e.kind) {
        case Kind::Header: break;
        case Kind::Text:
            if (!file.ReadString(e.key, p.*e.text)) return false;
            break;
        case Kind::Int:
            if (!ReadWholeInt(file, e.key, p.*e.integer)) return false;
            break;
        case Kind::Double:
            if (!ReadWholeDouble(file, e.key, p.*e.number)) return false;
            break;
        }
    }
    // The plane scale has to be above 0 in this test only while its block is on. InRanges looks at
    // it in either case.
    return p.szdDa > 0 && p.szdDf > 1 && p.szdTk > 0 && (p.nDifang == 0 || p.szdCk1 > 0) && InRanges(p);
}

}  // namespace

int CCoordSysFile::Read(const std::wstring& path) {
    m_lastError.clear();
    // An empty path fails with no message, unlike a file that cannot be loaded.
    if (path.empty()) return 0;
    CParamFile file;
    if (!file.Load(path)) {
        m_lastError = path + L": cannot be read";
        return 0;
    }
    // Work on a copy, so that a refused file leaves the present system as it was.
    CoordSysParams read = m_params;
    if (!ReadWhole(file, read)) {
        m_lastError = path + L": not a whole coordinate system";
        return 0;
    }
    m_params = read;
    return 1;
}

// Same rules as Read for content already in memory. A failure leaves both m_params and m_lastError
// untouched, so an older message may still stand there.
bool CCoordSysFile::ReadBytes(std::string_view bytes) {
    CParamFile file;
    file.LoadBytes(bytes);
    CoordSysParams read = m_params;
    if (!ReadWhole(file, read)) return false;
    m_params = read;
    return true;
}
