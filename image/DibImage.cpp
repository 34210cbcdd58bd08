/*
 * Manages the storage of a DIB image: one block with header, palette and pixel rows back to back,
 * separate selection and alpha planes of one byte per pixel, and an array of frames. Create lays
 * out the block and points pImage at its first row, and the accessors compute addresses from that
 * layout. m_head duplicates the header at the front of the block, so header changes have to reach
 * both. Copy duplicates the buffers, Transfer moves them, and Ghost shares them with a source that
 * must outlive the ghost. CImageIterator steps through the rows by a cached pointer.
 */
#include "image/DibImage.h"

#include "image/DibBlock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

using dib::RgbQuad;

namespace {
// Pels per metre of a resolution, within the header field's range.
int32_t PelsPerMeter(int32_t dpi) {
    // An inch is 254/10000 of a metre, and adding 0.5 before floor rounds to nearest: 96 dpi gives
    // 3779.53, stored as 3780.
    const double ppm = std::floor(dpi * 10000.0 / 254.0 + 0.5);
    return ppm > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(ppm);
}
}  // namespace

float CPoint2::Distance(const CPoint2& p) const {
    double dx = double(x) - p.x;
    double dy = double(y) - p.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

CDibImage::CDibImage(uint32_t type) { Startup(type); }

// A constructor cannot return Create's failure; the image then has no pixel block and the reason
// is in the last error text.
CDibImage::CDibImage(int32_t width, int32_t height, uint32_t bpp, uint32_t type) {
    Startup(type);
    Create(width, height, bpp, type);
}

CDibImage::CDibImage(const CDibImage& src, bool copyPixels, bool copySelection, bool copyAlpha) {
    Startup(src.GetType());
    Copy(src, copyPixels, copySelection, copyAlpha);
}

CDibImage::~CDibImage() {
    if (IsGhost()) return;  // the owner frees the shared buffers
    DestroyFrames();
    Destroy();
}

// Overwrites the pointers without freeing them, so it is meant for an object that holds no buffers
// yet.
void CDibImage::Startup(uint32_t type) {
    m_pDib = nullptr;
    m_dibBytes = 0;
    m_pSelection = nullptr;
    m_pAlpha = nullptr;
    m_ppFrames = nullptr;
    m_head = dib::BitmapInfoHeader{};
    m_info = DibInfo{};
    m_info.fQuality = 90.0f;
    m_info.dwType = type < kDibTypeCount ? type : 0;
    m_info.nAlphaMax = 255;
    m_info.nBkgndIndex = -1;
    m_info.bEnabled = true;
    m_info.xDPI = 96;
    m_info.yDPI = 96;
    m_info.bLittleEndianHost = true;
}

void CDibImage::SetLastError(const char* text) {
    std::strncpy(m_info.szLastError, text ? text : "", sizeof(m_info.szLastError) - 1);
    // strncpy adds no terminator when the text fills the field, so the last byte is set by hand.
    m_info.szLastError[sizeof(m_info.szLastError) - 1] = '\0';
}

void CDibImage::SetLastErrorIfAny(const char* text) {
    if (text && *text) SetLastError(text);
}

// Null or empty text keeps the earlier message. The result is true only if the escape value is -1
// and the image still has the caller's own type.
bool CDibImage::DecodeStopped(const char* text, uint32_t ownType) {
    SetLastErrorIfAny(text);
    return m_info.nEscape == -1 && GetType() == ownType;
}

// Releases the old pixels, selection and alpha before checking the arguments, so a rejected size
// also leaves the image empty. Frames are kept, and a ghost is refused because its buffers belong
// to another image.
void* CDibImage::Create(int32_t width, int32_t height, uint32_t bpp, uint32_t type) {
    if (!Destroy()) return nullptr;
    if (width <= 0 || height <= 0) {
        SetLastError("CDibImage::Create : width and height must be greater than zero");
        return nullptr;
    }
    // Depths are raised to the next supported one, so 2 becomes 4, and everything above 8,
    // including 32, becomes 24.
    if (bpp <= 1) bpp = 1;
    else if (bpp <= 4) bpp = 4;
    else if (bpp <= 8) bpp = 8;
    else bpp = 24;

    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, giving 271 / 32
    // = 8 words or 32 bytes. 64-bit arithmetic holds stride times height even for the largest
    // int32 dimensions.
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    const uint64_t imageSize = stride * uint64_t(height);
    if (imageSize > GetDecodeLimit()) {
        SetLastError("DIBIMAGE_MAX_MEMORY exceeded");
        return nullptr;
    }
    const uint32_t colors = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;

    m_head = dib::BitmapInfoHeader{};
    m_head.biSize = sizeof(dib::BitmapInfoHeader);
    m_head.biWidth = width;
    m_head.biHeight = height;
    m_head.biPlanes = 1;
    m_head.biBitCount = static_cast<uint16_t>(bpp);
    m_head.biCompression = 0;
    m_head.biClrUsed = colors;
    m_head.biSizeImage = static_cast<uint32_t>(imageSize);
    // The resolution comes from m_info, which Destroy leaves alone, so a DPI set before Create
    // carries over.
    m_head.biXPelsPerMeter = PelsPerMeter(m_info.xDPI);
    m_head.biYPelsPerMeter = PelsPerMeter(m_info.yDPI);
    m_info.dwEffWidth = static_cast<uint32_t>(stride);
    m_info.dwType = type < kDibTypeCount ? type : 0;
    m_info.lastColorValid = false;

    const size_t blockSize = sizeof(m_head) + colors * 4 + imageSize;
    m_pDib = AllocateDibBlock(blockSize);
    // The size is remembered because FreeDibBlock needs it along with the pointer.
    m_dibBytes = m_pDib ? blockSize : 0;
    if (!m_pDib) {
        m_head = dib::BitmapInfoHeader{};
        m_info.dwEffWidth = 0;
        SetLastError("CDibImage::Create can't allocate memory");
        return nullptr;
    }
    std::memcpy(m_pDib, &m_head, sizeof(m_head));
    // Pixels start right after the palette, whose entries take 4 bytes: at 8 bits that is 256 * 4
    // = 1,024 bytes past the header, at 24 bits directly behind it.
    m_info.pImage = m_pDib + sizeof(m_head) + colors * 4;
    m_info.rSelectionBox = {width, 0, 0, height};
    return m_pDib;
}

// Frees the pixel block and both planes but leaves m_head, the other settings and the frames as
// they were. Pointers are cleared, so calling it again does no harm.
bool CDibImage::Destroy() {
    if (IsGhost()) return false;
    std::free(m_pSelection);
    m_pSelection = nullptr;
    std::free(m_pAlpha);
    m_pAlpha = nullptr;
    FreeDibBlock(m_pDib, m_dibBytes);
    m_pDib = nullptr;
    m_dibBytes = 0;
    m_info.pImage = nullptr;
    return true;
}

bool CDibImage::DestroyFrames() {
    if (IsGhost()) return false;
    if (m_ppFrames) {
        // Slots emptied by TakeFrameImage are null, which delete accepts.
        for (int32_t i = 0; i < m_info.nNumFrames; ++i) delete m_ppFrames[i];
        delete[] m_ppFrames;
        m_ppFrames = nullptr;
    }
    m_info.nNumFrames = 0;
    return true;
}

CDibImage* CDibImage::GetFrameImage(int32_t i) const {
    if (!m_ppFrames || i < 0 || i >= m_info.nNumFrames) return nullptr;
    return m_ppFrames[i];
}

// Hands ownership to the caller. The slot becomes null but the frame count stays, so the other
// frames keep their indexes.
CDibImage* CDibImage::TakeFrameImage(int32_t i) {
    CDibImage* frame = GetFrameImage(i);
    if (frame) m_ppFrames[i] = nullptr;
    return frame;
}

// Makes an independent image from a normal source. If this image is a ghost, Destroy refuses and
// nothing is copied.
void CDibImage::Copy(const CDibImage& src, bool copyPixels, bool copySelection, bool copyAlpha) {
    if (&src == this) return;
    // A ghost source yields another ghost that shares the same buffers, whatever the copy flags
    // say.
    if (src.IsGhost()) {
        Ghost(&src);
        return;
    }
    if (!Destroy()) return;
    std::memcpy(&m_info, &src.m_info, sizeof(m_info));
    std::memcpy(&m_head, &src.m_head, sizeof(m_head));
    // The copied pointer refers to the source's pixels and must be dropped before any early
    // return; Create sets a new one.
    m_info.pImage = nullptr;
    m_info.nNumFrames = 0;  // frames are not copied
    if (!src.IsValid()) return;
    if (!Create(src.m_head.biWidth, src.m_head.biHeight, src.m_head.biBitCount, src.GetType())) return;
    // Create recomputed the resolution from the DPI values, so the source header is put back in
    // the block and in m_head.
    std::memcpy(m_pDib, src.m_pDib, sizeof(m_head));  // keep resolution fields
    std::memcpy(&m_head, src.m_pDib, sizeof(m_head));
    if (copyPixels) {
        // Copies header, palette and pixels in one go, which works because both blocks have the
        // same layout. Without copyPixels only the palette follows, and the pixel bytes are not
        // initialised here.
        std::memcpy(m_pDib, src.m_pDib, src.GetSize());
    } else if (GetPaletteSize()) {
        std::memcpy(GetPalette(), src.GetPalette(), GetPaletteSize());
    }
    const size_t plane = size_t(GetWidth()) * GetHeight();
    if (copySelection && src.m_pSelection) {
        m_pSelection = static_cast<uint8_t*>(std::malloc(plane));
        if (m_pSelection) std::memcpy(m_pSelection, src.m_pSelection, plane);
        m_info.rSelectionBox = src.m_info.rSelectionBox;
    }
    if (copyAlpha && src.m_pAlpha) {
        m_pAlpha = static_cast<uint8_t*>(std::malloc(plane));
        if (m_pAlpha) std::memcpy(m_pAlpha, src.m_pAlpha, plane);
    }
}

// Moves the buffers by passing on pointers, with no pixel copy. This image's own frames survive
// unless transferFrames is set.
bool CDibImage::Transfer(CDibImage& from, bool transferFrames) {
    if (&from == this) return true;
    if (!Destroy()) return false;
    // The frame count lives in m_info, which is about to be overwritten, so it is saved along with
    // the array.
    CDibImage** keepFrames = m_ppFrames;
    const int32_t keepCount = m_info.nNumFrames;

    std::memcpy(&m_head, &from.m_head, sizeof(m_head));
    std::memcpy(&m_info, &from.m_info, sizeof(m_info));
    m_pDib = from.m_pDib;
    m_dibBytes = from.m_dibBytes;
    m_pSelection = from.m_pSelection;
    m_pAlpha = from.m_pAlpha;
    if (transferFrames) {
        // The old array and its count are restored first because DestroyFrames works from both;
        // only then do the source's frames move in.
        m_ppFrames = keepFrames;
        m_info.nNumFrames = keepCount;
        DestroyFrames();
        m_ppFrames = from.m_ppFrames;
        m_info.nNumFrames = from.m_info.nNumFrames;
        from.m_ppFrames = nullptr;
    } else {
        m_ppFrames = keepFrames;
        m_info.nNumFrames = keepCount;
    }
    // The source gives up its pointers without freeing them; otherwise both objects would release
    // the same memory.
    from.m_pDib = nullptr;
    from.m_dibBytes = 0;
    from.m_pSelection = nullptr;
    from.m_pAlpha = nullptr;
    from.m_head = dib::BitmapInfoHeader{};
    from.m_info = DibInfo{};
    return true;
}

// Shares every buffer and takes a snapshot of the header and settings. Later changes to the
// source's pixels show through, but a new block or changed settings there do not.
void CDibImage::Ghost(const CDibImage* src) {
    if (!src || src == this) return;
    // Only buffers this image owns are freed; an existing ghost simply drops its borrowed
    // pointers.
    if (!IsGhost()) {
        DestroyFrames();
        Destroy();
    }
    std::memcpy(&m_head, &src->m_head, sizeof(m_head));
    std::memcpy(&m_info, &src->m_info, sizeof(m_info));
    m_pDib = src->m_pDib;
    m_dibBytes = src->m_dibBytes;
    m_pSelection = src->m_pSelection;
    m_pAlpha = src->m_pAlpha;
    m_ppFrames = src->m_ppFrames;
    // Set after the copy of m_info, which would otherwise overwrite it with the source's own
    // value.
    m_info.pGhost = src;
}

// Takes over settings only while there is no pixel block, since the copied fields describe the
// source's rows. Pointers and the frame count are reset because nothing they refer to is copied.
void CDibImage::CopyInfo(const CDibImage& src) {
    if (m_pDib) return;
    std::memcpy(&m_info, &src.m_info, sizeof(m_info));
    m_info.pImage = nullptr;
    m_info.pGhost = nullptr;
    m_info.nNumFrames = 0;
}

void CDibImage::Clear(uint8_t value) {
    if (!m_pDib) return;
    // The value is spread over all pixels of a byte: at 1 bit any nonzero value becomes 255, and
    // at 4 bits 3 becomes 3 * 17 = 0x33.
    if (GetBpp() == 1 && value) value = 255;
    else if (GetBpp() == 4) value = static_cast<uint8_t>((value & 15) * 17);
    std::memset(m_info.pImage, value, m_head.biSizeImage);
}

// Type 0 and unknown types both store 0 and return false.
bool CDibImage::SetType(uint32_t type) {
    if (type >= 1 && type < kDibTypeCount) {
        m_info.dwType = type;
        return true;
    }
    m_info.dwType = 0;
    return false;
}

uint32_t CDibImage::GetSize() const {
    return static_cast<uint32_t>(sizeof(m_head)) + GetPaletteSize() + m_head.biSizeImage;
}

// Rows count from the start of pixel memory and are dwEffWidth bytes apart, padding included. The
// result is null without a pixel block or for a row past the height.
uint8_t* CDibImage::GetBits(uint32_t row) const {
    if (!m_pDib) return nullptr;
    if (row == 0) return m_info.pImage;
    if (row >= GetHeight()) return nullptr;
    return m_info.pImage + size_t(row) * m_info.dwEffWidth;
}

bool CDibImage::IsInside(int64_t x, int64_t y) const {
    return x >= 0 && y >= 0 && x < m_head.biWidth && y < m_head.biHeight;
}

RgbQuad* CDibImage::GetPalette() const {
    if (!m_pDib || m_head.biClrUsed == 0) return nullptr;
    return reinterpret_cast<RgbQuad*>(m_pDib + sizeof(m_head));
}

// Type 0 stands for the image's current type, here and in SetCodecOption.
uint32_t CDibImage::GetCodecOption(uint32_t type) const {
    if (type == 0) type = GetType();
    return type < kDibTypeCount ? m_info.dwCodecOpt[type] : 0;
}

bool CDibImage::SetCodecOption(uint32_t value, uint32_t type) {
    if (type == 0) type = GetType();
    if (type >= kDibTypeCount) return false;
    m_info.dwCodecOpt[type] = value;
    return true;
}

void CDibImage::SetTransIndex(int32_t index) {
    // A signed 64-bit comparison lets -1 pass through as "no index" instead of turning into a huge
    // unsigned number. An index past the palette becomes 0, for example 300 with 256 colours.
    m_info.nBkgndIndex = index < static_cast<int64_t>(m_head.biClrUsed) ? index : 0;
}

void CDibImage::SetTransColor(RgbQuad color) {
    color.rgbReserved = 0;
    m_info.nBkgndColor = color;
}

// Below 24 bits a valid palette index wins; otherwise the separately stored colour is returned.
RgbQuad CDibImage::GetTransColor() const {
    if (GetBpp() < 24 && m_info.nBkgndIndex >= 0 && uint32_t(m_info.nBkgndIndex) < m_head.biClrUsed)
        return GetPaletteColor(static_cast<uint32_t>(m_info.nBkgndIndex));
    return m_info.nBkgndColor;
}

// Keeps three places in step: the DPI setting, m_head and the header inside the block. Zero or
// negative values fall back to 96.
void CDibImage::SetXDPI(int32_t dpi) {
    if (dpi <= 0) dpi = 96;
    m_info.xDPI = dpi;
    m_head.biXPelsPerMeter = PelsPerMeter(dpi);
    if (m_pDib) reinterpret_cast<dib::BitmapInfoHeader*>(m_pDib)->biXPelsPerMeter = m_head.biXPelsPerMeter;
}

void CDibImage::SetYDPI(int32_t dpi) {
    if (dpi <= 0) dpi = 96;
    m_info.yDPI = dpi;
    m_head.biYPelsPerMeter = PelsPerMeter(dpi);
    if (m_pDib) reinterpret_cast<dib::BitmapInfoHeader*>(m_pDib)->biYPelsPerMeter = m_head.biYPelsPerMeter;
}

// Values are in little-endian file order, so they pass unchanged on a little-endian host;
// elsewhere 0x1234 becomes 0x3412.
uint16_t CDibImage::ntohs(uint16_t v) const {
    return m_info.bLittleEndianHost ? v : static_cast<uint16_t>((v >> 8) | (v << 8));
}

uint32_t CDibImage::ntohl(uint32_t v) const {
    return m_info.bLittleEndianHost ? v : __builtin_bswap32(v);
}

// Converts the header in place. On a big-endian host a second call would swap the fields back, so
// call it once per header.
void CDibImage::bihtoh(dib::BitmapInfoHeader* bih) const {
    if (m_info.bLittleEndianHost || !bih) return;
    bih->biSize = ntohl(bih->biSize);
    bih->biWidth = static_cast<int32_t>(ntohl(static_cast<uint32_t>(bih->biWidth)));
    bih->biHeight = static_cast<int32_t>(ntohl(static_cast<uint32_t>(bih->biHeight)));
    bih->biPlanes = ntohs(bih->biPlanes);
    bih->biBitCount = ntohs(bih->biBitCount);
    bih->biCompression = ntohl(bih->biCompression);
    bih->biSizeImage = ntohl(bih->biSizeImage);
    bih->biXPelsPerMeter = static_cast<int32_t>(ntohl(static_cast<uint32_t>(bih->biXPelsPerMeter)));
    bih->biYPelsPerMeter = static_cast<int32_t>(ntohl(static_cast<uint32_t>(bih->biYPelsPerMeter)));
    bih->biClrUsed = ntohl(bih->biClrUsed);
    bih->biClrImportant = ntohl(bih->biClrImportant);
}

// Caches a raw row pointer, so the iterator must not be used after the image's block is freed or
// replaced.
CImageIterator::CImageIterator(CDibImage* image) : m_image(image) {
    m_row = image ? image->GetBits(0) : nullptr;
}

// An out-of-range row changes nothing and returns the current row, so the result alone does not
// show whether the move took place.
uint8_t* CImageIterator::SetY(int32_t y) {
    if (!m_image || y < 0 || y >= static_cast<int32_t>(m_image->GetHeight())) return m_row;
    m_y = y;
    m_row = m_image->GetBits(0) + size_t(y) * m_image->GetEffWidth();
    return m_row;
}

// Goes to the first column of the last row, the start for a walk with PrevRow. Without an image
// the row becomes -1, which SetY ignores.
void CImageIterator::Upset() {
    m_x = 0;
    SetY(static_cast<int32_t>(m_image ? m_image->GetHeight() : 0) - 1);
}

// Returns false at row 0 without moving, which ends a backward loop. The column is kept.
bool CImageIterator::PrevRow() {
    if (m_y - 1 < 0) return false;
    SetY(m_y - 1);
    return true;
}
