#pragma once
#include "image/DibImage.h"

// Windows and OS/2 bitmaps, plain or run-length encoded, 1 to 32 bits.
class CDibImageBMP : public CDibImage {
public:
    CDibImageBMP() : CDibImage(DIB_TYPE_BMP) {}
    bool Decode(CDibFile* file);

private:
    void DecodeBody(CDibFile* file);
    void ReadMaskedRows(CDibFile* file, const struct DibBitmapInfo& info);
    void ReadRunLengthRows(CDibFile* file, uint32_t compression);
};
