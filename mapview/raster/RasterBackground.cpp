#include "mapview/raster/RasterBackground.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>

#include "image/DibFile.h"
#include "image/DibImage.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Surface.h"

namespace {

constexpr size_t kMaxLines = 200;
// A georeference file is a few lines; anything this large is not one.
constexpr uint64_t kMaxGeorefBytes = 1 << 20;
constexpr double kNeededCap = 1073741824.0;  // 2^30
// Tiles one redraw looks for at most: some sixty screens of 64-pixel tiles. A window
// that needs more of them at the chosen level shows them smaller than a person can see.
constexpr int64_t kMaxTilesShown = 4096;

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

std::wstring Trim(const std::wstring& s)
{
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(L',', start);
        out.push_back(line.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return out;
}

// The leading whole number of a field, saturated to int; 0 when none.
int FieldInt(const std::vector<std::wstring>& f, size_t i)
{
    if (i >= f.size()) return 0;
    const wchar_t* s = f[i].c_str();
    while (*s == L' ' || *s == L'\t') ++s;
    bool negative = false;
    if (*s == L'+' || *s == L'-') negative = *s++ == L'-';
    long long v = 0;
    for (; *s >= L'0' && *s <= L'9'; ++s) v = std::min(v * 10 + (*s - L'0'), 2147483648LL);
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The leading decimal number of a field; 0 when none or not finite.
double FieldReal(const std::vector<std::wstring>& f, size_t i)
{
    if (i >= f.size()) return 0;
    wchar_t* end = nullptr;
    const double v = std::wcstod(f[i].c_str(), &end);
    return std::isfinite(v) ? v : 0;
}

// Rounds half up and takes the size, kept to [0, 2^30]; false when not finite.
bool Needed(double ratio, int& out)
{
    if (!std::isfinite(ratio)) return false;
    const double n = std::fabs(std::trunc(ratio + 0.5));
    out = static_cast<int>(std::min(n, kNeededCap));
    return true;
}

// A first row or column: computed in double and kept inside [0, limit].
int FirstIndex(double value, int limit)
{
    if (!std::isfinite(value) || value <= 0) return value > 0 ? limit : 0;
    return static_cast<int>(std::min(std::trunc(value), double(std::max(limit, 0))));
}

// One past the last row or column of a walk that starts at `first` and spans `cells`
// (the window's size in cells), kept inside [first, limit].
int EndIndex(int first, double cells, int limit)
{
    if (!std::isfinite(cells) || cells < 0) return first;
    const double end = double(first) + std::ceil(cells) + 2;
    return static_cast<int>(std::clamp(end, double(first), double(std::max(limit, first))));
}

bool FileExists(const std::wstring& path)
{
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The file's size and modification time to the nanosecond; false when it has none.
bool StampOf(const std::wstring& path, TileStamp& stamp)
{
    const std::optional<std::string> host = ResolveHostPath(path);
    if (!host) return false;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(*host, error);
    if (error) return false;
    const auto modified = std::filesystem::last_write_time(*host, error);
    if (error) return false;
    stamp.size = size;
    stamp.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return true;
}

}  // namespace

void CRasterImage::Clear()
{
    bFirstLineZero = 1;
    originX_ = originY_ = 0;
    width_ = height_ = 0;
    pixelSizeX_ = pixelSizeY_ = 0;
    tileWidth_ = tileHeight_ = 0;
    levelCount_ = 0;
    levels_.clear();
    winMinX_ = winMaxX_ = winMinY_ = winMaxY_ = 0;
    viewLeft_ = viewTop_ = viewRight_ = viewBottom_ = 0;
    folder_.clear();
    loaded_ = false;
    tiles_.clear();
    selectedLevel_ = -1;
}

bool CRasterImage::ReadGeoref(const std::wstring& path)
{
    std::string bytes;
    if (!FileExists(path) || !ReadWholeFile(path, bytes, kMaxGeorefBytes)) return false;
    const std::wstring text = MbToWide(bytes);
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t n = 0; n < kMaxLines && start < text.size(); ++n) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.find(L'\r', start);
        if (end == std::wstring::npos) break;  // text after the last line end is not a line
        std::wstring line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty()) lines.push_back(std::move(line));
    }
    if (lines.size() < 6) return false;
    // A tile of no size would leave nothing to divide the view by: refuse the file
    // and keep what was loaded before.
    const std::vector<std::wstring> tile = Fields(lines[3]);
    const int tileWidth = FieldInt(tile, 0), tileHeight = FieldInt(tile, 1);
    if (tileWidth <= 0 || tileHeight <= 0) return false;
    const std::vector<std::wstring> size = Fields(lines[2]);
    const int width = FieldInt(size, 0), height = FieldInt(size, 1);
    if (width < 0 || height < 0) return false;
    const int levelCount = FieldInt(Fields(lines[4]), 0);
    const size_t take = std::min<size_t>(std::max(levelCount, 0), lines.size() - 5);
    std::vector<PyramidLevel> levels;
    for (size_t i = 0; i < take; ++i) {
        const std::vector<std::wstring> f = Fields(lines[5 + i]);
        const PyramidLevel level{FieldInt(f, 0), FieldInt(f, 1), FieldReal(f, 2), FieldReal(f, 3)};
        // Every tile holds at least one pixel of the image: a level of more tiles than
        // the image has pixels is not a pyramid of it.
        if (level.rows < 0 || level.columns < 0 || level.rows > height || level.columns > width) return false;
        levels.push_back(level);
    }

