// A small English resource library, loaded by the language-switch test the way
// the program loads PelagorRes0409.
#include "platform/base/Resources.h"

namespace {
const StringEntry kStrings[] = {
    {104, L"Failed to initialise the sockets."},
    {180, L"Error"},
};
const int kDialog = 362;
const ResourceItem kItems[] = {{RESOURCE_KIND_DIALOG, 362, &kDialog}};
const PelagorResourceTableData kTable = {PELAGOR_RESOURCE_TABLE_VERSION, LANG_ID_ENGLISH, kStrings, 2, kItems, 1};
}  // namespace

extern "C" __attribute__((visibility("default"))) const PelagorResourceTableData* PelagorResourceTable()
{
    return &kTable;
}
