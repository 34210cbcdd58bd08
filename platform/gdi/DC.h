// Device contexts: the drawing state (selected pen, brush, font and bitmap,
// colours, modes, current position, clip) over a Surface. Memory DCs draw into
// their selected bitmap; surface DCs (the windows layer's window and paint DCs)
// draw into a part of a shared surface such as the screen, offset by an origin
// and clipped to a box.
//
// Pixel rules: LineTo leaves out its end pixel; Rectangle, Ellipse and FillRect
// leave out the right and bottom edges; with a null pen Rectangle and Ellipse
// are one pixel smaller; one call changes each pixel at most once, so drawing
// twice with R2_XORPEN or R2_NOTXORPEN restores the picture; pens wider than 1
// are a square brush centred on the ideal line; dashed pens repeat 18 pixels
// on and 6 off (wide dashed pens draw solid). Coordinates may lie anywhere in
// the 32-bit range: shapes are clipped before they are stepped.
//
// A DC is used by one thread at a time; different DCs may draw at once.
#pragma once

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Raster.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

class DC : public GdiObject {
public:
    // A DC over a surface: logical (0, 0) lands on `origin`; drawing is clipped to `clip` (surface coordinates).
    DC(std::shared_ptr<Surface> surface, POINT origin, RECT clip);
    // A memory DC holding the 1 x 1 monochrome stock bitmap.
    DC();
    ~DC() override;

    bool IsMemoryDC() const { return memory_; }
    Surface* GetSurface() const { return surface_.get(); }
    // Where logical (0, 0) lands on the surface: the surface origin plus the viewport origin.
    POINT Origin() const { return origin_; }
    // Moves logical (0, 0) to (x, y) of this DC's own device space (an off-screen buffer of a part
    // of a window uses it to keep the window's coordinates).
    BOOL SetViewportOrgEx(int x, int y, POINT* previous = nullptr);
    // For the windows layer: move a surface DC (a paint DC's update box, a moved window).
    void SetSurfaceArea(POINT origin, RECT clip);

    // Objects. SelectObject returns the previous object of the same kind (a region returns
    // SIMPLEREGION/NULLREGION); 0 on failure. A bitmap is selected in one memory DC at a time.
    HGDIOBJ SelectObject(HGDIOBJ object);
    HGDIOBJ GetCurrentObject(int objectType) const;

    // State.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state_.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return state_.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return state_.bkMode; }
    int SetROP2(int rop2);
    int GetROP2() const { return state_.rop2; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return state_.polyFillMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return state_.textAlign; }
    int SaveDC();
    BOOL RestoreDC(int saved); // negative: relative to the newest save

    // Clipping (logical coordinates).
    int GetClipBox(RECT* box) const;
    BOOL RectVisible(const RECT* rect) const;
    BOOL PtVisible(int x, int y) const;
    int IntersectClipRect(int left, int top, int right, int bottom);
    int SelectClipRgn(HRGN region); // 0 removes the clip rectangle

