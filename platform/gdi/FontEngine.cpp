#include "platform/gdi/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr double kMaxEm = 1024; // larger requests are drawn at this size, never allocated bigger
constexpr int kDefaultCellHeight = 16;

struct Library {
    std::mutex mutex;
    FT_Library ft = nullptr;
    std::string path = kDefaultFontFile;
    std::shared_ptr<std::vector<unsigned char>> data;
    bool loadFailed = false;
};

// The whole font file in one read of its size (a CJK font is megabytes: grown
// a byte at a time it was copied over and over at the first text drawn).
std::vector<unsigned char> ReadFontFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return {};
    return bytes;
}

Library& Lib()
{
    static Library lib;
    return lib;
}

} // namespace

struct FontFace::FaceHandle {
    std::shared_ptr<std::vector<unsigned char>> data;
    FT_Face face = nullptr;
};

// Faces handed out lately, most recent first.
struct RecentFaces {
    static constexpr size_t kKept = 32;
    std::mutex mutex;
    std::vector<std::pair<LOGFONTW, std::shared_ptr<FontFace>>> faces;
};

// Never destroyed: its faces would outlive the library they were made by.
RecentFaces& Recent()
{
    static RecentFaces* recent = new RecentFaces;
    return *recent;
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Faces of another font file must not be handed out; they are let go outside the
// lock (a face's end takes the library's lock).
void ForgetRecentFaces()
{
    std::vector<std::pair<LOGFONTW, std::shared_ptr<FontFace>>> old;
    std::lock_guard lock(Recent().mutex);
    old.swap(Recent().faces);
}

void SetFontFilePath(const std::string& path)
{
    {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        lib.path = path;
        lib.data.reset();
        lib.loadFailed = false;
    }
    ForgetRecentFaces();
}

std::shared_ptr<FontFace> FontFace::Shared(const LOGFONTW& font)
{
    RecentFaces& recent = Recent();
    {
        std::lock_guard lock(recent.mutex);
        for (size_t i = 0; i < recent.faces.size(); ++i) {
            if (!SameFont(recent.faces[i].first, font)) continue;
            std::rotate(recent.faces.begin(), recent.faces.begin() + static_cast<ptrdiff_t>(i),
                        recent.faces.begin() + static_cast<ptrdiff_t>(i) + 1);
            return recent.faces.front().second;
        }
    }
    std::shared_ptr<FontFace> face = Create(font);
    if (!face) return face;
    std::shared_ptr<FontFace> dropped;
    {
        std::lock_guard lock(recent.mutex);
        recent.faces.insert(recent.faces.begin(), {font, face});
        if (recent.faces.size() > RecentFaces::kKept) {
            dropped = std::move(recent.faces.back().second);
            recent.faces.pop_back();
        }
    }
    return face;
}

std::string FontFilePath()
{
    Library& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return lib.path;
}

std::shared_ptr<FontFace> FontFace::Create(const LOGFONTW& lf)
{
    Library& lib = Lib();
    std::unique_ptr<FaceHandle> handle(new FaceHandle);
    {
        std::lock_guard lock(lib.mutex);
        if (!lib.ft && FT_Init_FreeType(&lib.ft) != 0)
            return nullptr;
        if (!lib.data && !lib.loadFailed) {
            auto bytes = std::make_shared<std::vector<unsigned char>>(ReadFontFile(lib.path));
            if (bytes->empty())
                lib.loadFailed = true;
            else
                lib.data = bytes;
        }
        if (!lib.data)
            return nullptr;
        handle->data = lib.data;
        if (FT_New_Memory_Face(lib.ft, handle->data->data(), static_cast<FT_Long>(handle->data->size()), 0,
                               &handle->face) != 0)
            return nullptr;
    }
    FT_Face face = handle->face;
    std::shared_ptr<FontFace> font(new FontFace);
    font->face_ = std::move(handle);

    const double upem = face->units_per_EM ? face->units_per_EM : 1000;
    double winAscent = face->ascender, winDescent = -face->descender, avgWidth = upem / 2;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
        if (os2->xAvgCharWidth > 0)
            avgWidth = os2->xAvgCharWidth;
    }
    const double cellUnits = std::max(1.0, winAscent + winDescent);

    const int cell = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
    double em = cell < 0 ? -static_cast<double>(cell) : cell * upem / cellUnits;
    em = std::clamp(em, 1.0, kMaxEm);
    double emX = em;
    if (lf.lfWidth > 0)
        emX = std::clamp(em * lf.lfWidth / (avgWidth * em / upem), 1.0, kMaxEm);

    font->ascent_ = static_cast<int>(std::lround(winAscent * em / upem));
    font->descent_ = static_cast<int>(std::lround(winDescent * em / upem));
    if (cell > 0 && cell <= kMaxEm)
        font->descent_ = cell - font->ascent_;
    font->internalLeading_ = std::max(0, font->ascent_ + font->descent_ - static_cast<int>(std::lround(em)));
    font->aveCharWidth_ = lf.lfWidth > 0 ? lf.lfWidth : static_cast<int>(std::lround(avgWidth * emX / upem));
    font->maxCharWidth_ = static_cast<int>(std::lround(face->max_advance_width * emX / upem));
    font->weight_ = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    font->bold_ = font->weight_ >= FW_SEMIBOLD;

    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)), static_cast<FT_F26Dot6>(std::lround(em * 64)),
                     72, 72);
    const int tenths = ((lf.lfEscapement % 3600) + 3600) % 3600;
    if (tenths != 0) {
        const double a = tenths / 10.0 * std::numbers::pi / 180.0;
        font->rotated_ = true;
        font->cos_ = std::cos(a);
        font->sin_ = std::sin(a);
        FT_Matrix m;
        m.xx = static_cast<FT_Fixed>(std::lround(font->cos_ * 65536));
        m.xy = static_cast<FT_Fixed>(std::lround(-font->sin_ * 65536));
        m.yx = static_cast<FT_Fixed>(std::lround(font->sin_ * 65536));
        m.yy = m.xx;
        FT_Set_Transform(face, &m, nullptr);
    }
    return font;
}

FontFace::~FontFace()
{
    if (face_ && face_->face) {
        Library& lib = Lib();
        std::lock_guard lock(lib.mutex);
        FT_Done_Face(face_->face);
    }
}

const Glyph& FontFace::GetGlyph(char32_t c)
{
    std::lock_guard lock(mutex_);
    auto it = glyphs_.find(c);
    if (it != glyphs_.end())
        return it->second;
    Glyph& g = glyphs_[c];
    Render(c, g);
    return g;
}

void FontFace::Render(char32_t c, Glyph& g)
{
    FT_Face face = face_->face;
    if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    if (bold_)
        FT_GlyphSlot_Embolden(slot);
    if (rotated_)
        g.advance = static_cast<int>(std::lround(slot->linearHoriAdvance / 65536.0));
    else
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (bold_ && rotated_)
        g.advance += std::max(1, static_cast<int>(face->size->metrics.y_ppem / 24));
    g.penX = g.advance * cos_;
    g.penY = -g.advance * sin_;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.rows == 0 || bm.width == 0)
        return;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.pitch = (g.width + 7) / 8;
    g.bits.resize(static_cast<size_t>(g.pitch) * g.height);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        if (bm.pitch < 0)
            src = bm.buffer + static_cast<ptrdiff_t>(g.height - 1 - y) * -bm.pitch;
        std::memcpy(g.bits.data() + static_cast<size_t>(y) * g.pitch, src, g.pitch);
    }
}
