// Fuzz target: PNG files read into surfaces.
#include "platform/gdi/Png.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "tests/FuzzBounds.h"

// Writes the input to a file, since ReadPng takes a path, and ignores the result; the process id
// in the name keeps parallel fuzzing processes apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    static const std::string path = "/tmp/pelagor_fuzz_png_" + std::to_string(getpid()) + ".png";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Surface s;
    ReadPng(path, s);
    return 0;
}
