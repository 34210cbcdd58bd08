/*
 * Walks the sections of a JPEG file and collects picture size, comment and camera data in one
 * ExifInfoRecord. DecodeExif keeps each section in memory and hands frame headers to ProcessSof
 * and the Exif block to ProcessExif. The latter sets the byte order that Get16 and Get32 depend
 * on, then ProcessDir reads the tags and calls itself for linked directories. Offsets inside the
 * block count from its TIFF header, passed down as base. Errors go through Fail, which keeps the
 * text for the caller.
 */
#include "image/DibExifInfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/CodecIo.h"

namespace {
// Bytes per component, indexed by the format code. Entry 0 is a filler, as ProcessDir rejects
// codes outside 1 to 12 before it looks here.
constexpr int kBytesPerFormat[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

enum Format { FMT_BYTE = 1, FMT_STRING, FMT_USHORT, FMT_ULONG, FMT_URATIONAL, FMT_SBYTE, FMT_UNDEFINED,
              FMT_SSHORT, FMT_SLONG, FMT_SRATIONAL, FMT_SINGLE, FMT_DOUBLE };

// Copies at most `limit` characters of a value that holds `available` bytes.
void CopyText(char* dst, size_t fieldSize, const uint8_t* src, uint64_t available, size_t limit) {
    // Three bounds apply: the tag's own limit, the field less its terminator, and the bytes the
    // file really holds. The source needs no terminating zero, and the copy gets one in any case.
    size_t n = limit < fieldSize - 1 ? limit : fieldSize - 1;
    if (available < n) n = static_cast<size_t>(available);
    size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = static_cast<char>(src[i]);
    dst[i] = '\0';
}

// Inches per unit, for the unit codes 2 (inch), 3 (centimetre), 4 (millimetre) and 5 (micrometre).
// An unknown code gives 0.
float UnitFactor(int unit) {
    switch (unit) {
        case 1:
        case 2: return 1.0f;
        case 3: return 0.3937007784843445f;
        case 4: return 0.03937007859349251f;
        case 5: return 3.937007932108827e-05f;
        default: return 0.0f;
    }
}
}  // namespace

CDibExifInfo::CDibExifInfo(ExifInfoRecord* info) : m_info(info), m_ownsInfo(info == nullptr) {
    if (!m_info) m_info = new ExifInfoRecord{};
    // A record supplied by the caller is cleared too. Zero then means "not set", which the
    // fallbacks for exposure time and aperture in ProcessDir rely on.
    std::memset(m_info, 0, sizeof(*m_info));
}

CDibExifInfo::~CDibExifInfo() {
    FreeSections();
    if (m_ownsInfo) delete m_info;
}

// Releases the buffers that ThumbnailPointer points into, so that pointer is valid only until the
// next DecodeExif or the end of this object, even when the caller owns the record.
void CDibExifInfo::FreeSections() {
    for (int i = 0; i < m_sectionCount; ++i) std::free(m_sections[i].data);
    m_sectionCount = 0;
}

// Returns false so that a caller can record the text and give up in one statement.
bool CDibExifInfo::Fail(const char* text) {
    std::strncpy(m_lastError, text, sizeof(m_lastError) - 1);
    return false;
}

uint16_t CDibExifInfo::Get16(const uint8_t* p) const { return m_motorola ? Be16(p) : Le16(p); }
uint32_t CDibExifInfo::Get32(const uint8_t* p) const { return m_motorola ? Be32(p) : Le32(p); }

// Reads up to 8 bytes at v, so the caller must have checked that one whole component is there.
// Text and undefined formats give 0, as does a fraction with a zero denominator.
double CDibExifInfo::ConvertAnyFormat(const uint8_t* v, int format) const {
    switch (format) {
        case FMT_SBYTE: return static_cast<int8_t>(*v);
        case FMT_BYTE: return *v;
        case FMT_USHORT: return Get16(v);
        case FMT_ULONG: return Get32(v);
        case FMT_URATIONAL:
        case FMT_SRATIONAL: {
            const uint32_t num = Get32(v), den = Get32(v + 4);
            if (den == 0) return 0;
            if (format == FMT_SRATIONAL) return double(int32_t(num)) / double(int32_t(den));
            return double(num) / double(den);
        }
        case FMT_SSHORT: return static_cast<int16_t>(Get16(v));
        case FMT_SLONG: return static_cast<int32_t>(Get32(v));
        case FMT_SINGLE: {
            float f;
            uint32_t bits = Get32(v);
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case FMT_DOUBLE: {
            double d;
            // The byte order also decides which 32-bit half comes first: the high half leads in
            // Motorola order and follows in Intel order.
            uint64_t bits = m_motorola ? (uint64_t(Be32(v)) << 32) | Be32(v + 4) : (uint64_t(Le32(v + 4)) << 32) | Le32(v);
            std::memcpy(&d, &bits, 8);
            return d;
        }
        default: return 0;
    }
}

bool CDibExifInfo::DecodeExif(CDibFile* f, int mode) {
    FreeSections();
    uint8_t soi[2];
    if (!ReadExact(f, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    for (;;) {
        if (m_sectionCount >= kMaxSections) return Fail("Too many sections in jpg file");
        long marker = 0;
        int padding = 0;
        for (;;) {
            marker = f->GetC();
            if (marker != 0xFF) break;
            // The count includes the 0xFF that introduces the marker, so six such bytes pass and a
            // seventh ends the scan.
            if (++padding > 6) return Fail("too many padding bytes!");
        }
        if (marker < 0) return Fail("Premature end of file?");
        uint8_t lengthBytes[2];
        if (!ReadExact(f, lengthBytes, 2)) return Fail("Premature end of file?");
        const size_t length = Be16(lengthBytes);
        // The stored length includes its own two bytes; a smaller value would make length - 2 wrap
        // below.
        if (length < 2) return Fail("invalid marker");
        uint8_t* data = static_cast<uint8_t*>(std::malloc(length));
        if (!data) return Fail("Could not allocate memory");
        data[0] = lengthBytes[0];
        data[1] = lengthBytes[1];
        // The section is registered before its content is read, so that FreeSections also releases
        // it when the read comes up short.
        Section& s = m_sections[m_sectionCount++];
        s = Section{data, static_cast<int>(marker), length};
        if (!ReadExact(f, data + 2, length - 2)) return Fail("Premature end of file?");

        switch (marker) {
            case 0xD9: return true;
            case 0xDA:
                // The image data follows; only a full read keeps it.
                if ((mode & EXIF_READ_IMAGE) == 0) return true;
                {
                    const int64_t pos = f->Tell(), size = f->Size();
                    if (pos < 0 || size < pos) return Fail("could not read the rest of the image");
                    const size_t rest = static_cast<size_t>(size - pos);
                    if (m_sectionCount >= kMaxSections) return Fail("Too many sections in jpg file");
                    uint8_t* tail = static_cast<uint8_t*>(std::malloc(rest ? rest : 1));
                    if (!tail) return Fail("could not allocate data for entire image");
                    // The rest of the file becomes one last section, marked -1 because it has no
                    // marker of its own.
                    m_sections[m_sectionCount++] = Section{tail, -1, rest};
                    if (!ReadExact(f, tail, rest)) return Fail("could not read the rest of the image");
                }
                return true;
            case 0xFE:
                CopyText(m_info->Comment, sizeof(m_info->Comment), data + 2, length - 2, 1000);
                break;
            case 0xE1:
                if (length >= 8 && std::memcmp(data + 2, "Exif", 4) == 0) {
                    // The result is ignored on purpose of the scan: a damaged Exif block leaves
                    // its message in m_lastError, but the frame header behind it is still read for
                    // the picture size.
                    if (mode & EXIF_READ_EXIF) ProcessExif(data + 2, length - 2);
                }
                break;
            default:
                // C0 to CF are frame headers except for C4 (Huffman tables), C8 (reserved) and CC
                // (arithmetic coding conditions).
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                    ProcessSof(data, length, static_cast<int>(marker));
                break;
        }
    }
}

void CDibExifInfo::ProcessSof(const uint8_t* data, size_t size, int marker) {
    // data starts at the length bytes, so the sample precision is at 2, the height at 3, the width
    // at 5 and the component count at 7.
    if (size < 8) return;
    m_info->Height = Be16(data + 3);
    m_info->Width = Be16(data + 5);
    m_info->IsColor = data[7] == 3;
    m_info->Process = marker;
}

bool CDibExifInfo::ProcessExif(const uint8_t* data, size_t length) {
    if (length < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) return Fail("Incorrect Exif header");
    // Six bytes of signature and the eight-byte TIFF header make 14, which covers the fixed reads
    // below.
    if (length < 14) return Fail("Invalid Exif alignment marker.");
    if (std::memcmp(data + 6, "II", 2) == 0) m_motorola = false;
    else if (std::memcmp(data + 6, "MM", 2) == 0) m_motorola = true;
    else return Fail("Invalid Exif alignment marker.");
    const uint8_t* base = data + 6;
    const size_t blockLength = length - 6;
    if (Get16(base + 2) != 0x2A) return Fail("Invalid Exif start (1)");
    const uint32_t firstOffset = Get32(base + 4);
    if (firstOffset < 8 || firstOffset > blockLength) return Fail("Illegal subdirectory link");
    m_info->FocalplaneXRes = 0;
    m_info->FocalplaneUnits = 0;
    m_largestDimension = 0;
    if (!ProcessDir(base + firstOffset, base, blockLength, 0)) return false;
    // Pixels times millimetres per unit, divided by pixels per unit, gives millimetres: 4000
    // pixels at 5080 per inch make 4000 * 25.4 / 5080 = 20. This waits until the directories are
    // read because the three values may come in any order.
    if (m_info->FocalplaneXRes != 0 && m_largestDimension > 0)
        m_info->CCDWidth = float(m_largestDimension * m_info->FocalplaneUnits / m_info->FocalplaneXRes);
    m_info->IsExif = true;
    return true;
}

bool CDibExifInfo::ProcessDir(const uint8_t* dir, const uint8_t* base, size_t length, int nesting) {
    // Stops directories that link back to themselves: the sixth level fails, and that failure
    // passes up through the callers.
    if (nesting > 4) return Fail("Maximum directory nesting exceeded (corrupt exif header)");
    const uint8_t* end = base + length;
    if (dir < base || end - dir < 2) return Fail("Illegally sized directory");
    const uint32_t entries = Get16(dir);
    // A two-byte count and 12 bytes per entry: three entries take 38 bytes. The whole table is
    // checked here, so the loop can read entries without further tests.
    const uint64_t dirBytes = 2 + 12 * uint64_t(entries);
    if (dirBytes > uint64_t(end - dir)) return Fail("Illegally sized directory");

    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* entry = dir + 2 + 12 * e;
        const uint16_t tag = Get16(entry);
        const uint16_t format = Get16(entry + 2);
        const uint32_t components = Get32(entry + 4);
        if (format < 1 || format > 12) return Fail("Illegal format code in EXIF dir");
        const uint64_t byteCount = uint64_t(components) * uint64_t(kBytesPerFormat[format]);
        const uint8_t* value = entry + 8;
        // Values of up to four bytes sit in the entry itself, such as two 16-bit numbers; a single
        // fraction takes eight and is stored elsewhere. The 64-bit arithmetic keeps a huge
        // component count from wrapping past the bounds test.
        if (byteCount > 4) {
            const uint64_t offset = Get32(entry + 8);
            if (offset + byteCount > length) return Fail("Illegal pointer offset value in EXIF.");
            value = base + offset;
        }
        // Every numeric value needs at least one whole component.
        const bool numeric = byteCount >= uint64_t(kBytesPerFormat[format]) && components > 0;
        const double number = numeric ? ConvertAnyFormat(value, format) : 0.0;
        switch (tag) {
            case 271: CopyText(m_info->CameraMake, sizeof(m_info->CameraMake), value, byteCount, 31); break;
            case 272: CopyText(m_info->CameraModel, sizeof(m_info->CameraModel), value, byteCount, 39); break;
            case 306:
            case 36867: CopyText(m_info->DateTime, sizeof(m_info->DateTime), value, byteCount, 19); break;
            case 36864: CopyText(m_info->Version, sizeof(m_info->Version), value, byteCount, 4); break;
            case 274:
                m_info->Orientation = static_cast<int32_t>(number);
                if (m_info->Orientation < 1 || m_info->Orientation > 8) {
                    // Only notes the message; the directory is read on, with 0 for an unknown
                    // orientation.
                    Fail("Undefined rotation value");
                    m_info->Orientation = 0;
                }
                break;
            case 282: m_info->Xresolution = float(number); break;
            case 283: m_info->Yresolution = float(number); break;
            case 296: m_info->ResolutionUnit = UnitFactor(static_cast<int>(number)); break;
            case 33434: m_info->ExposureTime = float(number); break;
            case 33437: m_info->ApertureFNumber = float(number); break;
            case 34855: m_info->ISOequivalent = static_cast<int32_t>(number); break;
            case 37377:
                // This tag holds the exposure as a power of two: 7 means 1/128 second. It only
                // fills a gap, and tag 33434 overwrites it if it comes later.
                if (m_info->ExposureTime == 0) m_info->ExposureTime = float(1.0 / std::exp2(number));
                break;
            case 37378:
            case 37381:
                // Another logarithmic value, where the f-number is 2 to the power of half of it: 4
                // gives f/4.
                if (m_info->ApertureFNumber == 0) m_info->ApertureFNumber = float(std::exp2(number * 0.5));
                break;
            case 37379: m_info->Brightness = float(number); break;
            case 37380: m_info->ExposureBias = float(number); break;
            case 37382: m_info->Distance = number < 0 ? -1.0f : float(number); break;
            case 37383: m_info->MeteringMode = static_cast<int32_t>(number); break;
            case 37384: m_info->Whitebalance = static_cast<int32_t>(number); break;
            case 37385: m_info->FlashUsed = (static_cast<int32_t>(number) & 7) ? 1 : 0; break;
            case 37386: m_info->FocalLength = float(number); break;
            case 37510: {
                const uint8_t* text = value;
                uint64_t available = byteCount;
                // The text follows an eight-byte character code, which is skipped only when it
                // says ASCII.
                if (byteCount >= 8 && std::memcmp(value, "ASCII", 5) == 0) {
                    text += 8;
                    available -= 8;
                }
                CopyText(m_info->Comments, sizeof(m_info->Comments), text, available, 199);
                break;
            }
            case 40962:
            case 40963:
                // Keeps the larger of width and height, for the sensor width worked out in
                // ProcessExif.
                if (int32_t(number) > m_largestDimension) m_largestDimension = int32_t(number);
                break;
            case 41486: m_info->FocalplaneXRes = float(number); break;
            case 41487: m_info->FocalplaneYRes = float(number); break;
            // UnitFactor gives inches, and 25.4 turns them into millimetres per unit.
            case 41488: m_info->FocalplaneUnits = UnitFactor(static_cast<int>(number)) * 25.4f; break;
            case 513:
                if (number >= 0 && number < double(length)) m_info->ThumbnailPointer = base + uint64_t(number);
                break;
            case 514: m_info->ThumbnailSize = static_cast<uint32_t>(number); break;
            case 34665:
            case 40965: {
                const uint64_t offset = Get32(value);
                if (byteCount < 4 || offset >= length) return Fail("Illegal subdirectory link");
                if (!ProcessDir(base + offset, base, length, nesting + 1)) return false;
                break;
            }
            default: break;
        }
    }
    // Checked after the loop because the pointer and the size are separate tags in either order. A
    // thumbnail running past the block is dropped as a whole.
    if (m_info->ThumbnailPointer &&
        uint64_t(m_info->ThumbnailPointer - base) + m_info->ThumbnailSize > length) {
        m_info->ThumbnailPointer = nullptr;
        m_info->ThumbnailSize = 0;
    }
    // Only the top directory follows its link to the next one, and a missing link is accepted. A
    // link of 0 ends the chain.
    if (nesting == 0 && uint64_t(end - dir) >= dirBytes + 4) {
        const uint32_t next = Get32(dir + dirBytes);
        if (next > 8) {
            if (next >= length) return Fail("Illegal subdirectory link");
            if (!ProcessDir(base + next, base, length, nesting + 1)) return false;
        }
    }
    return true;
}
