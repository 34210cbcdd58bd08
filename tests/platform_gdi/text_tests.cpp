// Fonts and text: sizes, extents (checked against the font's own metrics read by
// fontTools), monochrome rendering, alignment, DrawText layout and clipping.
#include "platform/base/Text.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/TextWrap.h"
#include "tests/platform_gdi/GdiTestUtil.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace {

// Checks text output by measuring strings and by looking at the pixels that drawing them changes.
// Expected widths come from outside the code under test: ReadAdvances runs fontTools on the same
// font file, and the first test scales those advances to pixels. Later tests mostly take Extent as
// the measure and check where alignment, DrawText, wrapping, clipping and rotation put a cell of
// that size. A common trick is a black background in opaque mode, which makes the bounds of the
// changed pixels equal the bounds of the text cell. Fonts are selected into a canvas's DC and
// replaced by the stock font at the end.
constexpr const wchar_t* kAscii = L"Hello, Surveyor! 0123";
constexpr const wchar_t* kChinese = L"中文测试坐标";

// Advance widths in font units and units per em, read by fontTools from the font file.
struct FontUnits {
    // Stays 0 when the font could not be read, which the caller's check against 2048 turns into a
    // failure.
    int unitsPerEm = 0;
    std::map<wchar_t, int> advance;
};

// Passes the characters as decimal codes to a short Python script and reads back one line with the
// units per em, then one "code advance" line per character. A character the font lacks ends the
// script early and so has no entry in the map, where at() then throws.
FontUnits ReadAdvances(const std::wstring& chars)
{
    std::ostringstream codes;
    for (wchar_t c : chars)
        codes << static_cast<unsigned>(c) << ",";
    // Error output is merged into the pipe. If Python or fontTools fails to start, the first line
    // is a message, atoi gives 0 for it, and the size check reports the problem.
    const std::string cmd = "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTCollection; "
                            "f=TTCollection('" + FontFilePath() + "').fonts[0]; m=f.getBestCmap(); "
                            "print(f['head'].unitsPerEm); "
                            "[print(c, f['hmtx'][m[c]][0]) for c in [" + codes.str() + "]]\" 2>&1";
    FontUnits units;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return units;
    char line[256];
    if (std::fgets(line, sizeof line, p))
        units.unitsPerEm = std::atoi(line);
    while (std::fgets(line, sizeof line, p)) {
        unsigned code = 0;
        int adv = 0;
        // Lines that are not two numbers, such as those of an error trace, are skipped.
        if (std::sscanf(line, "%u %d", &code, &adv) == 2)
            units.advance[static_cast<wchar_t>(code)] = adv;
    }
    pclose(p);
    return units;
}

// Owns one font handle for the length of a scope and converts to HFONT, so it can go straight into
// SelectObject. A font should not be deleted while a DC still holds it, hence the SelectObject
// calls with SYSTEM_FONT before scopes close. The escapement is passed twice, as escapement and as
// orientation, so the glyphs turn together with the baseline.
class Font {
public:
    explicit Font(int height, int weight = FW_NORMAL, int width = 0, int escapement = 0)
        : font_(CreateFont(height, width, escapement, escapement, weight, 0, 0, 0, 0, 4, 0, 3, 0, L"Tahoma"))
    {
    }
    ~Font() { DeleteObject(font_); }
    operator HFONT() const { return font_; }

private:
    HFONT font_;
};

// Measures a zero-terminated string with the font now selected in dc, so the result changes with
// each SelectObject.
SIZE Extent(DC& dc, const wchar_t* text)
{
    SIZE s{};
    dc.GetTextExtentPoint32(text, static_cast<int>(std::wcslen(text)), &s);
    return s;
}

