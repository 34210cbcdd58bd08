#pragma once
// CDibImage: one in-memory raster image, a Windows device-independent bitmap
// (header, palette, bottom-up rows padded to 4 bytes) with optional 8-bit
// alpha and selection planes, and the decoding state the codecs share.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/DibFile.h"
#include "image/DibWinTypes.h"

class CDibImage;

// Largest pixel buffer an image may hold (stride x height), 256 MiB.
inline constexpr uint64_t kDibMaxMemory = 268435456;

enum DibImageType : uint32_t {
    DIB_TYPE_UNKNOWN = 0,
    DIB_TYPE_BMP = 1,
    DIB_TYPE_GIF = 2,
    DIB_TYPE_JPG = 3,
    DIB_TYPE_PNG = 4,
    DIB_TYPE_ICO = 5,
    DIB_TYPE_TIF = 6,
    DIB_TYPE_TGA = 7,
    DIB_TYPE_PCX = 8,
    DIB_TYPE_WBMP = 9,
};
inline constexpr uint32_t kDibTypeCount = 10;

enum InterpolationMethod : int32_t {
    IM_NEAREST_NEIGHBOUR = 1,
    IM_BILINEAR = 2,
    IM_BSPLINE = 3,
    IM_BICUBIC = 4,
    IM_BICUBIC2 = 5,
    IM_LANCZOS = 6,
    IM_BOX = 7,
    IM_HERMITE = 8,
    IM_HAMMING = 9,
    IM_SINC = 10,
    IM_BLACKMAN = 11,
    IM_BESSEL = 12,
    IM_GAUSSIAN = 13,
    IM_QUADRATIC = 14,
    IM_MITCHELL = 15,
    IM_CATROM = 16,
    IM_HANNING = 17,
    IM_POWER = 18,
};

enum OverflowMethod : int32_t {
    OM_COLOR = 1,
    OM_BACKGROUND = 2,
    OM_TRANSPARENT = 3,
    OM_WRAP = 4,
    OM_REPEAT = 5,
    OM_MIRROR = 6,
};

struct CPoint2 {
    float x = 0;
    float y = 0;
    CPoint2() = default;
    CPoint2(float px, float py) : x(px), y(py) {}
    float Distance(const CPoint2& p) const;
};

// Decoding state copied whole between an image and the codec object that
// decodes into it (CopyInfo), so the codec sees frame, escape and options.
struct DibInfo {
    uint32_t dwEffWidth;
    uint8_t* pImage;
    const CDibImage* pGhost;
    uint32_t dwType;
    char szLastError[256];
    int32_t nProgress;
    int32_t nEscape;
    int32_t nBkgndIndex;
    dib::RgbQuad nBkgndColor;
    float fQuality;
    uint8_t nJpegScale;
    int32_t nFrame;
    int32_t nNumFrames;
    uint32_t dwFrameDelay;
    int32_t xDPI;
    int32_t yDPI;
    dib::Rect rSelectionBox;
    uint8_t nAlphaMax;
    bool bAlphaPaletteEnabled;
    bool bEnabled;
    int32_t xOffset;
    int32_t yOffset;
    uint32_t dwCodecOpt[kDibTypeCount];
    dib::RgbQuad lastColor;
    uint8_t lastColorIndex;
    bool lastColorValid;
    uint8_t dispmeth;
    bool bGetAllFrames;
    bool bLittleEndianHost;
    uint64_t qwDecodeLimit;  // 0: kDibMaxMemory
};

