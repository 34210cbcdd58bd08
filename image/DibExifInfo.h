/*
 * Declares a reader that takes either a CDibFile stream or an APP1 body already in memory and
 * gathers the decoded tags in one plain ExifInfoRecord. DecodeExif and ProcessExif report their
 * outcome as a bool; the values are then read through Info and the message text through
 * GetLastError. The caller may supply the record, and the file sections sit in a fixed table
 * inside the object.
 */
#pragma once
// Reader of the EXIF block of a JPEG file (camera, exposure and resolution
// tags), used for the image's DPI.
#include <cstddef>
#include <cstdint>

#include "image/DibFile.h"

struct ExifInfoRecord {
    char CameraMake[32];
    char CameraModel[40];
    // An EXIF time such as "2001:02:03 04:05:06" has 19 characters, which leaves one byte for the
    // terminator.
    char DateTime[20];
    int32_t Height;
    int32_t Width;
    int32_t Orientation;
    int32_t IsColor;
    int32_t Process;
    int32_t FlashUsed;
    float FocalLength;
    float ExposureTime;
    float ApertureFNumber;
    float Distance;
    float CCDWidth;
    float ExposureBias;
    int32_t Whitebalance;
    int32_t MeteringMode;
    int32_t ExposureProgram;
    int32_t ISOequivalent;
    int32_t CompressionLevel;
    float FocalplaneXRes;
    float FocalplaneYRes;
    float FocalplaneUnits;
    float Xresolution;
    float Yresolution;
    float ResolutionUnit;
    float Brightness;
    char Comments[200];
    char Version[5];
    // Plain address with its length in ThumbnailSize; copying the record copies the address, not
    // the thumbnail bytes.
    const uint8_t* ThumbnailPointer;
    uint32_t ThumbnailSize;
    bool IsExif;
    char Comment[1001];  // text of a JPEG comment section, up to 1,000 characters
};

class CDibExifInfo {
public:
    // The values are bits: EXIF_READ_ALL is the other two combined, 1 | 2 = 3.
    enum Mode { EXIF_READ_EXIF = 1, EXIF_READ_IMAGE = 2, EXIF_READ_ALL = 3 };
    static constexpr int kMaxSections = 20;

    explicit CDibExifInfo(ExifInfoRecord* info = nullptr);
    ~CDibExifInfo();
    // Copying is disabled because two objects would otherwise hold the same record and section
    // pointers.
    CDibExifInfo(const CDibExifInfo&) = delete;
    CDibExifInfo& operator=(const CDibExifInfo&) = delete;

    bool DecodeExif(CDibFile* file, int mode = EXIF_READ_EXIF);
    // Returns a reference into the record itself, so it is valid only as long as that record
    // exists.
    const ExifInfoRecord& Info() const { return *m_info; }
    const char* GetLastError() const { return m_lastError; }

    // Parses an APP1 body that starts with "Exif\0\0"; exposed for the tests.
    bool ProcessExif(const uint8_t* data, size_t length);

private:
    struct Section {
        uint8_t* data;
        int type;
        size_t size;
    };
    bool Fail(const char* text);
    bool ProcessDir(const uint8_t* dir, const uint8_t* base, size_t length, int nesting);
    void ProcessSof(const uint8_t* data, size_t size, int marker);
    double ConvertAnyFormat(const uint8_t* value, int format) const;
    uint16_t Get16(const uint8_t* p) const;
    uint32_t Get32(const uint8_t* p) const;
    void FreeSections();

    ExifInfoRecord* m_info;
    bool m_ownsInfo;
    char m_lastError[256] = {};
    bool m_motorola = false;
    int32_t m_largestDimension = 0;
    int m_sectionCount = 0;
    Section m_sections[kMaxSections] = {};
};
