#include "mapview/raster/RasterTile.h"

#include <algorithm>
#include <cmath>

#include "image/DibImage.h"
#include "mapview/view/GraphPar.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

bool CRasterTile::MapWindow(int l, int t, int r, int b)
{
    source_ = dest_ = RECT{};
    if (!par_) return false;
    double p1x, p1y, p2x, p2y;
    par_->ScreenToWorld(l, t, p1x, p1y);
    par_->ScreenToWorld(r, b, p2x, p2y);
    const double left = std::max(tile_.minY, p1y), right = std::min(tile_.maxY, p2y);
    const double top = std::min(tile_.maxX, p1x), bottom = std::max(tile_.minX, p2x);
    if (left - right > 0.0001 || bottom - top > 0.0001) return false;
    int dl, dt, dr, db;
    par_->WorldToScreen(top, left, dl, dt);
    par_->WorldToScreen(bottom, right, dr, db);
    dest_ = RECT{dl, dt, dr, db};
    const double w = tile_.maxY - tile_.minY, h = tile_.minX - tile_.maxX;
    if (w == 0 || h == 0) return false;
    source_.left = static_cast<LONG>((left - tile_.minY) * tile_.tileWidth / w);
    source_.right = static_cast<LONG>((right - tile_.minY) * tile_.tileWidth / w);
    source_.top = static_cast<LONG>((top - tile_.maxX) * tile_.tileHeight / h);
    source_.bottom = static_cast<LONG>((bottom - tile_.maxX) * tile_.tileHeight / h);
    return source_.right != source_.left && source_.bottom != source_.top && dest_.right != dest_.left &&
           dest_.bottom != dest_.top;
}

uint64_t CRasterTile::TileBytes(int tileWidth, int tileHeight)
{
    if (tileWidth <= 0 || tileHeight <= 0) return 0;
    const uint64_t stride = (uint64_t(tileWidth) * 24 + 31) / 32 * 4;
    return std::min(stride * uint64_t(tileHeight), kMostTileBytes);
}

bool CRasterTile::FitsTileSet() const
{
    const size_t dot = tile_.path.rfind(L'.');
    if (dot == std::wstring::npos || CDibImage::GetTypeFromExtension(tile_.path.substr(dot + 1)) != DIB_TYPE_JPG)
        return false;
    // The header alone: a JPEG's size is known before any of its pixels is decoded.
    CDibImage header;
    header.SetEscape(-1);
    if (!header.LoadAs(tile_.path, DIB_TYPE_JPG)) return false;
    return header.GetWidth() >= 1 && header.GetHeight() >= 1 && header.GetWidth() <= uint32_t(tile_.tileWidth) &&
           header.GetHeight() <= uint32_t(tile_.tileHeight);
}

bool CRasterTile::Prepare(DC& dc)
{
    if (IsRendered()) return true;
    decoded_ = true;
    // A tile is what the tile set names it, a JPEG of at most the set's tile size; any
    // other file is a gap, refused before its pixels are decoded.
    const uint64_t limit = TileBytes(tile_.tileWidth, tile_.tileHeight);
    if (limit == 0 || !FitsTileSet()) return false;
    SetDecodeLimit(limit);
    SetJpegScale(scale_);
    if (!Load(tile_.path) || !Render(static_cast<HDC>(dc.handle), 0)) return false;
    DropDecoded();
    return true;
}

int CRasterTile::ScaleFor(const TileRecord& record, double metresPerPixel)
{
    if (!(metresPerPixel > 0)) return 1;
    const double screenWidth = (record.maxY - record.minY) / metresPerPixel;
    const double screenHeight = (record.maxX - record.minX) / metresPerPixel;
    int scale = 8;
    while (scale > 1 && (record.tileWidth / scale < screenWidth || record.tileHeight / scale < screenHeight)) scale /= 2;
    return scale;
}

bool CRasterTile::Draw(DC& dc, int l, int t, int r, int b)
{
    if (!MapWindow(l, t, r, b) || !Prepare(dc)) return false;
    DC* picture = DcFromHandle(MemoryDC());
    if (!picture) return false;
    // The source is in the tile's own pixels; the picture may be decoded smaller.
    RECT s{source_.left / scale_, source_.top / scale_, (source_.right + scale_ - 1) / scale_,
           (source_.bottom + scale_ - 1) / scale_};
    RECT o = dest_;
    // An edge tile may be smaller than the nominal size: take only the pixels it
    // has and shrink the destination in proportion, keeping the stretch.
    const auto clip = [](LONG& s0, LONG& s1, LONG& o0, LONG& o1, int limit) {
        const double k = double(o1 - o0) / double(s1 - s0);
        s0 = std::clamp<LONG>(s0, 0, limit);
        const LONG end = std::clamp<LONG>(s1, 0, limit);
        if (end != s1) o1 = o0 + static_cast<LONG>(std::lround((end - s0) * k));
        s1 = end;
    };
    clip(s.left, s.right, o.left, o.right, Width());
    clip(s.top, s.bottom, o.top, o.bottom, Height());
    if (s.right <= s.left || s.bottom <= s.top || o.right == o.left || o.bottom == o.top) return false;
    return dc.StretchBlt(o.left, o.top, o.right - o.left, o.bottom - o.top, picture, s.left, s.top, s.right - s.left,
                         s.bottom - s.top, SRCCOPY) != FALSE;
}

void CRasterTile::Release()
{
    Unload();
    source_ = RECT{};
    decoded_ = false;
}