class CDibImage {
public:
    explicit CDibImage(uint32_t type = 0);
    CDibImage(int32_t width, int32_t height, uint32_t bpp, uint32_t type = 0);
    CDibImage(const CDibImage& src, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    CDibImage& operator=(const CDibImage&) = delete;
    virtual ~CDibImage();

    // Lifetime and whole-image moves.
    void* Create(int32_t width, int32_t height, uint32_t bpp, uint32_t type = 0);
    bool Destroy();
    bool DestroyFrames();
    void Copy(const CDibImage& src, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    bool Transfer(CDibImage& from, bool transferFrames = true);
    void Ghost(const CDibImage* src);
    void CopyInfo(const CDibImage& src);
    void Clear(uint8_t value = 0);

    // Load and decode.
    static uint32_t GetTypeFromExtension(const std::wstring& ext);
    bool Load(const std::wstring& path, uint32_t type = 0);
    // Decodes the file as the given type only: a file that is not one is refused,
    // never tried with the other decoders.
    bool LoadAs(const std::wstring& path, uint32_t type);
    bool Decode(CDibFile* file, uint32_t type);

    // Drawing into a device context.
    bool Draw(HDC hdc, int32_t x, int32_t y, int32_t cx = -1, int32_t cy = -1);

    // Accessors.
    uint32_t GetWidth() const { return static_cast<uint32_t>(m_head.biWidth); }
    uint32_t GetHeight() const { return static_cast<uint32_t>(m_head.biHeight); }
    uint32_t GetBpp() const { return m_head.biBitCount; }
    uint32_t GetEffWidth() const { return m_info.dwEffWidth; }
    uint32_t GetType() const { return m_info.dwType; }
    bool SetType(uint32_t type);
    uint32_t GetSize() const;
    uint8_t* GetBits(uint32_t row = 0) const;
    bool IsValid() const { return m_pDib != nullptr; }
    bool IsIndexed() const { return m_head.biClrUsed != 0; }
    bool IsInside(int64_t x, int64_t y) const;
    uint32_t GetPaletteSize() const { return m_head.biClrUsed * 4; }
    dib::RgbQuad* GetPalette() const;
    const dib::BitmapInfoHeader& GetHeader() const { return m_head; }
    const uint8_t* GetDib() const { return m_pDib; }
    const char* GetLastError() const { return m_info.szLastError; }
    int32_t GetNumFrames() const { return m_info.nNumFrames; }
    int32_t GetFrame() const { return m_info.nFrame; }
    void SetFrame(int32_t frame) { m_info.nFrame = frame; }
    CDibImage* GetFrameImage(int32_t i) const;
    // Hands frame i of the kept frames over to the caller (null when there is none).
    CDibImage* TakeFrameImage(int32_t i);
    // The most pixel memory (row stride x height) the caller can show. A picture, frame
    // or canvas beyond it is refused before its pixels are decoded, and each decoder
    // keeps its own buffers within a small multiple of it. Never above kDibMaxMemory;
    // 0 (the default) means kDibMaxMemory.
    void SetDecodeLimit(uint64_t bytes) { m_info.qwDecodeLimit = bytes; }
    uint64_t GetDecodeLimit() const
    {
        return m_info.qwDecodeLimit && m_info.qwDecodeLimit < kDibMaxMemory ? m_info.qwDecodeLimit : kDibMaxMemory;
    }
    uint32_t GetFrameDelay() const { return m_info.dwFrameDelay; }
    void SetEscape(int32_t value) { m_info.nEscape = value; }
    int32_t GetEscape() const { return m_info.nEscape; }
    int32_t GetProgress() const { return m_info.nProgress; }
    uint8_t GetJpegQuality() const { return static_cast<uint8_t>(static_cast<int>(m_info.fQuality + 0.5f)); }
    void SetJpegQuality(float q) { m_info.fQuality = q; }
    uint8_t GetJpegScale() const { return m_info.nJpegScale; }
    void SetJpegScale(uint8_t s) { m_info.nJpegScale = s; }
    uint32_t GetCodecOption(uint32_t type = 0) const;
    bool SetCodecOption(uint32_t value, uint32_t type = 0);
    int32_t GetTransIndex() const { return m_info.nBkgndIndex; }
    void SetTransIndex(int32_t index);
    void SetTransColor(dib::RgbQuad color);
    dib::RgbQuad GetTransColor() const;
    int32_t GetXDPI() const { return m_info.xDPI; }
    int32_t GetYDPI() const { return m_info.yDPI; }
    void SetXDPI(int32_t dpi);
    void SetYDPI(int32_t dpi);
    int32_t GetXOffset() const { return m_info.xOffset; }
    int32_t GetYOffset() const { return m_info.yOffset; }
    uint8_t GetDisposalMethod() const { return m_info.dispmeth; }
    bool GetEnabled() const { return m_info.bEnabled; }
    void Enable(bool enabled = true) { m_info.bEnabled = enabled; }
    bool IsGhost() const { return m_info.pGhost != nullptr; }
    bool GetRetreiveAllFrames() const { return m_info.bGetAllFrames; }
    void SetRetreiveAllFrames(bool flag) { m_info.bGetAllFrames = flag; }
    bool AlphaPaletteIsEnabled() const { return m_info.bAlphaPaletteEnabled; }
    void EnableAlphaPalette(bool enabled = true) { m_info.bAlphaPaletteEnabled = enabled; }

    // Pixels.
    uint8_t GetPixelIndex(int64_t x, int64_t y) const;
    uint8_t BlindGetPixelIndex(int64_t x, int64_t y) const;
    void SetPixelIndex(int64_t x, int64_t y, uint8_t index);
    void BlindSetPixelIndex(int64_t x, int64_t y, uint8_t index);
    dib::RgbQuad GetPixelColor(int64_t x, int64_t y, bool withAlpha = true) const;
    dib::RgbQuad BlindGetPixelColor(int64_t x, int64_t y, bool withAlpha = true) const;
    void SetPixelColor(int64_t x, int64_t y, dib::RgbQuad color, bool setAlpha = false);
    void SetPixelColor(int64_t x, int64_t y, dib::ColorRef color);
    void BlindSetPixelColor(int64_t x, int64_t y, dib::RgbQuad color, bool setAlpha = false);
    uint8_t* GetPixelPointer(int64_t x, int64_t y) const;

    // Palette.
    dib::RgbQuad GetPaletteColor(uint32_t index) const;
    void SetPaletteColor(uint32_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 0);
    void SetPalette(const dib::RgbQuad* entries, uint32_t count);
    void SetPalette(const uint8_t* rgbTriplets, uint32_t count);
    void SetPalette(uint32_t count, const uint8_t* red, const uint8_t* green = nullptr, const uint8_t* blue = nullptr);
    void SetGrayPalette();
    bool IsGrayScale() const;
    void SetClrImportant(uint32_t count);
    uint32_t GetClrImportant() const { return m_head.biClrImportant; }
    uint8_t GetNearestIndex(dib::RgbQuad color);
    void RGBtoBGR(uint8_t* row, size_t length) const;

    // Selection plane.
    bool SelectionIsValid() const { return m_pSelection != nullptr; }
    bool SelectionCreate();
    bool SelectionDelete();
    bool SelectionIsInside(int64_t x, int64_t y) const;
    void SelectionSet(int64_t x, int64_t y, uint8_t level);
    uint8_t BlindSelectionGet(int64_t x, int64_t y) const;
    bool SelectionFlip();
    bool SelectionMirror();
    dib::Rect GetSelectionBox() const { return m_info.rSelectionBox; }

    // Alpha plane.
    bool AlphaIsValid() const { return m_pAlpha != nullptr; }
    bool AlphaCreate();
    void AlphaDelete();
    void AlphaInvert();
    bool AlphaCopy(const CDibImage& from);
    void AlphaSet(int64_t x, int64_t y, uint8_t level);
    uint8_t AlphaGet(int64_t x, int64_t y) const;
    uint8_t BlindAlphaGet(int64_t x, int64_t y) const;
    uint8_t* AlphaGetPointer(int64_t x = 0, int64_t y = 0) const;
    bool AlphaFlip();
    bool AlphaMirror();

    // Exact transforms.
    bool Flip(bool flipSelection = false, bool flipAlpha = true);
    bool Mirror(bool mirrorSelection = false, bool mirrorAlpha = true);
    bool RotateLeft(CDibImage* dst = nullptr);   // -90 degrees: counter-clockwise as displayed
    bool RotateRight(CDibImage* dst = nullptr);  // +90 degrees: clockwise as displayed
    bool Rotate180(CDibImage* dst = nullptr);
    bool Negative();

    // Free rotation and resampling.
    bool Rotate(float angle, CDibImage* dst = nullptr, int32_t inMethod = IM_BILINEAR, int32_t ofMethod = OM_BACKGROUND,
                const dib::RgbQuad* replColor = nullptr, bool optimizeRightAngles = true, bool keepOriginalSize = false);
    dib::RgbQuad GetPixelColorInterpolated(float x, float y, int32_t inMethod = IM_BILINEAR,
                                           int32_t ofMethod = OM_BACKGROUND,
                                           const dib::RgbQuad* replColor = nullptr) const;
    dib::RgbQuad GetPixelColorWithOverflow(int64_t x, int64_t y, int32_t ofMethod = OM_BACKGROUND,
                                           const dib::RgbQuad* replColor = nullptr) const;
    void OverflowCoordinates(int64_t& x, int64_t& y, int32_t ofMethod) const;
    void OverflowCoordinates(float& x, float& y, int32_t ofMethod) const;

    // Byte-order helpers; no-ops on this little-endian host.
    uint16_t ntohs(uint16_t v) const;
    uint32_t ntohl(uint32_t v) const;
    void bihtoh(dib::BitmapInfoHeader* bih) const;

protected:
    void Startup(uint32_t type);
    void SetLastError(const char* text);
    void SetLastErrorIfAny(const char* text);
    // Ends a codec's decode after it threw a message text: stores the text and
    // reports success only for the information-only signal of its own type.
    bool DecodeStopped(const char* text, uint32_t ownType);
    bool RotateQuarter(CDibImage* dst, bool clockwise);
    dib::RgbQuad KernelSample(float x, float y, int32_t inMethod, int32_t ofMethod,
                              const dib::RgbQuad* replColor) const;
    dib::RgbQuad BilinearSample(float x, float y, int32_t ofMethod, const dib::RgbQuad* replColor) const;

    uint8_t* m_pDib = nullptr;
    size_t m_dibBytes = 0;  // the size m_pDib was allocated with, to free it
    dib::BitmapInfoHeader m_head{};
    DibInfo m_info{};
    uint8_t* m_pSelection = nullptr;
    uint8_t* m_pAlpha = nullptr;
    CDibImage** m_ppFrames = nullptr;

    friend class CImageIterator;
};

// Row cursor the codecs use to fill an image from its top row downwards.
class CImageIterator {
public:
    explicit CImageIterator(CDibImage* image);
    uint8_t* SetY(int32_t y);
    void Upset();
    bool PrevRow();
    uint8_t* GetRow() const { return m_row; }
    int32_t GetY() const { return m_y; }

private:
    int32_t m_x = 0;
    int32_t m_y = 0;
    uint8_t* m_row = nullptr;
    CDibImage* m_image;
};
