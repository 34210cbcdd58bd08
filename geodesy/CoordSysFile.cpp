#include "geodesy/CoordSysFile.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "shell/settings/ParamFile.h"

namespace {

// One table drives both directions, so the reader can never miss a key the
// writer emits. Order is the file's line order.
enum class Kind { Header, Text, Int, Double };
struct Entry {
    const wchar_t* key;
    Kind kind;
    std::wstring CoordSysParams::*text = nullptr;
    int32_t CoordSysParams::*integer = nullptr;
    double CoordSysParams::*number = nullptr;
};

constexpr Entry H(const wchar_t* k) { return {k, Kind::Header}; }
constexpr Entry T(const wchar_t* k, std::wstring CoordSysParams::*m) { return {k, Kind::Text, m}; }
constexpr Entry I(const wchar_t* k, int32_t CoordSysParams::*m) { return {k, Kind::Int, nullptr, m}; }
constexpr Entry D(const wchar_t* k, double CoordSysParams::*m) { return {k, Kind::Double, nullptr, nullptr, m}; }

using P = CoordSysParams;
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

CCoordSysFile::CCoordSysFile()
    : m_currentPath(FormatW(L"%s\\PublicCordinateSystem", ProgramFolder().c_str())),
      m_params(DefaultCoordSysParams()) {}

void CCoordSysFile::SetDefaults() { m_params = DefaultCoordSysParams(); }

int CCoordSysFile::Write(const std::wstring& path, int create) {
    m_lastError.clear();
    CParamFile file;
    const UINT flags = create ? (CFile::modeCreate | CFile::modeWrite) : CFile::modeWrite;
    if (path.empty() || !file.Open(path, flags)) {
        m_lastError = file.LastError();
        return 0;
    }
    for (const Entry& e : kEntries) {
        switch (e.kind) {
        case Kind::Header: file.WriteString(e.key, L""); break;
        case Kind::Text: file.WriteString(e.key, m_params.*e.text); break;
        case Kind::Int: file.WriteInt(e.key, m_params.*e.integer); break;
        case Kind::Double: file.WriteDouble(e.key, m_params.*e.number); break;
        }
    }
    const bool ok = file.Close();
    if (!ok) m_lastError = file.LastError();
    return ok ? 1 : 0;
}

namespace {

void ReadKeys(const CParamFile& file, CoordSysParams& p) {
    for (const Entry& e : kEntries) {
        switch (e.kind) {
        case Kind::Header: break;
        case Kind::Text: file.ReadString(e.key, p.*e.text); break;
        case Kind::Int: file.ReadInt(e.key, p.*e.integer); break;
        case Kind::Double: file.ReadDouble(e.key, p.*e.number); break;
        }
    }
}

}  // namespace

int CCoordSysFile::Read(const std::wstring& path) {
    if (path.empty()) return 0;
    CParamFile file;
    if (!file.Load(path)) return 0;
    ReadKeys(file, m_params);
    return 1;
}

void CCoordSysFile::ReadBytes(std::string_view bytes) {
    CParamFile file;
    file.LoadBytes(bytes);
    ReadKeys(file, m_params);
}
