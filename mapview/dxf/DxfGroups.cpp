/*
 * Turns a record's raw pair values into pooled names and numbers, counting malformed numbers
 * through mutable state so the readers can stay const.
 */
#include "mapview/dxf/DxfGroups.h"

#include "mapview/dxf/DxfNamePool.h"

const std::wstring* DxfGroups::Name(size_t i) const
{
    return names_.InternBytes(pairs_.Value(i), [&] { return pairs_.Text(i); });
}

void DxfGroups::NoteBad(size_t i) const
{
    // A group may be read twice (as the entity's own and as a common one).
    if (badNumbers > 0 && i == lastBadPair_) return;
    // Only the latest bad pair is remembered, so a repeat is recognised only if no other bad pair
    // came between.
    if (badNumbers++ == 0) firstBadPair = i;
    lastBadPair_ = i;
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
    bool whole = false;
    return DxfParseLeadingInt(pairs_.Value(i), whole);
}

int32_t DxfGroups::LeadingInt(size_t i) const
{
    bool ok = false;
    // Parsed as a real only to validate: "12.7" passes and yields 12 below, while "12x" is noted
    // and yields 0.
    DxfParseReal(pairs_.Value(i), ok);
    if (!ok) {
        NoteBad(i);
        return 0;
    }
    bool whole = false;
    return DxfParseLeadingInt(pairs_.Value(i), whole);
}
