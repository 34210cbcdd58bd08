// Loading by path and picking the decoder for a type, or trying them all.
#include <cstring>
#include <cwctype>
#include <exception>
#include <memory>
#include <new>

#include "image/DibImage.h"
#include "image/DibImageBMP.h"
#include "image/DibImageGIF.h"
#include "image/DibImageICO.h"
#include "image/DibImageJPG.h"
#include "image/DibImagePCX.h"
#include "image/DibImagePNG.h"
#include "image/DibImageTGA.h"
#include "image/DibImageTIF.h"
#include "image/DibImageWBMP.h"
#include "platform/base/DeviceStdio.h"

namespace {

// Compares without regard to case, but only on the side of `ext`, so `name` must be lower case.
// Only three characters count: "JPEG" matches "jpe" and "tiff" matches "tif". A shorter extension
// reads as zeros past its end and fails against a three-letter name.
bool SameFirstThree(const std::wstring& ext, const wchar_t* name) {
    for (size_t i = 0; i < 3; ++i) {
        const wchar_t a = i < ext.size() ? static_cast<wchar_t>(std::towlower(ext[i])) : L'\0';
        if (a != name[i]) return false;
        if (a == L'\0') return true;
    }
    return true;
}

// Runs one codec on the file and moves its result, or its error, into `image`.
template <class Codec>
bool RunCodec(CDibImage& image, CDibFile* file, bool reportsFrames, std::string& error, int32_t& frames) {
    // The codec works on its own image, which gets the caller's settings through CopyInfo. `image`
    // receives a result only on success, so a failed attempt reports through `error` and `frames`
    // alone.
    auto codec = std::make_unique<Codec>();
    codec->CopyInfo(image);
    if (codec->Decode(file)) {
        image.Transfer(*codec, true);
        return true;
    }
    error = codec->GetLastError();
    // -1 tells the caller that this codec has no frame count to report.
    frames = reportsFrames ? codec->GetNumFrames() : -1;
    return false;
}

// The first decoder to accept the data wins, so the order decides who gets a file that two of them
// would take.
constexpr uint32_t kProbeOrder[] = {DIB_TYPE_BMP, DIB_TYPE_JPG, DIB_TYPE_ICO, DIB_TYPE_GIF, DIB_TYPE_PNG,
                                    DIB_TYPE_TIF, DIB_TYPE_TGA, DIB_TYPE_PCX, DIB_TYPE_WBMP};

}  // namespace

// Expects the extension without its dot: ".bmp" would give DIB_TYPE_UNKNOWN.
uint32_t CDibImage::GetTypeFromExtension(const std::wstring& ext) {
    if (SameFirstThree(ext, L"bmp")) return DIB_TYPE_BMP;
    if (SameFirstThree(ext, L"jpg") || SameFirstThree(ext, L"jpe") || SameFirstThree(ext, L"jfi")) return DIB_TYPE_JPG;
    if (SameFirstThree(ext, L"gif")) return DIB_TYPE_GIF;
    if (SameFirstThree(ext, L"png")) return DIB_TYPE_PNG;
    if (SameFirstThree(ext, L"ico") || SameFirstThree(ext, L"cur")) return DIB_TYPE_ICO;
    if (SameFirstThree(ext, L"tif")) return DIB_TYPE_TIF;
    if (SameFirstThree(ext, L"tga")) return DIB_TYPE_TGA;
    if (SameFirstThree(ext, L"pcx")) return DIB_TYPE_PCX;
    if (SameFirstThree(ext, L"wbm")) return DIB_TYPE_WBMP;
    return DIB_TYPE_UNKNOWN;
}

