// Decode throughput in megapixels per second of a 4096 x 4096 JPEG, PNG and
// TIFF and a 1024 x 1024 GIF, and of the bare libjpeg and libpng decoding the
// same files, so the cost of our glue shows. The pictures are made by
// ImageMagick on first use in $PELAGOR_IMAGE_BENCH_DIR (default
// /tmp/pelagor_image_bench); scripts/bench_image_vs_peer.sh times the netpbm
// and libjpeg-turbo tools on the same files beside our decoder as a program
// (image_decode.cpp).
// The image header first: jpeglib.h defines TRUE and FALSE as macros.
#include "image/DibImage.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/image/BareLibjpeg.h"

namespace {

std::string BenchDir() {
    const char* dir = std::getenv("PELAGOR_IMAGE_BENCH_DIR");
    return dir ? dir : "/tmp/pelagor_image_bench";
}

// Path of a bench picture, made with ImageMagick when it is not there yet.
std::string Picture(const std::string& name, const std::string& makeArgs) {
    const std::string dir = BenchDir();
    const std::string path = dir + "/" + name;
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(dir);
        const std::string source = dir + "/source_4096.ppm";
        if (!std::filesystem::exists(source)) {
            const std::string make = "/usr/bin/convert -size 4096x4096 -seed 7 plasma:fractal -blur 0x1 -depth 8 " + source;
            if (std::system(make.c_str()) != 0) return "";
        }
        const std::string cmd = "/usr/bin/convert " + source + " -depth 8 " + makeArgs + " " + path;
        if (std::system(cmd.c_str()) != 0) return "";
    }
    return path;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void DecodeWithImage(benchmark::State& state, const std::string& path, uint32_t type) {
    if (path.empty()) {
        state.SkipWithError("could not make the picture (needs /usr/bin/convert)");
        return;
    }
    std::vector<uint8_t> bytes = ReadAll(path);
    uint64_t pixels = 0;
    for (auto _ : state) {
        CDibMemFile file(bytes.data(), bytes.size());
        CDibImage image;
        if (!image.Decode(&file, type)) {
            state.SkipWithError(image.GetLastError());
            return;
        }
        pixels += uint64_t(image.GetWidth()) * image.GetHeight();
        benchmark::DoNotOptimize(image.GetBits(0));
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

std::string JpegPath() { return Picture("bench_4096.jpg", "-quality 85"); }
std::string PngPath() { return Picture("bench_4096.png", "-define png:compression-level=6"); }
std::string TiffPath() { return Picture("bench_4096.tif", "-type TrueColor -compress LZW"); }
std::string GifPath() { return Picture("bench_1024.gif", "-resize 1024x1024 -colors 256"); }

void BM_DecodeJpeg(benchmark::State& state) { DecodeWithImage(state, JpegPath(), DIB_TYPE_JPG); }
void BM_DecodePng(benchmark::State& state) { DecodeWithImage(state, PngPath(), DIB_TYPE_PNG); }
void BM_DecodeTiff(benchmark::State& state) { DecodeWithImage(state, TiffPath(), DIB_TYPE_TIF); }
void BM_DecodeGif(benchmark::State& state) { DecodeWithImage(state, GifPath(), DIB_TYPE_GIF); }

// The bare library, reading from memory into one row buffer.
void BM_BareLibjpeg(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadAll(JpegPath());
    uint64_t pixels = 0;
    std::vector<uint8_t> image;
    for (auto _ : state) {
        pixels += DecodeWithBareLibjpeg(bytes, image);
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_BareLibpng(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadAll(PngPath());
    uint64_t pixels = 0;
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            state.SkipWithError("libpng could not read the picture");
            return;
        }
        image.format = PNG_FORMAT_BGR;
        std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr);
        pixels += uint64_t(image.width) * image.height;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGif)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
