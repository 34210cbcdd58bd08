#include "mapview/dxf/DxfGroups.h"

#include "mapview/dxf/DxfNamePool.h"

const std::wstring* DxfGroups::Name(size_t i) const
{
    return names_.InternBytes(pairs_.Value(i), [&] { return pairs_.Text(i); });
}

void DxfGroups::NoteBad(size_t i) const
{
    if (badNumbers++ == 0) firstBadPair = i;
}

double DxfGroups::Real(size_t i) const
{
    bool ok = false;
    const double v = DxfParseReal(pairs_.Value(i), ok);
    if (!ok) NoteBad(i);
    return v;
}

int32_t DxfGroups::Int(size_t i) const
{
    bool ok = false;
    const int32_t v = DxfParseInt(pairs_.Value(i), ok);
    if (!ok) NoteBad(i);
    return v;
}

int32_t DxfGroups::Handle(size_t i) const
{
    bool ok = false;
    return DxfParseInt(pairs_.Value(i), ok);
}
