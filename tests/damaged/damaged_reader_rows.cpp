// Files a screen reads when a person opens it, read here through the reader that
// screen calls: pictures (a PNG, a tile set's JPEG tile, an animated GIF), the
// caster's mount-point list, the coordinate library with its display filter and a
// file of points to import into it, and a data file.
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

std::string PeerPicture(const char* name)
{
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/image/peer/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string SoundPicture() { return PeerPicture("png_rgb8.png"); }
std::string SoundTile() { return PeerPicture("jpg_420.jpg"); }
std::string SoundAnimation() { return PeerPicture("gif_anim.gif"); }

// A JPEG tile whose frame header claims 65,500 x 65,500 pixels.
std::string TileClaimingHugeSize()
{
    std::string jpg = SoundTile();
    const size_t frame = jpg.find("\xff\xc0");
    if (frame != std::string::npos)
        for (size_t i : {frame + 5, frame + 7}) jpg.replace(i, 2, "\xff\xdc");
    return jpg;
}

// A GIF whose screen and first frame claim 65,535 x 65,535 pixels.
std::string AnimationClaimingHugeSize()
{
    std::string gif = SoundAnimation();
    gif.replace(6, 4, "\xff\xff\xff\xff");
    const size_t frame = gif.find('\x2c', 13);
    if (frame != std::string::npos) gif.replace(frame + 5, 4, "\xff\xff\xff\xff");
    return gif;
}

// Reads a picture as the map does: one that claims a size no memory holds is refused,
// and a refused one says why (a cut or stretched one may still give a picture).
std::string ReadPicture(const wchar_t* path, int type, Damage how)
{
    CDibImage image;
    if (image.Load(path, type)) return how == Damage::HugeCounts ? "a picture of a huge claimed size was decoded\n" : "";
    return *image.GetLastError() ? "" : "a refused picture says no reason\n";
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
    {"tile_picture", L"\\Maps\\0\\0x0.jpg", SoundTile, TileClaimingHugeSize,
     [](Damage how) { return ReadPicture(L"\\Maps\\0\\0x0.jpg", DIB_TYPE_JPG, how); }},
    {"animated_picture", L"\\Maps\\wave.gif", SoundAnimation, AnimationClaimingHugeSize,
     [](Damage how) { return ReadPicture(L"\\Maps\\wave.gif", DIB_TYPE_GIF, how); }},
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
    {"coordinate_library_filter", kProjectFolder + L"\\Config\\CorLibFilter",
     [] {
         return std::string("[DisplayFilterPar.bSurvey]1\r\n[DisplayFilterPar.bControl]0\r\n[DisplayFilterPar.bInput]1\r\n"
                            "[DisplayFilterPar.bCalculate]1\r\n[DisplayFilterPar.bStakeout]0\r\n");
     },
     nullptr,
     [](Damage) -> std::string {
         const CCorLib library(kProjectFolder + L"\\Data", kProjectFolder + L"\\Config\\");
         for (int32_t flag : {library.bSurvey, library.bControl, library.bInput, library.bCalculate, library.bStakeout})
             if (flag != 0 && flag != 1) return "a filter switch reads " + std::to_string(flag) + "\n";
         return "";
     }},
    {"coordinate_import_file", L"\\Storage Card\\points.txt",
     [] { return std::string("A,3000.5,500.25,10,X\r\nB,3001,501,11,Y\r\n"); }, nullptr,
     [](Damage how) -> std::string {
         CCorLib library(kProjectFolder + L"\\Data", kProjectFolder + L"\\Config\\");
         library.nImportFormat = 1;  // Name,N,E,H,Code
         if (!library.ImportTextFile(L"\\Storage Card\\points.txt", 2)) return "the import file was not read\n";
         // The line cut away takes B with it; a stretched line is no point.
         const size_t points = how == Damage::Truncated || how == Damage::LongLines ? 1 : 0;
         return library.m_AllPoints.size() == points ? "" : std::to_string(library.m_AllPoints.size()) + " points\n";
     }},
    {"data_file", kProjectFolder + L"\\Data\\PLProject.sog",
     [] {
         return std::string("1,[POINT],0,P1,30.5000000000,114.2500000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,"
                            "0.0100,2012-05-06 07:08:09.00,1686,200000,\r\n");
     },
     nullptr,
     [](Damage how) -> std::string {
         // No form leaves the one record whole; only an empty file is a fresh one.
         CDataFileStore store;
         if (!store.Load(kProjectFolder + L"\\Data\\PLProject.sog", nullptr)) return "the data file was not read\n";
         std::string verdict = store.GetFeatureCount() == 0 ? "" : std::to_string(store.GetFeatureCount()) + " features\n";
         if (store.NothingReadable() != (how != Damage::Empty))
             verdict += store.NothingReadable() ? "an empty file is said to hold nothing readable\n"
                                                : "a file of nothing readable is taken for a fresh one\n";
         return verdict;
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
