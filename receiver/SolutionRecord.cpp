/*
 * Turns solution type codes into display text, translated when a lookup is supplied, and removes
 * ranges of records from the array.
 */
#include "receiver/SolutionRecord.h"

uint32_t SolutionStatusStringId(int32_t type)
{
    switch (type) {
    case 0: return kStrStatusNone;
    case 3: return kStrStatusDif2D;
    case 4:
    case 5:
    case 6: return kStrStatusDif3D;
    default: return 0;
    }
}

std::wstring SolutionStatusText(int32_t type, const StringLookup& lookup)
{
    if (type == 1) return L"2D";
    if (type == 2) return L"3D";
    const uint32_t id = SolutionStatusStringId(type);
    // Id 0 means no table entry; 1 and 2 have returned already, so type 7 gives "7".
    if (id == 0) return std::to_wstring(type);
    if (lookup) return lookup(id);
    switch (id) {
    case kStrStatusNone: return L"None";
    case kStrStatusDif2D: return L"Dif 2D";
    default: return L"Dif 3D";
    }
}

void SolutionRecordArray::RemoveAt(size_t index, size_t count)
{
    // Subtracting avoids overflow in index + count: with 5 records, index 3 and count 3, 3 > 2
    // removes nothing.
    if (count == 0 || index >= records_.size() || count > records_.size() - index) return;
    records_.erase(records_.begin() + std::ptrdiff_t(index), records_.begin() + std::ptrdiff_t(index + count));
}
