// Files where a raster tile goes, drawn as the map draws its tile set: a GIF of 1000
// frames of 640 x 480 in 23 KB, a 9000 x 9000 progressive JPEG cut after its first
// scan, a 236 KB PNG that inflates to 9000 x 9000 pixels, and a JPEG larger than the
// set's tiles. Each is a gap in the map, refused before its pixels are decoded; the
// tile beside it draws.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mapview/raster/RasterBackground.h"
#include "mapview/view/GraphPar.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "tests/damaged/DamagedFiles.h"
#include "tests/damaged/ProgramInChild.h"
#include "tests/image/PngChunks.h"

namespace {

// Two tiles of 64 pixels side by side at 1 m; the first is the damaged one.
const std::wstring kSet = L"\\Maps\\set.gcp";
const std::wstring kTile = L"\\Maps\\0\\0x0.jpg";
const std::wstring kNeighbour = L"\\Maps\\0\\0x1.jpg";

std::string PeerBytes(const char* name)
{
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void LayOutTileSet()
{
    PutDeviceBytes(kSet, "0\r\n1000,0\r\n128,64,1,1\r\n64,64\r\n1\r\n1,2,1,1\r\n");
    // A 64 x 64 tile of one colour (#3060a0), the JPEG ImageMagick writes.
    PutDeviceBytes(kNeighbour, PeerBytes("mapview/raster/tile_64.jpg"));
}

// Draws the set as the map does, twice; "" when the damaged tile is a gap and its
// neighbour shows.
std::string DrawTileSet()
{
    GraphPar par;
    par.SetClientRect(0, 0, 128, 64);
    par.SetScale(1);
    par.SetStartCor(936, 0, 0);
    CRasterBackground raster;
    raster.SetViewSettings(&par);
    if (!raster.Load(kSet, 1)) return "the tile set was not read\n";
    HDC memory = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(128, 64, 1, 32, nullptr);
    DC* dc = DcFromHandle(memory);
    HGDIOBJ old = dc->SelectObject(bitmap);
    const RECT all{0, 0, 128, 64};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    dc->FillRect(&all, white);
    DeleteObject(white);
    raster.Draw(*dc, 0, 0, 128, 64);
    raster.Draw(*dc, 0, 0, 128, 64);
    std::string verdict;
    if (dc->GetPixel(32, 32) != RGB(255, 255, 255)) verdict += "the damaged tile was drawn\n";
    const COLORREF beside = dc->GetPixel(96, 32);
    if (std::abs(GetRValue(beside) - 0x30) > 16 || std::abs(GetBValue(beside) - 0xa0) > 16)
        verdict += "the tile beside it was not drawn\n";
    if (raster.DecodeCount() != 2) verdict += std::to_string(raster.DecodeCount()) + " tile decodes, not 2\n";
    dc->SelectObject(old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return verdict + ExpectNothingSaid();
}

// A GIF of `frames` full-screen frames of 640 x 480 whose data is a clear code and an
// end code: 23 bytes a frame.
std::string GifOfEmptyFrames(int frames)
{
    std::string gif("GIF89a\x80\x02\xe0\x01\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xf9\x04\x04\x01\x00\x00\x00", 8);
        gif.append("\x2c\x00\x00\x00\x00\x80\x02\xe0\x01\x00", 10);
        gif.append("\x02\x02\x04\x05\x00", 5);
    }
    return gif + "\x3b";
}

// A progressive JPEG whose frame header claims 9000 x 9000, cut after half its bytes.
std::string ProgressiveClaimingHugeSize()
{
    std::string jpg = PeerBytes("image/peer/jpg_progressive.jpg");
    const size_t sof = jpg.find("\xff\xc2");
    if (sof != std::string::npos)
        for (size_t at : {sof + 5, sof + 7}) jpg.replace(at, 2, "\x23\x28");
    return jpg.substr(0, jpg.size() / 2);
}

// An RGB PNG of 9000 x 9000 whose rows are all zero: 243 MB inflated from 236 KB.
std::string PngInflatingToHugeSize()
{
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> row(1 + 9000 * 3, 0), out(1 << 16);
    std::string idat;
    for (int y = 0; y < 9000; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, y == 8999 ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const std::vector<uint8_t> png = PngWithHeader(9000, 9000, 8, 2, std::vector<uint8_t>(idat.begin(), idat.end()));
    return std::string(png.begin(), png.end());
}

DamagedRow Row(const char* form, std::string (*bytes)())
{
    DamagedRow row;
    row.kind = "raster_tile";
    row.form = form;
    row.file = kTile;
    row.bytes = bytes;
    row.prepare = LayOutTileSet;
    row.read = DrawTileSet;
    return row;
}

std::vector<DamagedRow> Rows()
{
    return {
        Row("gif_of_1000_frames", [] { return GifOfEmptyFrames(1000); }),
        Row("progressive_jpeg_claiming_9000_square_cut", ProgressiveClaimingHugeSize),
        Row("png_inflating_to_9000_square", PngInflatingToHugeSize),
        Row("jpeg_larger_than_the_set_says", [] { return PeerBytes("mapview/raster/tile_65.jpg"); }),
    };
}

}  // namespace

INSTANTIATE_DAMAGED_ROWS(RasterTile, Rows());
