// The Chinese resource set built into the program.
#pragma once

struct PelagorResourceTableData;

const PelagorResourceTableData* PelagorChineseResourceTable();
// Registers the set with the base layer's resource lookup (once, at start-up).
void RegisterBuiltInResources();