    Clear();
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos) folder_ = path.substr(0, slash + 1);
    bFirstLineZero = FieldInt(Fields(lines[0]), 0) == 0;
    const std::vector<std::wstring> origin = Fields(lines[1]);
    originX_ = FieldReal(origin, 0);
    originY_ = FieldReal(origin, 1);
    width_ = width;
    height_ = height;
    pixelSizeX_ = FieldReal(size, 2);
    pixelSizeY_ = FieldReal(size, 3);
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    levelCount_ = levelCount;
    levels_ = std::move(levels);
    loaded_ = true;
    return true;
}

bool CRasterImage::GetBounds(double& minX, double& maxX, double& minY, double& maxY) const
{
    if (!loaded_) return false;
    if (pixelSizeX_ < 1e-8 && pixelSizeY_ < 1e-8) return false;
    const RasterExtent e = GetExtent();
    minX = e.minX, maxX = e.maxX, minY = e.minY, maxY = e.maxY;
    return true;
}

RasterExtent CRasterImage::GetExtent() const
{
    const double x2 = originX_ - height_ * pixelSizeX_;
    const double y2 = originY_ + width_ * pixelSizeY_;
    return RasterExtent{std::min(originX_, x2), std::max(originX_, x2), std::min(originY_, y2), std::max(originY_, y2)};
}

void CRasterImage::SetWorldWindow(double minX, double maxX, double minY, double maxY)
{
    winMinX_ = minX, winMaxX_ = maxX, winMinY_ = minY, winMaxY_ = maxY;
}

void CRasterImage::SetViewRect(int left, int top, int right, int bottom)
{
    viewLeft_ = left, viewTop_ = top, viewRight_ = right, viewBottom_ = bottom;
}

