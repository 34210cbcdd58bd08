#pragma once
#include "image/DibImage.h"

// Wireless bitmap, type 0: one bit per pixel, rows from the top.
class CDibImageWBMP : public CDibImage {
public:
    CDibImageWBMP() : CDibImage(DIB_TYPE_WBMP) {}
    bool Decode(CDibFile* file);

private:
    void DecodeBody(CDibFile* file);
};
