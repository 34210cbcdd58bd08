#pragma once
#include <cstdint>
#include <vector>

#include "image/DibImage.h"

// GIF87a/89a: one frame, composed over the frames before it as the logical
// screen requires.
class CDibImageGIF : public CDibImage {
public:
    // Logical screens above this many pixels (32 Mi, say 8192 x 4096) are refused:
    // a few header bytes must not be able to demand hundreds of megabytes.
    static constexpr uint64_t kGifMaxScreenPixels = uint64_t(1) << 25;
    // A decode stops once the frame pixels it decoded and the canvases it copied pass
    // this many times the caller's decode limit (in bytes).
    static constexpr uint64_t kGifWorkFactor = 8;

    CDibImageGIF();
    bool Decode(CDibFile* file);

    const char* GetComment() const { return m_comment; }
    uint16_t GetLoops() const { return m_loops; }

private:
    struct GraphicControl {
        uint8_t flags = 0;
        uint16_t delay = 0;
        uint8_t transIndex = 0;
        bool seen = false;
    };
    struct Screen {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> globalTable;  // RGB triplets
        bool multiFrame = false;
    };

    bool ReadExtension(CDibFile* f, GraphicControl& gce);
    // Counts the image descriptors; notes whether any frame restores the canvas before it.
    int32_t CountFrames(CDibFile* f, bool& restoresPrevious);
    bool ReadSubBlocks(CDibFile* f, std::vector<uint8_t>* out);
    // Puts the kept copy of frame `index` back as the decoded picture.
    void ShowKeptFrame(int32_t index);
    bool DecodeFrameInto(CDibImage& frame, const std::vector<uint8_t>& lzw, bool interlaced);

    char m_comment[256] = {};
    uint16_t m_loops = 0;
};
