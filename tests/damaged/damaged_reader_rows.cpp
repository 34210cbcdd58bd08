// Files a screen reads when a person opens it, read here through the reader that
// screen calls: pictures, the caster's mount-point list, the coordinate library and
// a data file.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"
#include "image/DibImage.h"
#include "receiver/link/MountPointFile.h"
#include "tests/damaged/DamagedFiles.h"
#include "tests/image/PngChunks.h"
#include "tests/damaged/ProgramInChild.h"

namespace {

// A 65-byte PNG whose header claims a picture no memory holds.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> png = PngWithHeader(width, height, 8, 6, {0x78, 0x9C, 3, 0, 0, 0, 0, 1});
    return std::string(png.begin(), png.end());
}

std::string SoundPicture()
{
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/image/peer/png_rgb8.png", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Kind {
    const char* name;
    std::wstring file;
    std::string (*sound)();
    std::string (*hugeCounts)();  // null: the kind has no header counts
    std::string (*read)(Damage how);
};

const Kind kKinds[] = {
    {"picture", L"\\Maps\\tile.png", SoundPicture, [] { return PngClaiming(0x7FFFFFFF, 1); },
     [](Damage) -> std::string {
         CDibImage image;
         if (image.Load(L"\\Maps\\tile.png", DIB_TYPE_PNG)) return "a damaged picture was decoded\n";
         return *image.GetLastError() ? "" : "a refused picture says no reason\n";
     }},
    {"mount_point_list", L"\\Application Data\\MPConfig", [] { return std::string("RTCM3/VRS/RTCM 3\r\nCMR/VRS/CMR\r\n"); },
     nullptr,
     [](Damage how) -> std::string {
         bool refused = false;
         const std::vector<std::wstring> entries = ReadMountPointFile(&refused);
         if (refused != (how == Damage::Huge)) return "refused " + std::to_string(refused) + "\n";
         return entries.size() <= 201 ? "" : "more than 201 mount points\n";
     }},
    {"coordinate_library", kProjectFolder + L"\\Data\\CorLib.dat",
     [] { return std::string("P1,100.5,200.25,12.3,TREE,0,2,\r\nP2,101.5,201.25,12.4,POLE,0,0,\r\n"); }, nullptr,
     [](Damage how) -> std::string {
         CCorLib library(kProjectFolder + L"\\Data", kProjectFolder + L"\\Config");
         if (!library.Load()) return "the library was not read\n";
         // The line cut away takes the second point with it; a stretched line is no point.
         const size_t points = how == Damage::Truncated || how == Damage::LongLines ? 1 : 0;
         return library.m_AllPoints.size() == points ? "" : std::to_string(library.m_AllPoints.size()) + " points\n";
     }},
    {"data_file", kProjectFolder + L"\\Data\\PLProject.sog",
     [] {
         return std::string("1,[POINT],0,P1,30.5000000000,114.2500000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,"
                            "0.0100,2012-05-06 07:08:09.00,1686,200000,\r\n");
     },
     nullptr,
     [](Damage) -> std::string {
         // No form leaves the one record whole.
         CDataFileStore store;
         if (!store.Load(kProjectFolder + L"\\Data\\PLProject.sog", nullptr)) return "the data file was not read\n";
         return store.GetFeatureCount() == 0 ? "" : std::to_string(store.GetFeatureCount()) + " features\n";
     }},
};

std::vector<DamagedRow> Rows()
{
    std::vector<DamagedRow> rows;
    for (const Kind& k : kKinds) {
        DamagedKind kind;
        kind.kind = k.name;
        kind.file = k.file;
        kind.sound = k.sound;
        if (k.hugeCounts) kind.hugeCounts = k.hugeCounts;
        kind.read = k.read;
        for (DamagedRow& row : RowsOf(kind)) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

INSTANTIATE_DAMAGED_ROWS(Reader, Rows());
