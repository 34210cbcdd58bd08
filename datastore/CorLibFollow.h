// The coordinate library's copies of a stored point follow the record when it
// is renamed or deleted in the record browser, so that a picker never offers a
// name or a position the data file no longer holds.
#pragma once
#include <string>
#include <vector>

#include "datastore/CorLib.h"
#include "receiver/SolutionRecord.h"

struct StoredPointChange {
    std::wstring oldName, oldCode;
    std::vector<SolutionRecord> vertices;  // where the copies were taken
    bool deleted = false;
    std::wstring newName, newCode;  // when not deleted
};

// Applies the change to the library's survey points that are copies of the
// record: its old name and code, and its own position (a plane copy's north
// and east, a geodetic copy's latitude and longitude). Points typed or edited
// to other values are left alone. Returns how many points changed; the caller
// saves the library.
int FollowStoredPoint(CCorLib& library, const StoredPointChange& change);
