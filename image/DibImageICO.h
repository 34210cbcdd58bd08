#pragma once
#include "image/DibImage.h"

// Icons and cursors: bitmap images with an AND mask, or embedded PNG images.
class CDibImageICO : public CDibImage {
public:
    CDibImageICO() : CDibImage(DIB_TYPE_ICO) {}
    bool Decode(CDibFile* file);

private:
    bool DecodeBody(CDibFile* file);
    bool DecodePngEntry(CDibFile* file, int32_t frameCount);
    void ApplyAndMask(const uint8_t* mask, size_t maskStride, bool hadAlpha);
};