bool CRasterImage::SelectTiles()
{
    tiles_.clear();
    selectedLevel_ = -1;
    if (tileWidth_ <= 0 || tileHeight_ <= 0 || levels_.empty()) return false;
    const int fitColumns = (viewRight_ - viewLeft_) / tileWidth_;
    const int fitRows = (viewBottom_ - viewTop_) / tileHeight_;

    int chosen = -1;
    for (size_t i = 0; i < levels_.size(); ++i) {
        const PyramidLevel& l = levels_[i];
        if (l.pixelSizeX < 1e-8 || l.pixelSizeY < 1e-8) continue;
        int columns = 0, rows = 0;
        if (!Needed((winMaxY_ - winMinY_) / (tileWidth_ * l.pixelSizeY), columns) ||
            !Needed((winMaxX_ - winMinX_) / (tileHeight_ * l.pixelSizeX), rows))
            return false;
        if (rows <= fitRows || columns <= fitColumns) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    if (chosen < 0) chosen = static_cast<int>(levels_.size()) - 1;
    const PyramidLevel& level = levels_[chosen];
    if (std::fabs(level.pixelSizeX) < 1e-8 || std::fabs(level.pixelSizeY) < 1e-8) return false;
    // Rows run down from the origin and columns to the east: a level whose pixels
    // step the other way has no tile in any window the walk below could find.
    if (level.pixelSizeX < 0 || level.pixelSizeY < 0) return false;
    selectedLevel_ = chosen;

    const double rowStep = tileHeight_ * level.pixelSizeX, columnStep = tileWidth_ * level.pixelSizeY;
    const int firstRow = FirstIndex((originX_ - winMaxX_) / std::fabs(rowStep), level.rows);
    const int firstColumn = FirstIndex((winMinY_ - originY_) / std::fabs(columnStep), level.columns);
    // The walk covers only the rows and columns the window can show (one more on each
    // side for rounding), and never more tiles than the screen can hold: each one is a
    // look-up on the file system, and a file's counts can be as large as an int.
    const int endRow = EndIndex(firstRow, (winMaxX_ - winMinX_) / rowStep, level.rows);
    const int endColumn = EndIndex(firstColumn, (winMaxY_ - winMinY_) / columnStep, level.columns);
    const int64_t walk = int64_t(endRow - firstRow) * (endColumn - firstColumn);
    if (walk > kMaxTilesShown || endRow - firstRow > std::max(viewBottom_ - viewTop_, 0) + 2 ||
        endColumn - firstColumn > std::max(viewRight_ - viewLeft_, 0) + 2)
        return false;
    for (int r = firstRow; r < endRow; ++r) {
        const double xa = originX_ - r * rowStep, xb = originX_ - (r + 1.0) * rowStep;
        const double lowX = std::min(xa, xb), highX = std::max(xa, xb);
        if (highX - winMinX_ < 1e-6) break;
        for (int c = firstColumn; c < endColumn; ++c) {
            const double ya = originY_ + c * columnStep, yb = originY_ + (c + 1.0) * columnStep;
            if (std::min(ya, yb) - winMaxY_ > 1e-6) break;
            wchar_t name[64];
            std::swprintf(name, 64, L"%d\\%dx%d.jpg", chosen, r, c);
            std::wstring path = folder_ + name;
            if (!FileExists(path)) continue;
            tiles_.push_back(TileRecord{tileWidth_, tileHeight_, lowX, highX, std::min(ya, yb), std::max(ya, yb),
                                        std::move(path)});
        }
    }
    return !tiles_.empty();
}

CRasterBackground::CRasterBackground() { Reset(); }

CRasterBackground::~CRasterBackground() { ReleaseLayer(); }

bool CRasterBackground::Load(const std::wstring& path, int flag)
{
    path_ = path;
    flag_ = flag;
    ReleaseLayer();
    return image_.ReadGeoref(path);
}

void CRasterBackground::Reset()
{
    flag_ = 0;
    path_.clear();
    image_.Clear();
    decodes_ = 0;
    steps_ = 0;
    mostHeld_ = 0;
    kept_.clear();
    keptBytes_ = 0;
    current_.reset();
    drawn_.clear();
    drawnAny_ = false;
    ReleaseLayer();
}

void CRasterBackground::ReleaseLayer()
{
    if (layer_) DeleteObject(layer_);
    layer_ = 0;
    layerBytes_ = 0;
    layerKey_.reset();
    todo_.clear();
    next_ = 0;
}

void CRasterBackground::NoteHeld(uint64_t extra)
{
    mostHeld_ = std::max(mostHeld_, layerBytes_ + keptBytes_ + extra);
}

bool CRasterBackground::Turned() const
{
    return par_ && par_->GetRotateUse() && std::fmod(par_->GetRotateAngle(), 360.0) != 0;
}

CRasterBackground::LayerKey CRasterBackground::KeyNow(int l, int t, int r, int b) const
{
    const GraphPoint start = par_->GetStartCor(), centre = par_->GetRotateCor();
    return LayerKey{l,
                    t,
                    r,
                    b,
                    start.dCoorx,
                    start.dCoory,
                    par_->GetScale(),
                    Turned() ? 1 : 0,
                    Turned() ? par_->GetRotateAngle() : 0,
                    Turned() ? centre.dCoorx : 0,
                    Turned() ? centre.dCoory : 0,
                    par_->GetBackColor()};
}

CRasterTile* CRasterBackground::TileFor(const TileRecord& record, DC& dc, bool& decoded)
{
    decoded = false;
    TileStamp stamp;
    if (!StampOf(record.path, stamp)) return nullptr;
    const int scale = CRasterTile::ScaleFor(record, par_->GetScale());
    auto kept = kept_.find(record.path);
    if (kept != kept_.end()) {
        // Kept and unchanged, and at least as fine as the window shows it.
        const bool fits = !kept->second.tile || kept->second.tile->Scale() <= scale;
        if (kept->second.stamp == stamp && fits) {
            CRasterTile* tile = kept->second.tile.get();
            if (tile) tile->SetTile(record);
            return tile;
        }
        keptBytes_ -= kept->second.bytes;
        kept_.erase(kept);
    }
    auto tile = std::make_unique<CRasterTile>(par_);
    tile->SetTile(record);
    tile->SetScale(scale);
    // While it decodes, the tile may hold its 24-bit picture beside the 32-bit bitmap.
    const uint64_t most = CRasterTile::TileBytes(record.tileWidth, record.tileHeight) /
                          (uint64_t(scale) * uint64_t(scale)) * 7 / 3;
    NoteHeld(most);
    const bool ready = tile->Prepare(dc);
    decoded = true;
    decodes_ += tile->Decoded();
    KeptTile entry{stamp, nullptr, 0};
    if (ready) {
        entry.bytes = uint64_t(std::max(tile->Width(), 0)) * uint64_t(std::max(tile->Height(), 0)) * 4;
        entry.tile = std::move(tile);
    }
    current_ = std::move(entry);
    return current_->tile.get();
}

void CRasterBackground::Done(const TileRecord& record)
{
    if (!current_) return;
    // Kept for later windows while the bound lets; a tile past it goes now.
    if (keptBytes_ + current_->bytes <= kKeptTileBytes) {
        keptBytes_ += current_->bytes;
        kept_[record.path] = std::move(*current_);
    }
    current_.reset();
}

std::vector<std::pair<std::wstring, TileStamp>> CRasterBackground::SelectedFiles(const CRasterImage& image)
{
    std::vector<std::pair<std::wstring, TileStamp>> files;
    for (const TileRecord& record : image.Tiles()) {
        TileStamp stamp;
        if (StampOf(record.path, stamp)) files.emplace_back(record.path, stamp);
    }
    return files;
}

bool CRasterBackground::ChangedSinceDraw() const
{
    if (!drawnAny_ || !image_.IsLoaded()) return false;
    if (Pending()) return true;
    // The same window again: the tiles it finds now, and their files as they are now.
    CRasterImage now = image_;
    if (!now.SelectTiles()) return !drawn_.empty();
    return SelectedFiles(now) != drawn_;
}

bool CRasterBackground::StartLayer(DC& dc, const LayerKey& key)
{
    ReleaseLayer();
    const int width = key.right - key.left, height = key.bottom - key.top;
    if (width <= 0 || height <= 0) return false;
    layer_ = CreateBitmap(width, height, 1, 32, nullptr);
    if (!layer_) return false;
    layerBytes_ = uint64_t(width) * uint64_t(height) * 4;
    layerKey_ = key;
    HDC memory = CreateCompatibleDC(0);
    DC* copy = DcFromHandle(memory);
    if (copy) {
        HGDIOBJ old = copy->SelectObject(layer_);
        // The tiles go over what lies under them: the map's background.
        copy->BitBlt(0, 0, width, height, &dc, key.left, key.top, SRCCOPY);
        copy->SelectObject(old);
    }
    DeleteDC(memory);
    drawnAny_ = true;
    drawn_.clear();
    if (!image_.SelectTiles()) return true;
    // The files' stamps are taken as each tile is drawn, within the steps' time.
    todo_ = image_.Tiles();
    // Tiles of other windows make room for this one's.
    for (auto it = kept_.begin(); it != kept_.end();) {
        const bool inView = std::any_of(todo_.begin(), todo_.end(), [&](const TileRecord& r) { return r.path == it->first; });
        if (inView) {
            ++it;
        } else {
            keptBytes_ -= it->second.bytes;
            it = kept_.erase(it);
        }
    }
    return true;
}

void CRasterBackground::Draw(DC& dc, int l, int t, int r, int b)
{
    ++steps_;
    if (!image_.IsLoaded() || !par_) {
        ReleaseLayer();
        return;
    }
    const LayerKey key = KeyNow(l, t, r, b);
    if (!layerKey_ || !(*layerKey_ == key) || (!Pending() && ChangedSinceDraw())) {
        if (Turned()) {
            // The level is chosen for the box the turned screen covers, at the screen's scale.
            const double scale = par_->GetScale();
            if (!(scale > 0) || r <= l || b <= t) {
                ReleaseLayer();
                return;
            }
            double minX = 0, maxX = 0, minY = 0, maxY = 0;
            const int corners[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
            for (int i = 0; i < 4; ++i) {
                double x, y;
                par_->ScreenToWorld(corners[i][0], corners[i][1], x, y);
                if (i == 0 || x < minX) minX = x;
                if (i == 0 || x > maxX) maxX = x;
                if (i == 0 || y < minY) minY = y;
                if (i == 0 || y > maxY) maxY = y;
            }
            image_.SetWorldWindow(minX, maxX, minY, maxY);
            image_.SetViewRect(l, t, l + static_cast<int>(std::min((maxY - minY) / scale, 1e6)),
                               t + static_cast<int>(std::min((maxX - minX) / scale, 1e6)));
        } else {
            double x1, y1, x2, y2;
            par_->ScreenToWorld(l, t, x1, y1);
            par_->ScreenToWorld(r, b, x2, y2);
            image_.SetWorldWindow(x2, x1, y1, y2);
            image_.SetViewRect(l, t, r, b);
        }
        if (!StartLayer(dc, key)) return;
    }
    DrawStep(l, t, r, b);
    HDC memory = CreateCompatibleDC(0);
    if (DC* layer = DcFromHandle(memory)) {
        HGDIOBJ old = layer->SelectObject(layer_);
        dc.BitBlt(l, t, r - l, b - t, layer, 0, 0, SRCCOPY);
        layer->SelectObject(old);
    }
    DeleteDC(memory);
}

void CRasterBackground::DrawStep(int l, int t, int r, int b)
{
    if (!Pending()) return;
    HDC memory = CreateCompatibleDC(0);
    DC* layer = DcFromHandle(memory);
    if (!layer) {
        DeleteDC(memory);
        return;
    }
    HGDIOBJ old = layer->SelectObject(layer_);
    // The layer's (0, 0) is the window's top-left corner.
    layer->SetViewportOrgEx(-l, -t);
    const auto start = std::chrono::steady_clock::now();
    const bool turned = Turned();
    bool decodedAny = false;
    // Later tiles are drawn over earlier ones.
    while (next_ < todo_.size()) {
        // Once the step's time is up, what is left waits for the next step; a kept
        // tile costs no time and is drawn now.
        if (stepMs_ > 0 && decodedAny &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(stepMs_) &&
            !kept_.contains(todo_[next_].path))
            break;
        const TileRecord& record = todo_[next_++];
        // Stamped before it is read: a file changed meanwhile is found changed at the next look.
        TileStamp stamp;
        if (StampOf(record.path, stamp)) drawn_.emplace_back(record.path, stamp);
        bool decoded = false;
        if (turned)
            DrawTurned(*layer, record, l, t, r, b, decoded);
        else
            DrawStraight(*layer, record, l, t, r, b, decoded);
        decodedAny = decodedAny || decoded;
        Done(record);
    }
    layer->SelectObject(old);
    DeleteDC(memory);
    if (!Pending()) {
        todo_.clear();
        next_ = 0;
    }
}

void CRasterBackground::DrawStraight(DC& layer, const TileRecord& record, int l, int t, int r, int b, bool& decoded)
{
    CRasterTile probe(par_);
    probe.SetTile(record);
    if (!probe.MapWindow(l, t, r, b)) return;
    if (CRasterTile* tile = TileFor(record, layer, decoded)) tile->Draw(layer, l, t, r, b);
}

// A turned map: each screen pixel the tile covers takes the tile pixel under it.
void CRasterBackground::DrawTurned(DC& layer, const TileRecord& record, int l, int t, int r, int b, bool& decoded)
{
    const double w = record.maxY - record.minY, h = record.maxX - record.minX;
    if (!(w > 0) || !(h > 0)) return;
    int left = r, top = b, right = l, bottom = t;
    const double tileCorners[4][2] = {{record.minX, record.minY}, {record.minX, record.maxY},
                                      {record.maxX, record.minY}, {record.maxX, record.maxY}};
    for (const auto& c : tileCorners) {
        int X, Y;
        par_->WorldToScreen(c[0], c[1], X, Y);
        left = std::min(left, X), right = std::max(right, X + 1);
        top = std::min(top, Y), bottom = std::max(bottom, Y + 1);
    }
    left = std::max(left, l), top = std::max(top, t), right = std::min(right, r), bottom = std::min(bottom, b);
    if (left >= right || top >= bottom) return;
    CRasterTile* tile = TileFor(record, layer, decoded);
    const std::shared_ptr<Surface> pixels = tile ? BitmapSurface(tile->Bitmap()) : nullptr;
    if (!pixels) return;  // a gap where the tile cannot be read
    const int tileWidth = tile->Width(), tileHeight = tile->Height(), scale = tile->Scale();
    for (int Y = top; Y < bottom; ++Y)
        for (int X = left; X < right; ++X) {
            double north, east;
            par_->ScreenToWorld(X, Y, north, east);
            if (north < record.minX || north >= record.maxX || east < record.minY || east >= record.maxY) continue;
            const int sx = static_cast<int>((east - record.minY) * record.tileWidth / w) / scale;
            const int sy = static_cast<int>((record.maxX - north) * record.tileHeight / h) / scale;
            // An edge tile may be smaller than the nominal size.
            if (sx < 0 || sy < 0 || sx >= tileWidth || sy >= tileHeight) continue;
            layer.SetPixel(X, Y, ColorFromPixel(pixels->At(sx, sy)));
        }
}