TEST(Text, ExtentsFollowTheFontsAdvanceWidths)
{
    const FontUnits units = ReadAdvances(std::wstring(kAscii) + kChinese);
    ASSERT_EQ(units.unitsPerEm, 2048) << "fontTools (python3-fonttools) must read " << FontFilePath();
    for (int em : {12, 20, 32}) {
        SCOPED_TRACE(em);
        Canvas canvas(8, 8);
        Font font(-em);
        canvas.dc().SelectObject(font);
        // Chinese characters are one em wide in this font: exact.
        int chinese = 0;
        for (const wchar_t* c = kChinese; *c; ++c)
            chinese += units.advance.at(*c) * em / units.unitsPerEm;
        EXPECT_EQ(Extent(canvas.dc(), kChinese).cx, chinese);
        // Latin advances are hinted to whole pixels: each near the scaled width,
        // and a string is the sum of its characters.
        int sum = 0;
        for (const wchar_t* c = kAscii; *c; ++c) {
            const wchar_t one[2] = {*c, 0};
            const int w = Extent(canvas.dc(), one).cx;
            // The width is compared with the unrounded scaled advance, so 1.5 pixels must cover
            // both rounding and hinting.
            EXPECT_NEAR(w, double(units.advance.at(*c)) * em / units.unitsPerEm, 1.5) << char(*c);
            sum += w;
        }
        EXPECT_EQ(Extent(canvas.dc(), kAscii).cx, sum);
        int fit = 0;
        int partial[32] = {};
        SIZE all{};
        // The limit is three and a half characters, for em 20 it is 70 pixels: three take 60 and a
        // fourth would need 80. The partial widths are running totals and go on past the limit, so
        // the sixth equals the full width.
        canvas.dc().GetTextExtentExPoint(kChinese, 6, em * 3 + em / 2, &fit, partial, &all);
        EXPECT_EQ(fit, 3);
        EXPECT_EQ(partial[5], all.cx);
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
}

// A height of -20 asks for 20 pixels without the internal leading, so the cell comes out taller by
// that leading; a height of 20 asks for a cell of 20 with the leading included.
TEST(Text, HeightsAreCharacterHeightWhenNegativeAndCellHeightWhenPositive)
{
    Canvas canvas(8, 8);
    for (int h : {12, 20, 22, 24, 26, 28, 32, 48, 64}) {
        TEXTMETRICW tm{};
        Font negative(-h);
        canvas.dc().SelectObject(negative);
        ASSERT_TRUE(canvas.dc().GetTextMetrics(&tm));
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, h);
        EXPECT_EQ(Extent(canvas.dc(), kChinese).cy, tm.tmHeight);
        Font positive(h);
        canvas.dc().SelectObject(positive);
        canvas.dc().GetTextMetrics(&tm);
        EXPECT_EQ(tm.tmHeight, h);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, h);
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    // Point fonts at 96 dpi: 9 pt is 12 pixels of character height.
    HFONT point = CreatePointFont(90, L"宋体");
    LOGFONTW lf{};
    ASSERT_EQ(GetObject(point, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -12);
    DeleteObject(point);
    // MulDiv rounds to nearest: 26.67 becomes 27, where plain integer division would give 26.
    EXPECT_EQ(MulDiv(20, 96, 72), 27);
}

TEST(Text, GlyphsAreMonochromeAndOpaqueModeFillsTheCell)
{
    for (int mode : {TRANSPARENT, OPAQUE}) {
        Canvas canvas(200, 40);
        Font font(-20);
        canvas.dc().SelectObject(font);
        canvas.dc().SetTextColor(RGB(0, 0, 200));
        canvas.dc().SetBkColor(RGB(250, 250, 0));
        canvas.dc().SetBkMode(mode);
        const std::wstring text = std::wstring(L"Ag") + kChinese;
        canvas.dc().TextOut(10, 5, text.c_str(), static_cast<int>(text.size()));
        const SIZE size = Extent(canvas.dc(), text.c_str());
        const PixelSet ink = canvas.WithColor(RGB(0, 0, 200));
        EXPECT_GT(ink.size(), 100u);
        const Box box = Bounds(canvas.Changed());
        EXPECT_GE(box.left, 10);
        EXPECT_GE(box.top, 5);
        // The cell covers 10 up to but not including 10 + cx, so the last column that may change
        // is 10 + cx - 1.
        EXPECT_LT(box.right, 10 + size.cx);
        EXPECT_LT(box.bottom, 5 + size.cy);
        if (mode == OPAQUE) {
            EXPECT_EQ(box, (Box{10, 5, 10 + size.cx - 1, 5 + size.cy - 1}));
            EXPECT_EQ(canvas.Changed().size(), size_t(size.cx) * size.cy);
            // Text and background pixels add up to the full cell, which leaves no room for a
            // blended third colour.
            EXPECT_EQ(ink.size() + canvas.WithColor(RGB(250, 250, 0)).size(), size_t(size.cx) * size.cy);
        } else {
            EXPECT_EQ(canvas.Changed(), ink) << "no pixel between text and background colour";
        }
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
}

TEST(Text, TextAlignPlacesTheCellAroundTheReferencePoint)
{
    struct Case {
        UINT align;
        // -1 moves the cell back by half its size and -2 by all of it, so TA_CENTER has dx = -1
        // and TA_BOTTOM has dy = -2.
        int dx, dy; // cell's top-left relative to the point, in units of (cx, cy) halves
    } cases[] = {
        {TA_TOP | TA_LEFT, 0, 0},    {TA_TOP | TA_CENTER, -1, 0},    {TA_TOP | TA_RIGHT, -2, 0},
        {TA_BOTTOM | TA_LEFT, 0, -2}, {TA_BOTTOM | TA_CENTER, -1, -2}, {TA_BOTTOM | TA_RIGHT, -2, -2},
    };
    for (const Case& c : cases) {
        Canvas canvas(300, 80);
        Font font(-24);
        canvas.dc().SelectObject(font);
        // Text and background are both black, so the whole cell changes and its bounds can be
        // compared exactly, whatever the glyph shapes.
        canvas.dc().SetBkColor(RGB(0, 0, 0));
        canvas.dc().SetTextColor(RGB(0, 0, 0));
        canvas.dc().SetTextAlign(c.align);
        canvas.dc().TextOut(150, 40, L"Align 对齐", 8);
        const SIZE s = Extent(canvas.dc(), L"Align 对齐");
        // The half width is cut down: a cell 101 wide centred on 150 starts at 150 - 50 = 100.
        const int left = 150 + (c.dx == -1 ? -(s.cx / 2) : c.dx == -2 ? -s.cx : 0);
        const int top = 40 + (c.dy == -2 ? -s.cy : 0);
        EXPECT_EQ(Bounds(canvas.Changed()), (Box{left, top, left + s.cx - 1, top + s.cy - 1})) << "align " << c.align;
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    Canvas canvas(300, 80);
    Font font(-24);
    canvas.dc().SelectObject(font);
    canvas.dc().SetBkColor(RGB(0, 0, 0));
    canvas.dc().SetTextAlign(TA_BASELINE);
    canvas.dc().TextOut(10, 40, L"x", 1);
    TEXTMETRICW tm{};
    canvas.dc().GetTextMetrics(&tm);
    // With TA_BASELINE the point lies on the baseline, so the cell starts one ascent above it.
    EXPECT_EQ(Bounds(canvas.Changed()).top, 40 - tm.tmAscent);
    canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
}

TEST(Text, DrawTextCentresVerticallyOnlyOnSingleLines)
{
    Canvas canvas(8, 8);
    Font font(-20);
    canvas.dc().SelectObject(font);
    const SIZE s = Extent(canvas.dc(), L"N");
    struct Case {
        UINT format;
        int top;
    } cases[] = {
        {DT_SINGLELINE | DT_VCENTER | DT_CENTER, 10 + (100 - s.cy) / 2},
        {DT_VCENTER | DT_CENTER, 10}, // as on the device: ignored without DT_SINGLELINE
        {DT_SINGLELINE | DT_BOTTOM, 110 - s.cy},
        {DT_BOTTOM, 10},
        {DT_TOP | DT_CENTER, 10},
    };
    for (const Case& c : cases) {
        Canvas out(200, 130);
        out.dc().SelectObject(font);
        out.dc().SetBkColor(RGB(0, 0, 0));
        RECT r{20, 10, 180, 110};
        const int height = out.dc().DrawText(L"N", 1, &r, c.format);
        const Box b = Bounds(out.Changed());
        EXPECT_EQ(b.top, c.top) << "format " << c.format;
        EXPECT_EQ(b.bottom, c.top + s.cy - 1);
        // DrawText returns the distance from the top of the rectangle to the bottom of the text,
        // not just the line height: for a 24 pixel line centred vertically 38 + 24 = 62.
        EXPECT_EQ(height, c.top - 10 + s.cy);
        const int left = (c.format & DT_CENTER) ? 20 + (160 - s.cx) / 2 : 20;
        EXPECT_EQ(b.left, left);
        out.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
}

TEST(Text, DrawTextBreaksLinesAtCrLfAndMeasuresThem)
{
    Canvas canvas(300, 200);
    Font font(-16);
    canvas.dc().SelectObject(font);
    // CR LF counts as one break and a lone LF or CR as one each, so this is four lines.
    const wchar_t* text = L"one\r\nlonger line\nx\rend";
    // The starting size of 1 x 1 must not matter: DT_CALCRECT widens the rectangle to the longest
    // line and draws nothing.
    RECT calc{5, 5, 6, 6};
    EXPECT_EQ(canvas.dc().DrawText(text, -1, &calc, DT_CALCRECT), 4 * Extent(canvas.dc(), L"x").cy);
    EXPECT_EQ(calc.right - calc.left, Extent(canvas.dc(), L"longer line").cx);
    RECT r{5, 5, 295, 195};
    canvas.dc().SetBkColor(RGB(0, 0, 0));
    const int cy = Extent(canvas.dc(), L"x").cy;
    EXPECT_EQ(canvas.dc().DrawText(text, -1, &r, DT_RIGHT), 4 * cy);
    const Box b = Bounds(canvas.Changed());
    // The right edge, 295, is exclusive, so flush-right lines end in column 294.
    EXPECT_EQ(b.right, 294);
    EXPECT_EQ(b.bottom, 5 + 4 * cy - 1);
    canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
}

// DT_WORDBREAK: Latin text breaks after blanks (dropping them), Chinese text between characters but never
// before a closing mark, a word wider than the line keeps a line of its own.
TEST(Text, WordBreakWrapsIntoTheRectanglesWidth)
{
    // Each character 10 pixels wide, so the lines are easy to read off.
    const auto ten = [](wchar_t) { return 10; };
    struct Case {
        const wchar_t* text;
        int width;
        std::vector<std::wstring> lines;
    };
    // At 10 pixels a character, width 120 holds 12. "Open File Failed," needs 17 and breaks after
    // "File", while "Please Check" is exactly 12 and stays whole. Empty text still gives one empty
    // line, not none.
    const Case cases[] = {
        {L"fits on one", 200, {L"fits on one"}},
        {L"Open File Failed, Please Check it!", 120, {L"Open File", L"Failed,", L"Please Check", L"it!"}},
        {L"a verylongword b", 60, {L"a", L"verylongword", L"b"}},
        // Six characters fit, but the mark may not start a line: it takes the last character with it.
        {L"\u6253\u5F00\u6587\u4EF6\u5931\u8D25\uFF01", 60,
         {L"\u6253\u5F00\u6587\u4EF6\u5931", L"\u8D25\uFF01"}},
        {L"", 50, {L""}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> lines;
        const std::wstring_view t(c.text);
        // A span is a half-open range of indices into t, so its length is end - begin.
        for (const TextSpan& s : WrapLine(t, c.width, ten))
            lines.emplace_back(t.substr(s.begin, s.end - s.begin));
        EXPECT_EQ(lines, c.lines) << WideToUtf8(c.text);
    }
    // DrawText measures the wrapped lines.
    Canvas canvas(300, 200);
    Font font(-16);
    canvas.dc().SelectObject(font);
    const int cy = Extent(canvas.dc(), L"x").cy, two = Extent(canvas.dc(), L"two words").cx;
    // One pixel less than "two words" needs, which forces a break at the blank. The result is then
    // only as wide as "words", the longer of the two lines.
    RECT calc{0, 0, two - 1, 0};
    EXPECT_EQ(canvas.dc().DrawText(L"two words", -1, &calc, DT_CALCRECT | DT_WORDBREAK), 2 * cy);
    EXPECT_EQ(calc.right, Extent(canvas.dc(), L"words").cx);
    canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
}

TEST(Text, TextIsClippedToTheRectangleUnlessToldNot)
{
    Font font(-32);
    const wchar_t* wide = L"WWWW宽宽宽宽";
    {
        Canvas canvas(300, 100);
        canvas.dc().SelectObject(font);
        // The rectangle is 30 wide, but the four Chinese characters alone take 128 pixels, so
        // centred text runs past both sides. That lets the clipped case and the DT_NOCLIP case
        // below test left and right at once.
        RECT r{100, 30, 130, 60};
        canvas.dc().DrawText(wide, -1, &r, DT_CENTER | DT_TOP);
        const Box b = Bounds(canvas.Changed());
        EXPECT_GE(b.left, 100);
        EXPECT_LE(b.right, 129);
        EXPECT_GE(b.top, 30);
        EXPECT_LE(b.bottom, 59);
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas canvas(300, 100);
        canvas.dc().SelectObject(font);
        RECT r{100, 30, 130, 60};
        canvas.dc().DrawText(wide, -1, &r, DT_CENTER | DT_TOP | DT_NOCLIP);
        const Box b = Bounds(canvas.Changed());
        EXPECT_LT(b.left, 100);
        EXPECT_GT(b.right, 129);
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas canvas(300, 100);
        canvas.dc().SelectObject(font);
        canvas.dc().SetBkMode(TRANSPARENT);
        RECT r{50, 20, 90, 70};
        // The text starts at x = 10, left of the rectangle, so clipping has to cut its beginning
        // as well as its end.
        canvas.dc().ExtTextOut(10, 25, ETO_CLIPPED, &r, wide, 8);
        const Box b = Bounds(canvas.Changed());
        EXPECT_GE(b.left, 50);
        EXPECT_LE(b.right, 89);
        canvas.dc().SetBkColor(RGB(1, 2, 3));
        // ETO_OPAQUE fills the rectangle even without text and although the background mode is
        // TRANSPARENT: 40 x 50 pixels.
        canvas.dc().ExtTextOut(0, 0, ETO_OPAQUE, &r, nullptr, 0);
        EXPECT_EQ(canvas.WithColor(RGB(1, 2, 3)).size(), 40u * 50u);
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
}

TEST(Text, EscapementTurnsTheBaselineAndWidthScalesCharacters)
{
    const wchar_t* text = L"Rotated text";
    Canvas plain(8, 8);
    Font regular(-20);
    plain.dc().SelectObject(regular);
    const SIZE s = Extent(plain.dc(), text);
    {
        // 90 degrees: the text runs upwards from the reference point, its cell to the right.
        Canvas canvas(100, 300);
        // Escapement is in tenths of a degree, anticlockwise, so 900 is a quarter turn.
        Font up(-20, FW_NORMAL, 0, 900);
        canvas.dc().SelectObject(up);
        canvas.dc().SetBkColor(RGB(0, 0, 0));
        canvas.dc().TextOut(30, 250, text, 12);
        const Box b = Bounds(canvas.Changed());
        const SIZE r = Extent(canvas.dc(), text);
        // Extents are still measured along the baseline, so a turned string keeps its width apart
        // from hinting; half a pixel for each of 12 characters allows 6.
        EXPECT_NEAR(r.cx, s.cx, 12 * 0.5); // unhinted advances when turned
        EXPECT_EQ(r.cy, s.cy);
        // Length and height change places on the surface: the text's width is now the vertical
        // size of the box.
        EXPECT_NEAR(b.bottom - b.top + 1, r.cx, 1);
        EXPECT_NEAR(b.right - b.left + 1, s.cy, 1);
        EXPECT_NEAR(b.bottom, 249, 1);
        EXPECT_NEAR(b.left, 30, 1);
        canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    {
        TEXTMETRICW tm{};
        plain.dc().GetTextMetrics(&tm);
        // The width parameter is an average character width, so twice the regular average should
        // double the string but leave its height alone.
        Font wide(-20, FW_NORMAL, tm.tmAveCharWidth * 2);
        plain.dc().SelectObject(wide);
        const SIZE w = Extent(plain.dc(), text);
        EXPECT_NEAR(double(w.cx) / s.cx, 2.0, 0.15);
        EXPECT_EQ(w.cy, s.cy);
    }
    {
        Canvas light(300, 40), bold(300, 40);
        Font f400(-20, 400), f700(-20, 700);
        light.dc().SelectObject(f400);
        bold.dc().SelectObject(f700);
        // Without a filled background, the number of changed pixels measures stroke weight; bold
        // must have more than a quarter extra.
        light.dc().SetBkMode(TRANSPARENT);
        bold.dc().SetBkMode(TRANSPARENT);
        light.dc().TextOut(0, 0, text, 12);
        bold.dc().TextOut(0, 0, text, 12);
        EXPECT_GT(bold.Changed().size(), light.Changed().size() * 5 / 4);
        EXPECT_GE(Extent(bold.dc(), text).cx, Extent(light.dc(), text).cx);
        light.dc().SelectObject(GetStockObject(SYSTEM_FONT));
        bold.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    }
    plain.dc().SelectObject(GetStockObject(SYSTEM_FONT));
}

TEST(Text, AMissingFontFileDrawsNothingAndMeasuresZero)
{
    const std::string path = FontFilePath();
    SetFontFilePath("/nonexistent/font.ttc");
    HFONT missing = CreateFont(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    // The path is put back before the first ASSERT, which returns from the test on failure and
    // would otherwise leave a bad path for later tests. The font stays without a file afterwards,
    // so the path counts when the font is created.
    SetFontFilePath(path);
    ASSERT_NE(missing, 0u);
    Canvas canvas(100, 40);
    canvas.dc().SelectObject(missing);
    canvas.dc().TextOut(0, 0, L"abc", 3);
    EXPECT_TRUE(canvas.Changed().empty());
    EXPECT_EQ(Extent(canvas.dc(), L"abc").cx, 0);
    canvas.dc().SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(missing);
}

} // namespace
