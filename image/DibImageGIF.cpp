/*
 * Decodes one frame of a GIF stream, or all of them, into the image that the object itself holds.
 * Decode first lets CountFrames run over the stream and rewind it, then walks the blocks again: an
 * extension fills the control record for the next image, and each image is unpacked into a
 * temporary frame and laid over a canvas of screen size. The canvas is normally the object's own
 * indexed picture, on which the frame before is disposed of before the next is drawn. Certain
 * files without a global colour table are instead painted on a separate 24-bit picture, which is
 * taken over at the end. Running totals of work and kept memory stop a file that goes beyond the
 * decode limit.
 */
#include "image/DibImageGIF.h"

#include <cstring>
#include <memory>
#include <new>

#include "image/CodecIo.h"
#include "image/GifLzwDecoder.h"

CDibImageGIF::CDibImageGIF() : CDibImage(DIB_TYPE_GIF) { m_info.dispmeth = 0; }

// Puts a kept frame back as the current picture. The block is copied whole, palette included, so
// both sizes must agree; a missing frame or one of another size leaves the picture unchanged. The
// remembered colour lookup is dropped because the palette may have changed beneath it.
void CDibImageGIF::ShowKeptFrame(int32_t index) {
    const CDibImage* keptFrame = m_ppFrames[index];
    if (!keptFrame || keptFrame->GetSize() != GetSize()) return;
    std::memcpy(m_pDib, keptFrame->GetDib(), GetSize());
    m_info.lastColorValid = false;
    if (keptFrame->AlphaIsValid()) AlphaCopy(*keptFrame);
    else AlphaDelete();
    m_info.dwFrameDelay = keptFrame->GetFrameDelay();
    m_info.dispmeth = keptFrame->GetDisposalMethod();
    m_info.nBkgndIndex = keptFrame->GetTransIndex();
}

// Reads length-prefixed blocks up to the zero length that ends them: 02 AA BB 00 appends AA BB.
// With a null out the data is skipped by seeking. False means the stream ended first, but the
// bytes read until then have been appended, so a cut-off image can still be shown in part.
bool CDibImageGIF::ReadSubBlocks(CDibFile* f, std::vector<uint8_t>* out) {
    uint8_t block[256];
    for (;;) {
        const long size = f->GetC();
        if (size < 0) return false;
        if (size == 0) return true;
        if (out) {
            const size_t got = ReadSome(f, block, size_t(size));
            out->insert(out->end(), block, block + got);
            if (got < size_t(size)) return false;
        } else if (!f->Seek(size, SEEK_CUR)) {
            return false;
        }
    }
}

// Expects the stream just behind the 0x21 byte. The control record is changed only after its four
// bytes have been read in full, and it stays set until the caller clears it, so it reaches the
// next image even when other extensions lie between.
bool CDibImageGIF::ReadExtension(CDibFile* f, GraphicControl& gce) {
    const long label = f->GetC();
    if (label < 0) return false;
    if (label == 0xF9) {
        const long size = f->GetC();
        uint8_t b[4];
        if (size < 0 || !ReadExact(f, b, 4)) return false;
        if (size == 4) {
            gce.flags = b[0];
            gce.delay = Le16(b + 1);
            gce.transIndex = b[3];
            gce.seen = true;
        }
    } else if (label == 0xFE) {
        const long size = f->GetC();
        if (size < 0) return false;
        // Keeps the first sub-block of the comment and leaves room for the closing zero; the
        // sub-blocks after it are skipped at the end of the method.
        const size_t got = ReadSome(f, m_comment, size_t(size) < sizeof(m_comment) ? size_t(size) : 255);
        m_comment[got] = '\0';
        if (size_t(size) > got && !f->Seek(int64_t(size) - int64_t(got), SEEK_CUR)) return false;
    } else if (label == 0xFF) {
        const long size = f->GetC();
        uint8_t app[11];
        if (size != 11 || !ReadExact(f, app, 11)) return size >= 0 && ReadSubBlocks(f, nullptr);
        const long n = f->GetC();
        if (n < 0) return false;
        uint8_t data[256];
        if (!ReadExact(f, data, size_t(n))) return false;
        // The loop count is stored low byte first behind a leading byte: 01 05 00 gives 5.
        if (n > 2) m_loops = static_cast<uint16_t>(data[1] | (data[2] << 8));
    }
    // Labels not handled above come straight here: their size byte reads like a sub-block length,
    // so the whole extension is skipped without knowing its layout.
    return ReadSubBlocks(f, nullptr);
}

