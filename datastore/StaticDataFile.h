// The static observation file (".vrn") kept beside a data file for later
// post-processing: a 512-byte station header, then the receiver's raw blocks
// as they arrive, with 42-byte point tags where an occupation starts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StaticHeaderInfo {
    std::wstring firstText;  // not written
    std::wstring serial;     // device serial text for the banner
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double height = 0.0;     // ellipsoidal, metres
    double antennaHeight = 0.0;
    int32_t spare = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0.0;
};

class CStaticDataFile {
public:
    static constexpr size_t kHeaderSize = 512;
    static constexpr size_t kPointTagSize = 42;

    // Remembers the path; the file has a header when it begins with a whole one.
    void Open(const std::wstring& path);
    const std::wstring& Path() const { return path_; }
    bool HasHeader() const { return hasHeader_ != 0; }

    // Puts the header at the start of the file, before whatever it holds (that
    // stays), in one safe rewrite; a file that begins with a header already is
    // left as it is. 0 when no path is set or the file cannot be written (it
    // then stays as it was). After a refusal the header of that first try is
    // the one written, whatever `info` a later try brings, until another file
    // is opened.
    int WriteHeader(const StaticHeaderInfo& info);
    // Appends raw bytes to the existing file (never creates it).
    int Append(const void* buffer, size_t length);
    // Appends a point tag (name, antenna height in metres, planned epochs).
    int AppendPointTag(const std::wstring& name, double antennaHeight, int plannedEpochs);
    // Why the last write above failed (the file and the reason), for the caller's message.
    const std::wstring& LastError() const { return lastError_; }

    // The byte images, exposed for the writers above and for tests.
    static std::vector<uint8_t> BuildHeader(const StaticHeaderInfo& info);
    static std::vector<uint8_t> BuildPointTag(const std::wstring& name, double antennaHeight, int plannedEpochs);

private:
    std::wstring path_;
    int32_t hasHeader_ = 0;
    std::wstring lastError_;
    // The header the first refused try built: the observations that go in
    // meanwhile began at its fix, so the header written at last is that one.
    std::optional<StaticHeaderInfo> refusedHeader_;
};
