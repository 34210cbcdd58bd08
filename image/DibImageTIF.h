#pragma once
#include <functional>

#include "image/DibImage.h"

struct tiff;

// One page of a TIFF file through libtiff, reading through our stream.
class CDibImageTIF : public CDibImage {
public:
    CDibImageTIF() : CDibImage(DIB_TYPE_TIF) {}
    ~CDibImageTIF() override;
    CDibImageTIF(const CDibImageTIF&) = delete;
    CDibImageTIF& operator=(const CDibImageTIF&) = delete;

    bool Decode(CDibFile* file);

private:
    void DecodeBody(CDibFile* file);
    void ReadRgbaPage(uint32_t width, uint32_t height);
    void ReadIndexedPage(uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint16_t bits, uint16_t samples);
    void ReadRgbPage(uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint16_t samples);
    // Reads every strip or tile and hands each picture row part to `place`
    // (source bytes, row from the top, first column, column count).
    void ReadBlocks(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                    const std::function<void(const uint8_t*, uint32_t, uint32_t, uint32_t)>& place);
    void CloseHandle();

    struct tiff* m_tif = nullptr;
};