// A dry run over the blocks that decodes no pixels and puts the stream back where it was. An image
// counts as soon as its descriptor is read, even if its data is cut off or it lies outside the
// screen, so the result can exceed the number of frames Decode composes. It also reports whether a
// control record asks for disposal 3, which tells Decode to keep canvas copies.
int32_t CDibImageGIF::CountFrames(CDibFile* f, bool& restoresPrevious) {
    const int64_t pos = f->Tell();
    int32_t frames = 0;
    GraphicControl scratch;
    restoresPrevious = false;
    for (bool done = false; !done;) {
        const long b = f->GetC();
        switch (b) {
            case -1:
            case 0x3B: done = true; break;
            case 0x21:
                if (!ReadExtension(f, scratch)) done = true;
                if (scratch.seen && ((scratch.flags & 0x1C) >> 2) == 3) restoresPrevious = true;
                break;
            case 0x2C: {
                uint8_t d[9];
                if (!ReadExact(f, d, 9)) {
                    done = true;
                    break;
                }
                ++frames;
                // Skips a local colour table of 3 * 2^(n+1) bytes: n = 7 gives 768.
                if ((d[8] & 0x80) && !f->Seek(3 * (2 << (d[8] & 7)), SEEK_CUR)) done = true;
                if (!done && (f->GetC() < 0 || !ReadSubBlocks(f, nullptr))) done = true;
                break;
            }
            default: break;
        }
    }
    f->Seek(pos, SEEK_SET);
    return frames;
}

// The pixels arrive as one run, top row first, while the image stores its bottom row first, so
// stream row r goes to h - 1 - r. 8-bit frames are written through a row pointer, and smaller
// depths need BlindSetPixelIndex to pack the bits.
bool CDibImageGIF::DecodeFrameInto(CDibImage& frame, const std::vector<uint8_t>& lzw, bool interlaced) {
    const uint32_t w = frame.GetWidth(), h = frame.GetHeight();
    static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    uint32_t x = 0, row = 0, pass = 0;
    uint8_t* bits = frame.GetBits(h - 1);
    const size_t stride = frame.GetEffWidth();
    const bool bytes = frame.GetBpp() == 8;
    auto put = [&](uint8_t index) {
        if (bytes) bits[x] = index;
        else frame.BlindSetPixelIndex(x, h - 1 - row, index);
        if (++x < w) return;
        x = 0;
        if (interlaced) {
            // Each pass has its own first row and step. With a height of 5 the rows come as 0,
            // then 4, then 2, then 1 and 3. Once row reaches h after the last pass, the pointer no
            // longer moves.
            row += kStep[pass];
            while (row >= h && pass < 3) row = kStart[++pass];  // passes starting past the end are skipped
        } else {
            ++row;
        }
        if (row < h) bits = frame.GetBits(0) + size_t(h - 1 - row) * stride;
    };
    return DecodeGifLzw(lzw.data(), lzw.size(), uint64_t(w) * h, put) != -20;
}

