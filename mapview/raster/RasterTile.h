// One tile of a raster background while the map draws it: the tile's picture,
// decoded from its file only when some of it is in view, and where its visible
// part comes from and goes to on the screen.
#pragma once

#include <cstdint>
#include <string>

#include "mapview/raster/AnimatedPicture.h"
#include "platform/gdi/GdiTypes.h"

class DC;
class GraphPar;

// One tile to draw: its nominal size in pixels, its world extent and its file.
struct TileRecord {
    int tileWidth = 0;
    int tileHeight = 0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::wstring path;
};

class CRasterTile : public CAnimatedPicture {
public:
    explicit CRasterTile(const GraphPar* par) : par_(par) {}

    void SetTile(const TileRecord& record) { tile_ = record; }
    const TileRecord& Tile() const { return tile_; }
    // The part of the tile inside the client rectangle, in tile pixels and in
    // screen pixels; false when none of it is.
    bool MapWindow(int left, int top, int right, int bottom);
    const RECT& Source() const { return source_; }
    const RECT& Destination() const { return dest_; }
    // Decodes the tile's file into its picture, drawn for dc, unless that is done;
    // false when the file does not decode as a JPEG of at most the tile set's size.
    // The decoded picture is let go once drawn there: the memory bitmap stays.
    bool Prepare(DC& dc);
    // Decode at 1/scale of the tile's size (1, 2, 4 or 8); set before Prepare.
    void SetScale(int scale) { scale_ = scale; }
    int Scale() const { return scale_; }
    // The largest of 1, 2, 4 and 8 that still leaves a decoded pixel for every screen
    // pixel the whole tile covers at the map's scale (metres a pixel).
    static int ScaleFor(const TileRecord& record, double metresPerPixel);
    // What the map can show of one tile: a 24-bit picture of the tile set's tile size,
    // and never more than kMostTileBytes (a 4096 x 4096 tile).
    static constexpr uint64_t kMostTileBytes = 4096ull * 4096 * 3;
    static uint64_t TileBytes(int tileWidth, int tileHeight);
    // Decodes the tile on demand and stretches its visible part onto dc. False
    // when nothing was drawn (out of view, or a file that does not decode).
    bool Draw(DC& dc, int left, int top, int right, int bottom);
    // Whether the tile's file was read since it was last released.
    bool Decoded() const { return decoded_; }
    void Release();

private:
    // Whether the tile's file is a JPEG no larger than the tile set's tile.
    bool FitsTileSet() const;

    const GraphPar* par_;
    TileRecord tile_;
    RECT source_{};
    RECT dest_{};
    bool decoded_ = false;
    int scale_ = 1;
};
