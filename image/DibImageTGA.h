#pragma once
#include "image/DibImage.h"

// Truevision TGA: colour-mapped, true-colour and grey, raw or run-length.
class CDibImageTGA : public CDibImage {
public:
    CDibImageTGA() : CDibImage(DIB_TYPE_TGA) {}
    bool Decode(CDibFile* file);

private:
    void DecodeBody(CDibFile* file);
};
