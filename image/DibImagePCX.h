#pragma once
#include "image/DibImage.h"

// ZSoft PCX: 1 to 8 bits in one plane, 1-bit planes, 8-bit RGB(A) planes.
class CDibImagePCX : public CDibImage {
public:
    CDibImagePCX() : CDibImage(DIB_TYPE_PCX) {}
    bool Decode(CDibFile* file);

private:
    void DecodeBody(CDibFile* file);
};