bool CDibImageGIF::Decode(CDibFile* f) {
    try {
        uint8_t head[13];
        if (!ReadExact(f, head, sizeof(head)) || std::memcmp(head, "GIF8", 4) != 0) {
            SetLastError("Not a GIF");
            return false;
        }
        Screen screen;
        screen.width = Le16(head + 6);
        screen.height = Le16(head + 8);
        const uint8_t screenFlags = head[10];
        // Every frame lies inside the screen, so this bounds what a file can make us allocate.
        if (uint64_t(screen.width) * screen.height > kGifMaxScreenPixels) {
            SetLastError("GIF screen too large");
            return false;
        }
        // Only the dimensions are wanted, so return before the frames are counted or a canvas is
        // created.
        if (m_info.nEscape == -1) {
            m_head.biWidth = static_cast<int32_t>(screen.width);
            m_head.biHeight = static_cast<int32_t>(screen.height);
            m_info.dwType = DIB_TYPE_GIF;
            return true;
        }
        // A value of 2 or more selects the 24-bit picture. It is reached only when there is no
        // global table (1), the file lists several frames, and the first frame is smaller than the
        // screen in both directions (plus 1). A global table or a single frame resets it to 0, so
        // it then ends at 1 at most.
        int composition = 1;
        if (screenFlags & 0x80) {
            screen.globalTable.resize(3 * (size_t(2) << (screenFlags & 7)));
            if (!ReadExact(f, screen.globalTable.data(), screen.globalTable.size())) {
                SetLastError("Not a GIF");
                return false;
            }
            composition = 0;
        }
        bool restoresPrevious = false;
        const int32_t frameCount = CountFrames(f, restoresPrevious);
        // Stored before the range check, so the caller can read the frame count even when the
        // requested frame does not exist.
        m_info.nNumFrames = frameCount;
        if (m_info.nFrame < 0 || m_info.nFrame >= frameCount) {
            SetLastError("Error: frame not present in GIF file");
            return false;
        }
        if (frameCount == 1) composition = 0;
        screen.multiFrame = frameCount > 1;
        const int32_t wanted = m_info.nFrame;
        const uint64_t limit = GetDecodeLimit();
        // Bytes of frame pixels decoded and of canvases copied so far, and of the
        // frames kept: the work on a file is bounded by what its caller can show,
        // whatever number of frames a few bytes may list.
        uint64_t work = 0, kept = 0;
        const auto tooMuch = [&] {
            SetLastError("GIF frames exceed the decode limit");
            return false;
        };

        GraphicControl gce;            // applies to the next image only
        GraphicControl lastFrameGce;   // the decoded frame's own record
        dib::RgbQuad lastTransColor{};
        std::unique_ptr<CDibImage> previous;  // canvas kept for "restore to previous"
        std::unique_ptr<CDibImage> composite;  // 24-bit picture of composition mode
        bool haveCanvas = false;
        int32_t savedBackground = -1;
        uint8_t lastDisposal = 0;
        uint32_t lastRect[4] = {0, 0, 0, 0};  // left, top, width, height of the frame before
        int32_t frameIndex = 0;
        bool firstFrame = true;
        bool skipping = false;

        for (bool done = false; !done;) {
            if (m_info.nEscape > 0) return false;
            const long b = f->GetC();
            if (b < 0) break;
            // After an unknown block byte, everything up to the next zero byte is passed over.
            if (skipping) {
                if (b == 0) skipping = false;
                continue;
            }
            if (b == 0) continue;
            if (b == 0x3B) break;
            if (b == 0x21) {
                if (!ReadExtension(f, gce)) break;
                continue;
            }
            if (b != 0x2C) {
                skipping = true;
                continue;
            }
            uint8_t d[9];
            if (!ReadExact(f, d, 9)) break;
            const uint32_t left = Le16(d), top = Le16(d + 2), fw = Le16(d + 4), fh = Le16(d + 6);
            const uint8_t flags = d[8];
            std::vector<uint8_t> localTable;
            if (flags & 0x80) {
                localTable.resize(3 * (size_t(2) << (flags & 7)));
                if (!ReadExact(f, localTable.data(), localTable.size())) break;
            }
            // An empty frame or one reaching beyond the screen is read past but not decoded. This
            // check is what lets the Blind pixel writes below go without bounds checks of their
            // own. Its control record is cleared as well, so that it does not apply to the next
            // image.
            const bool outside = left + fw > screen.width || top + fh > screen.height || fw == 0 || fh == 0;
            std::vector<uint8_t> lzw;
            const long minCode = f->GetC();
            if (minCode < 0) break;
            // The minimum code size goes in front of the data, because DecodeFrameInto hands the
            // buffer to the decoder as one piece.
            lzw.push_back(static_cast<uint8_t>(minCode));
            const bool complete = ReadSubBlocks(f, outside ? nullptr : &lzw);
            if (outside) {
                gce = GraphicControl{};
                if (!complete) break;
                continue;
            }
            if (firstFrame && fw != screen.width && fh != screen.height) ++composition;
            const uint64_t canvasBytes = uint64_t(screen.width) * screen.height;
            // Counts the frame's pixels plus one canvas for each kind of copy in use, before the
            // frame is allocated. A 10 x 10 frame on a 100 x 100 screen with both kinds adds 100 +
            // 2 * 10000 = 20100.
            work += uint64_t(fw) * fh + canvasBytes * ((restoresPrevious ? 1 : 0) + (m_info.bGetAllFrames ? 1 : 0));
            if (work > kGifWorkFactor * limit) return tooMuch();

            const std::vector<uint8_t>& table = (flags & 0x80) ? localTable : screen.globalTable;
            const uint32_t colors = static_cast<uint32_t>(table.size() / 3);
            const bool transparent = gce.seen && (gce.flags & 1);
            const int32_t frameBackground = transparent ? gce.transIndex : -1;
            uint32_t bpp = colors == 0 ? 8 : colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
            // Several frames share one canvas, and a transparent index may lie past a
            // short table: both need all 256 entries.
            if (screen.multiFrame || (transparent && colors < 256)) bpp = 8;

            if (composition < 2) {
                if (firstFrame) {
                    // The first frame's transparent index serves as the background for the whole
                    // file; later frames do not change it.
                    savedBackground = frameBackground;
                    if (!Create(static_cast<int32_t>(screen.width), static_cast<int32_t>(screen.height), bpp,
                                DIB_TYPE_GIF))
                        return false;
                    Clear(static_cast<uint8_t>(gce.seen ? gce.transIndex : 0));
                    // Taken while the canvas is still blank, so that a first frame with disposal 3
                    // has something to go back to.
                    if (restoresPrevious) previous = std::make_unique<CDibImage>(*this);
                    haveCanvas = true;
                } else if (lastDisposal == 2) {
                    // Only the area the frame before covered goes back to the background.
                    const uint8_t fill = static_cast<uint8_t>(savedBackground & 0xFF);
                    // Screen rows count from the top and image rows from the bottom: on a screen
                    // 10 high, a rectangle with top 2 starts at image row 7.
                    for (uint32_t y = 0; y < lastRect[3]; ++y)
                        for (uint32_t x = 0; x < lastRect[2]; ++x)
                            SetPixelIndex(lastRect[0] + x, int64_t(screen.height) - 1 - (lastRect[1] + y), fill);
                } else if (lastDisposal == 3 && previous && previous->GetSize() == GetSize() &&
                           previous->GetBpp() == GetBpp()) {
                    std::memcpy(m_pDib, previous->GetDib(), GetSize());
                    m_info.lastColorValid = false;
                    if (previous->IsGrayScale()) AlphaCopy(*previous);
                }
            }

            CDibImage frame(DIB_TYPE_GIF);
            frame.SetDecodeLimit(limit);
            if (!frame.Create(static_cast<int32_t>(fw), static_cast<int32_t>(fh), bpp, DIB_TYPE_GIF)) {
                SetLastError(frame.GetLastError());
                return false;
            }
            uint8_t r[256], g[256], bl[256];
            // Entries beyond a short table stay white; they come into use when the palette is
            // widened to 256 entries for a transparent index.
            std::memset(r, 255, sizeof(r));
            std::memset(g, 255, sizeof(g));
            std::memset(bl, 255, sizeof(bl));
            for (uint32_t i = 0; i < colors && i < 256; ++i) {
                r[i] = table[i * 3];
                g[i] = table[i * 3 + 1];
                bl[i] = table[i * 3 + 2];
            }
            // With neither a local nor a global table, the indexes are shown as a grey ramp.
            if (colors == 0) {
                for (uint32_t i = 0; i < 256; ++i) r[i] = g[i] = bl[i] = static_cast<uint8_t>(i);
            }
            const uint32_t paletteCount = (transparent && colors < 256) || colors == 0 ? 256 : colors;
            frame.SetPalette(paletteCount, r, g, bl);
            // The result is not looked at: pixels unpacked before a damaged spot are still
            // composed.
            DecodeFrameInto(frame, lzw, (flags & 0x40) != 0);
            if (m_info.nEscape) return false;

            // Colours are resolved through the frame's own palette here, so frames with different
            // local tables can share the picture. This mode does not stop at the requested frame
            // but paints until the stream ends.
            if (composition >= 2) {
                if (!composite) {
                    composite = std::make_unique<CDibImage>(DIB_TYPE_GIF);
                    composite->SetDecodeLimit(limit);
                    if (!composite->Create(static_cast<int32_t>(screen.width), static_cast<int32_t>(screen.height),
                                           24, DIB_TYPE_GIF)) {
                        SetLastError(composite->GetLastError());
                        return false;
                    }
                }
                for (uint32_t y = 0; y < fh; ++y)
                    for (uint32_t x = 0; x < fw; ++x)
                        composite->BlindSetPixelColor(left + x, screen.height - 1 - (top + y),
                                                      frame.BlindGetPixelColor(x, fh - 1 - y, false));
            } else {
                for (uint32_t y = 0; y < fh; ++y)
                    for (uint32_t x = 0; x < fw; ++x) {
                        const uint8_t index = frame.BlindGetPixelIndex(x, fh - 1 - y);
                        // Skipping the transparent index lets what earlier frames left on the
                        // canvas show through.
                        if (transparent && index == frameBackground) continue;
                        BlindSetPixelIndex(left + x, screen.height - 1 - (top + y), index);
                    }
                // The zero-filled array gives SetPalette its 256 entries even when the frame's
                // palette is shorter. The canvas has a single palette, so from here on this
                // frame's colours apply to all of it.
                dib::RgbQuad pal[256]{};
                std::memcpy(pal, frame.GetPalette(), frame.GetPaletteSize());
                SetPalette(pal, 256);
                // A background index beyond the palette is dropped: -1 means that there is no
                // transparent colour.
                m_info.nBkgndIndex = savedBackground < int32_t(m_head.biClrUsed) ? savedBackground : -1;
            }
            m_info.dwFrameDelay = gce.seen ? gce.delay : 0;
            m_info.dispmeth = static_cast<uint8_t>((gce.flags & 0x1C) >> 2);
            // The record and its colour are saved before gce is cleared, because the 24-bit
            // picture takes its key from them after the loop.
            lastFrameGce = gce;
            lastTransColor = frame.GetPaletteColor(gce.transIndex);
            lastDisposal = m_info.dispmeth;
            lastRect[0] = left;
            lastRect[1] = top;
            lastRect[2] = fw;
            lastRect[3] = fh;
            gce = GraphicControl{};
            firstFrame = false;

            if (composition < 2) {
                if (m_info.bGetAllFrames) {
                    // The total is checked before the copy is made, so a frame that would exceed
                    // the limit is never stored.
                    kept += GetSize();
                    if (kept > limit) return tooMuch();
                    if (!m_ppFrames) {
                        // The entries start out null, and some can stay null because frameCount
                        // includes images that were skipped. Whoever reads the array has to allow
                        // for that.
                        m_ppFrames = new CDibImage*[size_t(frameCount)]();
                    }
                    if (frameIndex < frameCount) {
                        delete m_ppFrames[frameIndex];
                        m_ppFrames[frameIndex] = new CDibImage(*this);
                        // The copy inherits the keep-all setting, but it is itself a single frame.
                        m_ppFrames[frameIndex]->SetRetreiveAllFrames(false);
                    }
                }
                // Copies of the canvas are kept only for files that will restore one.
                if (lastDisposal <= 1 && restoresPrevious) previous = std::make_unique<CDibImage>(*this);
                // Keeping every frame reads them all; the requested one is given back below.
                if (frameIndex == wanted && !m_info.bGetAllFrames) done = true;
            }
            ++frameIndex;
        }
        if (composition >= 2 && composite) {
            if (lastFrameGce.seen && (lastFrameGce.flags & 1)) {
                // The key is the colour the last frame's transparent index had.
                composite->SetTransColor(lastTransColor);
                // A 24-bit picture has no palette index to key on; the 0 just makes the index
                // non-negative, which is what Draw tests before it uses the key colour.
                composite->SetTransIndex(0);
            }
            // The composite was never given the frame count or the delay, so both are saved here
            // and set again after Transfer.
            const int32_t count = m_info.nNumFrames;
            const uint32_t delay = m_info.dwFrameDelay;
            Transfer(*composite, true);
            m_info.nNumFrames = count;
            m_info.dwFrameDelay = delay;
            return true;
        }
        if (!haveCanvas || !IsValid()) {
            SetLastError("no frame inside the GIF screen");
            return false;
        }
        // After keeping all frames the canvas shows the last one composed, so an earlier request
        // is copied back. If the stream ended before the requested frame, the last one composed
        // stays.
        if (m_info.bGetAllFrames && m_ppFrames && wanted < frameIndex - 1) ShowKeptFrame(wanted);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError("can't allocate memory");
        return false;
    }
}
