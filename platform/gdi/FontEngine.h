// Realised fonts: FreeType faces of the one CJK-capable font that serves every
// face name, rendered in monochrome (no antialiasing) so pictures are exact.
// Heights follow the device: negative = character (em) height, positive = cell
// height, 0 = a default cell. Weight 600 and above is drawn bold; lfWidth scales
// the characters horizontally; lfEscapement turns the baseline (tenths of a
// degree, counter-clockwise).
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Where the font is read from; set before the first font is made (tests of a missing font).
void SetFontFilePath(const std::string& path);
std::string FontFilePath();

struct Glyph {
    int left = 0;    // bitmap offset from the pen position, x to the right
    int top = 0;     // rows above the baseline (screen y grows down)
    int width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> bits; // 1 bit per pixel, most significant first
    int advance = 0;           // pixels along the baseline
    double penX = 0, penY = 0; // rotated advance vector (screen axes)
};

class FontFace {
public:
    // Null when the font file cannot be read.
    static std::shared_ptr<FontFace> Create(const LOGFONTW& font);
    // As Create, but a face made lately for the same font is handed out again with
    // its rendered glyphs: code that makes a font for each drawing call (map labels)
    // then renders each glyph once, not on every call.
    static std::shared_ptr<FontFace> Shared(const LOGFONTW& font);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Glyphs are made on first use and kept; the reference stays valid for the face's life.
    const Glyph& GetGlyph(char32_t c);

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int Height() const { return ascent_ + descent_; }
    int InternalLeading() const { return internalLeading_; }
    int AveCharWidth() const { return aveCharWidth_; }
    int MaxCharWidth() const { return maxCharWidth_; }
    bool Rotated() const { return rotated_; }
    double Cos() const { return cos_; }
    double Sin() const { return sin_; }
    LONG Weight() const { return weight_; }

private:
    FontFace() = default;
    void Render(char32_t c, Glyph& g);

    struct FaceHandle;
    std::unique_ptr<FaceHandle> face_;
    std::mutex mutex_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    int ascent_ = 0, descent_ = 0, internalLeading_ = 0, aveCharWidth_ = 0, maxCharWidth_ = 0;
    bool bold_ = false, rotated_ = false;
    double cos_ = 1, sin_ = 0;
    LONG weight_ = FW_NORMAL;
};
