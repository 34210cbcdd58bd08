// A georeferenced raster background: a pyramid of JPEG tiles described by a
// ".gcp" file, drawn under the vector data at the level that suits the scale.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapview/raster/RasterTile.h"
#include "platform/gdi/GdiTypes.h"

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

// The layer the map draws under its vector data. The tiles of a window are drawn
// into a picture of the layer of their own, one after the other, each decoded no
// larger than the screen shows it and let go once drawn: a redraw holds the layer,
// the kept tiles and the one tile being drawn, however many are in view. A redraw
// may stop after its time and leave the rest for the next one (Pending), so that
// the window answers between them; the layer shows the tiles drawn so far. A
// decoded tile is kept for later windows while its file keeps its size and
// modification time, at most kKeptTileBytes of them.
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
    // Draws the window's tiles (those not drawn yet, for as long as the step allows)
    // into the layer, and the layer into dc.
    void Draw(DC& dc, int left, int top, int right, int bottom);
    // Tiles of the window last drawn still wait: the next Draw goes on with them.
    bool Pending() const { return next_ < todo_.size(); }
    // Real time one Draw may spend on tiles it has to decode before it leaves the
    // rest for the next one (it always draws at least one); 0: no limit.
    void SetStepMs(int ms) { stepMs_ = ms; }
    // Whether the tiles the last redraw showed are no longer what their files hold (a
    // tile changed, gone or come in view since), or some still wait: the map then draws again.
    bool ChangedSinceDraw() const;
    // Decoded tiles kept for the next windows, at most this many bytes of pixels.
    static constexpr uint64_t kKeptTileBytes = 64ull << 20;

    const std::wstring& Path() const { return path_; }
    int Flag() const { return flag_; }
    const CRasterImage& Image() const { return image_; }
    // Tile files decoded since the last reset, for measuring redraws.
    uint64_t DecodeCount() const { return decodes_; }
    // Draw calls since the last reset.
    uint64_t Steps() const { return steps_; }
    // The most bytes of pixels the layer, the kept tiles and the tile being drawn held
    // at once since the last reset.
    uint64_t MostHeldBytes() const { return mostHeld_; }

private:
    struct KeptTile {
        TileStamp stamp;
        std::unique_ptr<CRasterTile> tile;  // null: the file does not decode as a tile
        uint64_t bytes = 0;
    };
    // What the layer shows: the window and how it is turned.
    struct LayerKey {
        int left = 0, top = 0, right = 0, bottom = 0;
        double startX = 0, startY = 0, scale = 0;
        int rotateUse = 0;
        double angle = 0, rotateX = 0, rotateY = 0;
        COLORREF back = 0;
        bool operator==(const LayerKey&) const = default;
    };
    LayerKey KeyNow(int left, int top, int right, int bottom) const;
    // A new layer: the window's background from dc, and every tile of the window to draw.
    bool StartLayer(DC& dc, const LayerKey& key);
    void DrawStep(int left, int top, int right, int bottom);
    // The tile for a record at the scale the window shows it, decoded for dc unless a kept
    // one of that file (unchanged) is fine enough (null when it does not decode).
    CRasterTile* TileFor(const TileRecord& record, DC& dc, bool& decoded);
    // After drawing it: kept while the bound lets, else let go.
    void Done(const TileRecord& record);
    void DrawStraight(DC& layer, const TileRecord& record, int left, int top, int right, int bottom, bool& decoded);
    void DrawTurned(DC& layer, const TileRecord& record, int left, int top, int right, int bottom, bool& decoded);
    void ReleaseLayer();
    void NoteHeld(uint64_t extra);
    // The files of the tiles selected, with their stamps now.
    static std::vector<std::pair<std::wstring, TileStamp>> SelectedFiles(const CRasterImage& image);
    bool Turned() const;

    const GraphPar* par_ = nullptr;
    std::wstring path_;
    int flag_ = 0;
    CRasterImage image_;
    uint64_t decodes_ = 0;
    uint64_t steps_ = 0;
    int stepMs_ = 0;
    std::map<std::wstring, KeptTile> kept_;
    uint64_t keptBytes_ = 0;
    // The tile being drawn, until Done.
    std::optional<KeptTile> current_;
    std::vector<std::pair<std::wstring, TileStamp>> drawn_;  // the tiles drawn so far, stamped as drawn
    bool drawnAny_ = false;
    std::vector<TileRecord> todo_;
    size_t next_ = 0;
    HBITMAP layer_ = 0;
    uint64_t layerBytes_ = 0;
    std::optional<LayerKey> layerKey_;
    uint64_t mostHeld_ = 0;
};
