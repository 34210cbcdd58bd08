// A georeferenced raster background: a pyramid of JPEG tiles described by a
// ".gcp" file, drawn under the vector data at the level that suits the scale.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapview/raster/RasterTile.h"

class DC;
class GraphPar;

struct PyramidLevel {
    int rows = 0;
    int columns = 0;
    double pixelSizeX = 0;
    double pixelSizeY = 0;
};

struct RasterExtent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The georeference of one tile pyramid. X is north (up on screen), Y is east.
class CRasterImage {
public:
    CRasterImage() { Clear(); }

    bool ReadGeoref(const std::wstring& path);
    void Clear();
    bool IsLoaded() const { return loaded_; }
    void GetImageSize(int& width, int& height) const
    {
        width = width_;
        height = height_;
    }
    bool GetBounds(double& minX, double& maxX, double& minY, double& maxY) const;
    RasterExtent GetExtent() const;
    void SetWorldWindow(double minX, double maxX, double minY, double maxY);
    void SetViewRect(int left, int top, int right, int bottom);
    bool SelectTiles();

    bool FirstLineZero() const { return bFirstLineZero; }
    double OriginX() const { return originX_; }
    double OriginY() const { return originY_; }
    double PixelSizeX() const { return pixelSizeX_; }
    double PixelSizeY() const { return pixelSizeY_; }
    int TileWidth() const { return tileWidth_; }
    int TileHeight() const { return tileHeight_; }
    int LevelCount() const { return levelCount_; }
    const std::vector<PyramidLevel>& Levels() const { return levels_; }
    const std::wstring& Folder() const { return folder_; }
    const std::vector<TileRecord>& Tiles() const { return tiles_; }
    // The level the last tile selection drew from; -1 when none.
    int SelectedLevel() const { return selectedLevel_; }

    int bFirstLineZero = 1;

private:
    double originX_ = 0, originY_ = 0;
    int width_ = 0, height_ = 0;
    double pixelSizeX_ = 0, pixelSizeY_ = 0;
    int tileWidth_ = 0, tileHeight_ = 0;
    int levelCount_ = 0;
    std::vector<PyramidLevel> levels_;
    double winMinX_ = 0, winMaxX_ = 0, winMinY_ = 0, winMaxY_ = 0;
    int viewLeft_ = 0, viewTop_ = 0, viewRight_ = 0, viewBottom_ = 0;
    std::wstring folder_;
    bool loaded_ = false;
    std::vector<TileRecord> tiles_;
    int selectedLevel_ = -1;
};

// A tile file as it stands: its size and its modification time.
struct TileStamp {
    uint64_t size = 0;
    int64_t modified = 0;  // nanoseconds
    bool operator==(const TileStamp& o) const { return size == o.size && modified == o.modified; }
};

// The layer the map draws under its vector data. A decoded tile is kept for the
// redraws after it while its file keeps its size and modification time: a redraw
// decodes only the tiles that are new in view or changed on disk.
class CRasterBackground {
public:
    CRasterBackground();
    ~CRasterBackground();
    CRasterBackground(const CRasterBackground&) = delete;
    CRasterBackground& operator=(const CRasterBackground&) = delete;

    void SetViewSettings(const GraphPar* par) { par_ = par; }
    bool Load(const std::wstring& path, int flag);
    void Reset();
    bool GetBounds(double& minX, double& maxX, double& minY, double& maxY) const
    {
        return image_.GetBounds(minX, maxX, minY, maxY);
    }
    void Draw(DC& dc, int left, int top, int right, int bottom);
    // Whether the tiles the last redraw showed are no longer what their files hold (a
    // tile changed, gone or come in view since): the map then draws again.
    bool ChangedSinceDraw() const;
    // Decoded tiles kept for the next redraw, at most this many bytes of pixels.
    static constexpr uint64_t kKeptTileBytes = 64ull << 20;

    const std::wstring& Path() const { return path_; }
    int Flag() const { return flag_; }
    const CRasterImage& Image() const { return image_; }
    // Tile files decoded since the last reset, for measuring redraws.
    uint64_t DecodeCount() const { return decodes_; }

private:
    struct KeptTile {
        TileStamp stamp;
        std::unique_ptr<CRasterTile> tile;  // null: the file does not decode as a tile
        uint64_t bytes = 0;
    };
    // The tile for a record, decoded for dc unless the file is unchanged since it was
    // (null when it does not decode); notes it as shown by this redraw.
    CRasterTile* TileFor(const TileRecord& record, DC& dc);
    // Selects the tiles of the window set for this redraw and notes their files; false
    // (keeping no tile) when there is none.
    bool SelectForDraw();
    // Keeps the tiles this redraw showed, as many as the byte bound lets.
    void KeepShown();
    // The files of the tiles selected, with their stamps now.
    static std::vector<std::pair<std::wstring, TileStamp>> SelectedFiles(const CRasterImage& image);
    void DrawTurned(DC& dc, int left, int top, int right, int bottom);

    const GraphPar* par_ = nullptr;
    std::wstring path_;
    int flag_ = 0;
    CRasterImage image_;
    uint64_t decodes_ = 0;
    std::map<std::wstring, KeptTile> kept_;
    std::map<std::wstring, KeptTile> shown_;  // filled during a redraw
    std::vector<std::pair<std::wstring, TileStamp>> drawn_;  // what the last redraw showed
    bool drawnAny_ = false;
};
