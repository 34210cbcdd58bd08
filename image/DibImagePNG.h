#pragma once
#include "image/DibImage.h"

// PNG through libpng: every colour type and bit depth, interlaced or not.
class CDibImagePNG : public CDibImage {
public:
    CDibImagePNG() : CDibImage(DIB_TYPE_PNG) {}
    bool Decode(CDibFile* file);

    // Called by the libpng layer while it decodes (plain C callbacks).
    bool SetupFromHeader(uint32_t width, uint32_t height, int bitDepth, int colorType, int interlacePasses);
    void StoreRow(uint32_t pictureRow, const uint8_t* row);
    // The image row libpng may write straight into, or null when the row needs converting.
    uint8_t* DirectRow(uint32_t pictureRow, size_t rowBytes);
    void StoreError(const char* text) { SetLastError(text); }
    void SetInfoOnly(uint32_t width, uint32_t height);
    // Whether an image of this header stays within the memory bound, both as the
    // image it becomes and as the rows libpng reads it into.
    static bool FitsMemory(uint32_t width, uint32_t height, int bitDepth, int colorType, int fileChannels,
                           uint64_t limit = kDibMaxMemory);

private:
    int m_channels = 0;
    int m_bitDepth = 0;
};
