#include "datastore/StaticDataFile.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

namespace {
// The post-processing software expects this exact factor (pi truncated to
// 3.1415926535897), not the full-precision one.
constexpr double kDegToRadForVrn = 0.01745329251994278;

template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));  // the host is little-endian, as the file
}

// Millimetres in an unsigned 16-bit field: truncated toward zero, and clamped so
// that a negative or very tall antenna never wraps into a plausible value.
uint16_t AntennaMillimetres(double metres) {
    double mm = std::trunc(metres * 1000.0);
    if (!(mm > 0.0)) return 0;
    if (mm > 65535.0) return 65535;
    return static_cast<uint16_t>(mm);
}
}  // namespace

namespace {
// Every header begins so, whatever the serial.
constexpr std::string_view kBannerStart = "QLM-GPS COLLECTED DATA\n";

// Whether the file at `path` begins with a whole header.
bool BeginsWithHeader(const std::wstring& path, uint64_t size) {
    if (size < CStaticDataFile::kHeaderSize) return false;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return false;
    char start[kBannerStart.size()] = {};
    return file.Read(start, sizeof start) == sizeof start && std::string_view(start, sizeof start) == kBannerStart;
}
}  // namespace

void CStaticDataFile::Open(const std::wstring& path) {
    path_ = path;
    hasHeader_ = 0;
    refusedHeader_.reset();
    if (path_.empty()) return;
    // Observations kept while the header could not be written hold no header,
    // however long they are: it is still to be put before them.
    auto entry = GetFileEntry(path_);
    if (entry && !(entry->attributes & FILE_ATTRIBUTE_DIRECTORY) && BeginsWithHeader(path_, entry->size)) hasHeader_ = 1;
}

std::vector<uint8_t> CStaticDataFile::BuildHeader(const StaticHeaderInfo& info) {
    std::vector<uint8_t> bytes(kHeaderSize, 0);

    std::wstring serial = info.serial;
    if (serial.size() > 11) serial = serial.substr(serial.size() - 11);
    std::string banner = WideToMb(FormatW(L"QLM-GPS COLLECTED DATA\nS/N:%11sCRS\nVer 85.0", serial.c_str()));
    std::memcpy(bytes.data(), banner.data(), std::min<size_t>(banner.size(), 53));

    bytes[58] = static_cast<uint8_t>(info.day);
    bytes[59] = static_cast<uint8_t>(info.month);
    Put<uint16_t>(bytes, 60, static_cast<uint16_t>(info.year));
    Put<double>(bytes, 80, info.latitude * kDegToRadForVrn);
    Put<double>(bytes, 88, info.longitude * kDegToRadForVrn);
    Put<float>(bytes, 96, static_cast<float>(info.height));
    Put<uint16_t>(bytes, 105, AntennaMillimetres(info.antennaHeight));

    // Rounded to whole seconds; 59.5 and above stays 59 rather than printing an
    // impossible ":60" (the date and minute are not carried).
    double seconds = std::round(info.seconds);
    if (seconds >= 60.0) seconds = 59.0;
    std::string time = WideToMb(FormatW(L"%02d:%02d:%.0f", info.hour, info.minute, seconds));
    std::memcpy(bytes.data() + 107, time.data(), std::min<size_t>(time.size(), 8));

    bytes[123] = 0x11;
    return bytes;
}

std::vector<uint8_t> CStaticDataFile::BuildPointTag(const std::wstring& name, double antennaHeight, int plannedEpochs) {
    std::vector<uint8_t> tag(kPointTagSize, 0);
    std::memcpy(tag.data(), "$BIN", 4);
    Put<uint16_t>(tag, 4, 100);
    Put<uint16_t>(tag, 6, 30);
    Put<uint16_t>(tag, 8, AntennaMillimetres(antennaHeight));
    std::string mbName = WideToMb(name);
    std::memcpy(tag.data() + 10, mbName.data(), std::min<size_t>(mbName.size(), 16));
    Put<uint16_t>(tag, 26, static_cast<uint16_t>(plannedEpochs));
    tag[28] = 1;
    tag[29] = 0;
    std::memset(tag.data() + 30, 0xFF, 8);
    uint32_t sum = 0;
    for (size_t i = 8; i < 38; ++i) sum += tag[i];
    Put<uint16_t>(tag, 38, static_cast<uint16_t>(sum & 0xFFFF));
    tag[40] = '\r';
    tag[41] = '\n';
    return tag;
}

int CStaticDataFile::WriteHeader(const StaticHeaderInfo& next) {
    if (path_.empty()) return 0;
    // A header refused before tells the first fix the file holds.
    if (!refusedHeader_) refusedHeader_ = next;
    const StaticHeaderInfo info = *refusedHeader_;
    // What the file holds already stays, behind the header: a point tag or
    // observations that came before it (a tag for the first epoch comes before
    // the fix that writes the header; observations go on while a read-only
    // folder refuses the rewrite). A header already there is never replaced.
    const auto entry = GetFileEntry(path_);
    const bool exists = entry && !(entry->attributes & FILE_ATTRIBUTE_DIRECTORY);
    const uint64_t size = exists ? entry->size : 0;
    if (exists && BeginsWithHeader(path_, size)) {
        hasHeader_ = 1;
        refusedHeader_.reset();
        return 1;
    }
    const std::vector<uint8_t> header = BuildHeader(info);
    SafeFileWriter writer;
    FileResult written = writer.Begin(path_);
    if (written) {
        writer.Write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
        if (exists && size > 0) {
            CFile old;
            if (!old.Open(path_, CFile::modeRead | CFile::typeBinary)) {
                lastError_ = path_ + L": " + ErrorText(GetLastError());
                return 0;  // the writer leaves the file as it was
            }
            std::vector<char> piece(64 * 1024);
            // A write that fails stops the copy; Commit says why.
            for (uint64_t copied = 0; copied < size;) {
                const UINT n = old.Read(piece.data(), static_cast<UINT>(std::min<uint64_t>(piece.size(), size - copied)));
                if (n == 0) {
                    lastError_ = path_ + L": " + ErrorText(GetLastError());
                    return 0;
                }
                if (!writer.Write(std::string_view(piece.data(), n))) break;
                copied += n;
            }
        }
        // Bytes that came meanwhile are not left out.
        writer.ReplaceOnlyIfSize(exists, size);
        written = writer.Commit();
    }
    if (!written) {
        lastError_ = written.message;
        return 0;
    }
    hasHeader_ = 1;
    refusedHeader_.reset();
    return 1;
}

int CStaticDataFile::Append(const void* buffer, size_t length) {
    if (path_.empty()) return 0;
    CFile file;
    // Never creates it: the file begins with its header.
    if (!file.Open(path_, CFile::modeWrite | CFile::typeBinary)) {
        lastError_ = path_ + L": " + ErrorText(GetLastError());
        return 0;
    }
    const int64_t end = file.SeekToEnd();
    if (end >= 0 && (length == 0 || file.Write(buffer, static_cast<UINT>(length)))) return 1;
    const DWORD error = GetLastError();
    // Half a block would put every later block out of step for a reader.
    if (end >= 0) file.SetLength(static_cast<uint64_t>(end));
    lastError_ = path_ + L": " + ErrorText(error);
    return 0;
}

int CStaticDataFile::AppendPointTag(const std::wstring& name, double antennaHeight, int plannedEpochs) {
    std::vector<uint8_t> tag = BuildPointTag(name, antennaHeight, plannedEpochs);
    return Append(tag.data(), tag.size());
}