// A type from 1 up to kDibTypeCount - 1 runs that decoder alone, 0 tries those in kProbeOrder, and
// other values fail with the general message. The data is read from the file's current position,
// not from its start.
bool CDibImage::Decode(CDibFile* file, uint32_t type) {
    if (!file) {
        SetLastError("null file handler");
        return false;
    }
    auto runOne = [&](uint32_t t) {
        std::string error;
        int32_t frames = -1;
        bool ok = false;
        try {
            switch (t) {
                case DIB_TYPE_BMP: ok = RunCodec<CDibImageBMP>(*this, file, false, error, frames); break;
                case DIB_TYPE_GIF: ok = RunCodec<CDibImageGIF>(*this, file, true, error, frames); break;
                case DIB_TYPE_JPG: ok = RunCodec<CDibImageJPG>(*this, file, false, error, frames); break;
                case DIB_TYPE_PNG: ok = RunCodec<CDibImagePNG>(*this, file, false, error, frames); break;
                case DIB_TYPE_ICO: ok = RunCodec<CDibImageICO>(*this, file, true, error, frames); break;
                case DIB_TYPE_TIF: ok = RunCodec<CDibImageTIF>(*this, file, true, error, frames); break;
                case DIB_TYPE_TGA: ok = RunCodec<CDibImageTGA>(*this, file, false, error, frames); break;
                case DIB_TYPE_PCX: ok = RunCodec<CDibImagePCX>(*this, file, false, error, frames); break;
                case DIB_TYPE_WBMP: ok = RunCodec<CDibImageWBMP>(*this, file, false, error, frames); break;
                // Leaves the lambda at once, so a type with no codec here keeps the earlier error
                // text and frame count.
                default: return false;
            }
        } catch (const std::bad_alloc&) {
            // The codec has already been freed by its unique_ptr when this runs; `ok` is still
            // false, so the text is stored below like an ordinary decode error.
            error = "can't allocate memory";
        } catch (const std::exception& e) {
            // Nothing a decoder meets may escape to the caller.
            error = e.what();
        }
        if (!ok) {
            SetLastError(error.c_str());
            // Lets a caller who asked for a frame that does not exist still see how many there
            // are.
            if (frames >= 0 && !m_ppFrames) m_info.nNumFrames = frames;
        }
        return ok;
    };

    if (type >= 1 && type < kDibTypeCount) return runOne(type);
    if (type == 0) {
        const int64_t start = file->Tell();
        for (uint32_t t : kProbeOrder) {
            if (runOne(t)) return true;
            // A failed decoder leaves the file wherever it stopped reading; the next one must
            // begin at the same byte.
            file->Seek(start, SEEK_SET);
        }
    }
    // After a full probe this replaces the message of the last decoder tried, which would say
    // little about the real format.
    SetLastError("Decode: Unknown or wrong format");
    return false;
}

namespace {

// Opens the path and decodes it as `type` (0: every decoder in turn); false without
// a word when the file does not open.
bool DecodePath(CDibImage& image, const std::wstring& path, uint32_t type, bool& opened) {
    // Binary mode matters: text mode on Windows would translate line ends and alter the image
    // data.
    FILE* fp = _wfopen(path.c_str(), L"rb");
    opened = fp != nullptr;
    if (!fp) return false;
    bool ok;
    {
        // The inner scope ends the wrapper's life before the FILE it was given is closed.
        CDibStdioFile file(fp);
        ok = image.Decode(&file, type);
    }
    std::fclose(fp);
    return ok;
}

}  // namespace

// Unlike Load, this never falls back to the other decoders, and type 0 is refused.
bool CDibImage::LoadAs(const std::wstring& path, uint32_t type) {
    if (type < 1 || type >= kDibTypeCount) return false;
    bool opened = false;
    return DecodePath(*this, path, type, opened);
}

// Tries the given type first and then, if that fails, opens the path again and probes every
// decoder, so a PNG named "photo.jpg" still loads. A file that could not be opened is not tried a
// second time.
bool CDibImage::Load(const std::wstring& path, uint32_t type) {
    bool opened = false;
    if (type >= 1 && type < kDibTypeCount) {
        if (DecodePath(*this, path, type, opened)) return true;
        if (!opened) return false;
    }
    // Saved now because the probing pass overwrites both the error and the frame count.
    const std::string typedError = m_info.szLastError;
    const int32_t typedFrames = m_info.nNumFrames;
    const bool ok = DecodePath(*this, path, 0, opened);
    // With type 0 there was no typed attempt, so the probe's own message stays. A damaged GIF
    // loaded as GIF reports the GIF decoder's error instead of "Unknown or wrong format".
    if (!ok && opened && type != 0) {
        // Report what the decoder the extension named found, frame count included.
        SetLastError(typedError.c_str());
        m_info.nNumFrames = typedFrames;
    }
    return ok;
}
