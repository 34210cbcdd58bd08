#pragma once
#include "image/DibExifInfo.h"
#include "image/DibImage.h"

// JPEG through libjpeg (6b interface), with the EXIF reader for resolution.
class CDibImageJPG : public CDibImage {
public:
    CDibImageJPG();
    ~CDibImageJPG() override;
    CDibImageJPG(const CDibImageJPG&) = delete;
    CDibImageJPG& operator=(const CDibImageJPG&) = delete;

    bool Decode(CDibFile* file);
    bool DecodeExif(CDibFile* file);
    const ExifInfoRecord& GetExifInfo() const { return m_exifInfo; }

    // Called by the libjpeg layer while it decodes.
    bool SetupFromDecoder(uint32_t width, uint32_t height, int components);
    void StoreError(const char* text) { SetLastError(text); }
    void SetInfoOnly(uint32_t width, uint32_t height);
    void ApplyDensity(int unit, uint32_t xDensity, uint32_t yDensity, bool exifFound);

private:
    CDibExifInfo* m_exif = nullptr;
    ExifInfoRecord m_exifInfo{};
};