    // Lines and shapes.
    BOOL MoveToEx(int x, int y, POINT* previous = nullptr);
    BOOL GetCurrentPositionEx(POINT* position) const;
    BOOL LineTo(int x, int y);
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Ellipse(int left, int top, int right, int bottom);
    // Counter-clockwise from the radial through (xs, ys) to the radial through (xe, ye).
    BOOL Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    // Win32 form: a brush handle, or a system colour index + 1. Ignores the ROP2 mode.
    int FillRect(const RECT* rect, HBRUSH brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    int FrameRect(const RECT* rect, HBRUSH brush);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawFocusRect(const RECT* rect); // dotted, XOR: drawing twice restores
    // 3-D borders in the system colours: each BDR_ pair is one pixel; BF_MIDDLE fills with the
    // button face; BF_ADJUST moves *rect inside the borders.
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    COLORREF SetPixel(int x, int y, COLORREF color); // CLR_INVALID outside the clip
    COLORREF GetPixel(int x, int y) const;           // CLR_INVALID outside the surface
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    // Blits. Colour to monochrome: the source's background colour becomes white (1), others black;
    // monochrome to colour: black (0) takes this DC's text colour, white its background colour.
    // Stretching maps each destination pixel centre to the nearest source pixel.
    BOOL BitBlt(int x, int y, int width, int height, const DC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, const DC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    // Bottom-up (positive height) or top-down DIBs of 1, 4, 8, 24 or 32 bits, BI_RGB, palette after the
    // header. For bottom-up DIBs ySrc counts from the bottom row. Returns the rows drawn, 0 on failure.
    // bitsSize, when given, is the size of the pixel block: a header that claims more is refused.
    int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                      size_t bitsSize = SIZE_MAX);
    BOOL DrawIcon(int x, int y, HICON icon);

    // Text (the selected font; no ROP2: text pixels are copied).
    BOOL TextOut(int x, int y, const wchar_t* text, int length);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, UINT length,
                    const int* dx = nullptr);
    // Flags: DT_LEFT/CENTER/RIGHT, DT_TOP, DT_VCENTER and DT_BOTTOM (with DT_SINGLELINE only),
    // DT_SINGLELINE, DT_NOCLIP, DT_CALCRECT, DT_NOPREFIX (else "&x" underlines x and "&&" is "&"),
    // DT_WORDBREAK (TextWrap.h; with DT_CALCRECT the height of the text wrapped into the rectangle's width).
    // Lines break at CR and LF. length -1: zero-terminated.
    // Returns the height of the text (from the rectangle's top when vertically placed).
    int DrawText(const wchar_t* text, int length, RECT* rect, UINT format);
    BOOL GetTextExtentPoint32(const wchar_t* text, int length, SIZE* size) const;
    BOOL GetTextExtentExPoint(const wchar_t* text, int length, int maxExtent, int* fit, int* partialExtents,
                              SIZE* size) const;
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const;

    int GetDeviceCaps(int index) const;

private:
    struct State {
        std::shared_ptr<PenObject> pen;
        std::shared_ptr<BrushObject> brush;
        std::shared_ptr<FontObject> font;
        std::shared_ptr<BitmapObject> bitmap; // memory DCs
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int polyFillMode = ALTERNATE;
        UINT textAlign = TA_TOP | TA_LEFT;
        POINT position{};
        bool userClip = false;
        ClipBox userClipBox; // surface coordinates
        POINT viewport{};
    };

    void InitDefaults();
    template <class T>
    void Swap(std::shared_ptr<T>& slot, std::shared_ptr<T> object);
    void ApplyState(const State& state);
    void UpdatePenCache();
    void UpdateClip();
    void BeginRaster(bool touchOnce);
    RasterPoint Dev(int x, int y) const { return RasterPoint{int64_t(x) + origin_.x, int64_t(y) + origin_.y}; }
    LinePen MakeLinePen() const;
    bool PenVisible() const { return !penNull_; }
    bool BrushVisible() const { return !brushNull_; }
    int TextWidth(const wchar_t* text, size_t length, const int* dx) const;
    void DrawString(int64_t x, int64_t y, UINT align, const wchar_t* text, size_t length, const int* dx,
                    const ClipBox& clip, bool opaque);
    bool Blit(int x, int y, int width, int height, const DC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
              DWORD rop);

    std::shared_ptr<Surface> surface_;
    bool memory_ = false;
    POINT surfaceOrigin_{};
    POINT origin_{}; // surfaceOrigin_ + viewport
    ClipBox baseClip_;  // the area this DC may draw into (surface coordinates)
    ClipBox clip_;      // baseClip_ and the user clip
    State state_;
    std::vector<State> saved_;

    // Resolved from the selected pen and brush.
    bool penNull_ = false, penDashed_ = false, brushNull_ = false;
    int penWidth_ = 1;
    uint32_t penPixel_ = 0, brushPixel_ = 0;

    Raster raster_;
    std::vector<RasterPoint> points_;
    std::vector<uint32_t> scratch_;
    std::vector<int> map_;
    std::wstring lineScratch_;
};

// Handle-level functions for DCs.
HDC CreateCompatibleDC(HDC reference); // reference may be 0
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip);
BOOL DeleteDC(HDC dc);
DC* DcFromHandle(HDC dc); // valid until DeleteDC
