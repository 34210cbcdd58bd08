// Drawing types and constants of the handheld's graphics interface: handles,
// logical objects, raster operations and text flags. Handles are 32-bit ids in
// the GDI object table (GdiObjects.h), like every other handle of the platform.
#pragma once

#include "platform/base/WinTypes.h"

using HGDIOBJ = HANDLE;
using HDC = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HFONT = HANDLE;
using HBITMAP = HANDLE;
using HPALETTE = HANDLE;
using HRGN = HANDLE;
using HICON = HANDLE;
using HIMAGELIST = HANDLE;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// A second name for the same stock index, so code given the number cannot tell which name the
// caller used.
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;

// Binary raster operations of pens and brushes (SetROP2).
inline constexpr int R2_BLACK = 1;
// Each code is one more than a 4-bit truth table over pen and destination bits, which ApplyRop2
// unpacks by arithmetic. Here 2 - 1 = 0001b sets just the "neither" bit, giving ~P & ~D. The
// numbers therefore carry the meaning and cannot be reordered.
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Ternary raster operations of blits.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are a truth table over pattern 0xF0, source 0xCC and destination 0xAA. SRCPAINT
// has 0xEE = 0xCC | 0xAA, while SRCCOPY has 0xCC, the source alone.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
// The pattern takes part here: 0xC0 = 0xF0 & 0xCC, so the result depends on the selected brush as
// well as on the source.
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the TA_RIGHT bit (6 = 4 + 2), so a plain test for TA_RIGHT also succeeds for centred
// text. Mask with TA_CENTER and compare the result instead.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
// Overlaps in the same way: 24 = 16 + 8 includes TA_BOTTOM, so the vertical alignment is also
// found by masking with TA_BASELINE and comparing.
inline constexpr UINT TA_BASELINE = 24;

// ExtTextOut options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
// DT_LEFT and DT_TOP are zero and cannot be tested with &. Left alignment is the absence of this
// flag and DT_RIGHT, top alignment the absence of DT_VCENTER and DT_BOTTOM.
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Font weights and fields.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
// Counts the terminating null, which leaves 31 characters for the name itself.
inline constexpr int LF_FACESIZE = 32;

// As in Windows, a negative lfHeight asks for a character height and a positive one for a cell
// height. A 9 point font at 96 dots per inch has lfHeight = -(9 * 96 / 72) = -12.
struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    // A POINT as in the Windows structure, where x carries the pen width and y is ignored.
    POINT lopnWidth{};
    COLORREF lopnColor = 0;
};

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
// With BS_NULL the brush paints nothing and lbColor has no meaning. The defaults describe a solid
// black brush.
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    LONG lbHatch = 0;
};

// The description GetObject returns for a bitmap handle. bmWidthBytes is the length of a row in
// bytes, padding included, so it can exceed bmWidth * bmBitsPixel / 8.
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// tmHeight is the sum of tmAscent and tmDescent. tmInternalLeading lies inside that height, while
// tmExternalLeading is extra space between lines and is not part of it.
struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};
using TEXTMETRIC = TEXTMETRICW;

// Device-independent bitmaps.
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // > 0: bottom-up rows, < 0: top-down
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
// The structure overlays bitmap data in memory, so a changed field type or added padding would
// shift the fields after it. This stops the build instead.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
// Blue comes first, so on a little-endian machine the four bytes read as 0x00RRGGBB. A COLORREF
// has red in its low byte, and one cannot be used for the other without swapping.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
// The colour table follows the header in memory (biSize bytes after its start),
// as in the device's own layout; bmiColors only names its first entry.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Indexing past the first entry relies on the caller's buffer holding more of them;
    // sizeof(BITMAPINFO) covers just one. A 1-bit image has two entries.
    RGBQUAD bmiColors[1];
};

// Icons.
struct ICONINFO {
    // CreateIconIndirect reads neither this nor the hotspot; it uses the two bitmaps and needs
    // both of them.
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = 0;  // 1 bit: 1 keeps the screen, 0 takes the colour image
    HBITMAP hbmColor = 0;
};

// Device capabilities.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RASTERCAPS = 38;
// A value reported for TECHNOLOGY, not a DrawText flag, although it shares the DT_ prefix and the
// number of DT_CENTER.
inline constexpr int DT_RASDISPLAY = 1;
// The RC_ values are bits of the RASTERCAPS answer and are tested with &, unlike the capability
// indexes before them.
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

// DrawEdge.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge pairs one outer line with one inner line. Raised is 1 + 4 = 5 and sunken 2 + 8 = 10;
// etched (6) and bump (9) mix the two directions.
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_SOFT = 0x1000;
inline constexpr UINT BF_ADJUST = 0x2000;

// Region results of the clip queries.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// A combine mode passed in, not a result: it has the same number as NULLREGION, so the two sets
// must not be mixed.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_COPY = 5;

inline constexpr int GDI_ERROR = -1;
