// Receiver byte streams of any shape: the decoder must stay in bounds, keep
// its backlog below one block, and whatever it decodes must fill a record and
// format an upload sentence safely.
#include "receiver/BinDecoder.h"
#include "receiver/ReceiverCommands.h"
#include "receiver/SolutionFill.h"

#include <cstddef>
#include <cstdint>
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    if (size == 0) return 0;
    // The first byte picks the chunk size, as reads of any length arrive.
    const size_t chunk = size_t(data[0]) * 7 + 1;
    ++data;
    --size;
    CBinDecoder decoder;
    SolutionRecord record;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        decoder.Parse(data + at, n);
        if (decoder.PendingBytes() >= BinBlock::kMaxBlockSize) __builtin_trap();
        if (decoder.WasDecoded(kMsgPosition)) {
            FillSolutionFromDecoder(record, decoder);
            record.satsUsed = 4;
            BuildUploadGGA(record, L"");
        }
    }
    return 0;
}
