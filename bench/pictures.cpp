// Picture loading: SDib::Load of a 640 x 480 and a 160 x 120 colour JPEG on a 32-bit screen
// against TurboJPEG's tjDecompress2 (blue-green-red, bottom-up) on the same file, the limit; the
// line-copy-and-swap decode for comparison; the 256-colour road on an 8-bit screen; and painting a
// picture held decoded or as its file's bytes.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIDREA_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_pictures && build-bench/bench/bench_pictures
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/cpu_context.h"
#include "pictures/sdib.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

// After our headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace lumi {
namespace {
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    Bytes b;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    return b;
}

// A photograph at the tile saver's sizes: the library's reference picture scaled up (bilinear)
// and encoded at quality 75 with the usual 4:2:0 sampling.
std::string MakePicture(int width, int height) {
    tjhandle tj = tjInitDecompress();
    const Bytes source = ReadAll(std::string(LUMIDREA_BENCH_TESTDATA) + "/jpeg/libjpeg-turbo/testimages/testorig.jpg");
    int sw = 0, sh = 0, subsamp = 0, colourspace = 0;
    tjDecompressHeader3(tj, source.data(), source.size(), &sw, &sh, &subsamp, &colourspace);
    Bytes rgb(static_cast<std::size_t>(sw) * sh * 3);
    tjDecompress2(tj, source.data(), source.size(), rgb.data(), sw, 0, sh, TJPF_RGB, 0);
    tjDestroy(tj);
    Bytes scaled(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fx = (x + 0.5) * sw / width - 0.5, fy = (y + 0.5) * sh / height - 0.5;
            const int x0 = std::max(0, static_cast<int>(fx)), y0 = std::max(0, static_cast<int>(fy));
            const int x1 = std::min(sw - 1, x0 + 1), y1 = std::min(sh - 1, y0 + 1);
            const double ax = std::clamp(fx - x0, 0.0, 1.0), ay = std::clamp(fy - y0, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) { return rgb[(static_cast<std::size_t>(py) * sw + px) * 3 + c]; };
                const double v = (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) +
                                 (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
                scaled[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(v + 0.5);
            }
        }
    tjhandle enc = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    tjCompress2(enc, scaled.data(), width, 0, height, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_420, 75, 0);
    const fs::path path = fs::temp_directory_path() / ("lumidrea-bench-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(width) + "x" + std::to_string(height) + ".jpg");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(jpegSize));
    tjFree(jpeg);
    tjDestroy(enc);
    return path.string();
}

// The two pictures, made once and removed when the program ends.
struct Pictures {
    std::string large = MakePicture(640, 480);
    std::string small = MakePicture(160, 120);
    ~Pictures() {
        std::error_code ec;
        fs::remove(large, ec);
        fs::remove(small, ec);
    }
};

const std::string& Picture(int width) {
    static const Pictures pictures;
    return width == 640 ? pictures.large : pictures.small;
}

// SDib::Load on a screen of the given depth: the whole load, file to finished DIB.
void LoadThroughSDib(benchmark::State& state, PixelFormat screen) {
    const std::string& path = Picture(static_cast<int>(state.range(0)));
    HeadlessBackend backend({640, 480, screen});
    backend.Install();
    for (auto _ : state) {
        SDib dib(PictureDisplay{screen.bits, kNoWindow});
        if (!dib.Load(path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(dib.Dib().Data());
    }
}

void BM_SDibLoad24(benchmark::State& state) { LoadThroughSDib(state, PixelFormat::Xrgb32()); }
void BM_SDibLoad8(benchmark::State& state) { LoadThroughSDib(state, PixelFormat::Indexed8()); }
// The limit: TurboJPEG decoding the same file, read from disk each time, into a fresh
// zero-filled bottom-up buffer with rows padded to 4 bytes, as a DIB's.
void BM_TurboJpeg(benchmark::State& state) {
    const std::string& path = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Bytes file = ReadAll(path);
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, subsamp = 0, colourspace = 0;
        tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &subsamp, &colourspace);
        const int pitch = (w * 3 + 3) & ~3;
        std::unique_ptr<std::uint8_t, decltype(&std::free)> dib(
            static_cast<std::uint8_t*>(std::calloc(40 + static_cast<std::size_t>(pitch) * h, 1)), &std::free);
        if (tjDecompress2(tj, file.data(), file.size(), dib.get() + 40, w, pitch, h, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
            state.SkipWithError("decode failed");
        tjDestroy(tj);
        benchmark::DoNotOptimize(dib.get());
    }
}

// For comparison: red-green-blue lines from the library copied into the DIB and swapped there.
void BM_LineCopyAndSwap(benchmark::State& state) {
    const std::string& path = Picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        const int rowBytes = static_cast<int>(cinfo.output_width) * 3;
        const int stride = (rowBytes + 3) & ~3;
        JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, rowBytes, 1);
        std::unique_ptr<std::uint8_t, decltype(&std::free)> dib(
            static_cast<std::uint8_t*>(std::calloc(40 + static_cast<std::size_t>(stride) * cinfo.output_height, 1)),
            &std::free);
        std::uint8_t* row = dib.get() + 40 + static_cast<std::size_t>(cinfo.output_height - 1) * stride;
        while (cinfo.output_scanline < cinfo.output_height) {
            jpeg_read_scanlines(&cinfo, line, 1);
            std::memcpy(row, line[0], rowBytes);
            for (int i = 0; i < rowBytes; i += 3) std::swap(row[i], row[i + 2]);
            row -= stride;
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(dib.get());
    }
}

// What a step of the tile saver costs: a picture painted into a window on a 1920 x 1080 screen
// that shows the 960 x 540 stage magnified twice. Storage 0: decoded at load; 1: kept as the
// file's bytes and decoded a band at a time as it is painted.
void BM_SDibPaint(benchmark::State& state) {
    const std::string& path = Picture(static_cast<int>(state.range(0)));
    const auto storage = state.range(1) == 0 ? PictureStorage::Decoded : PictureStorage::Compressed;
    HeadlessBackend backend({1920, 1080, PixelFormat::Xrgb32()});
    backend.Install();
    backend.SetStage(StagePlan{SIZE{960, 540}, 2});
    CWnd wnd;
    if (!wnd.CreateEx(0, WndClass{}, "", WS_POPUP | WS_VISIBLE, 0, 0, 960, 540, kNoWindow, 0)) {
        state.SkipWithError("no window");
        return;
    }
    SDib dib(PictureDisplay{32, kNoWindow}, storage);
    if (!dib.Load(path)) state.SkipWithError("load failed");
    const POINT at{160, 30};
    for (auto _ : state) {
        CClientDC dc(&wnd);
        dib.Paint(&dc, &at);
    }
    state.counters["held_kib"] = static_cast<double>(dib.HeldBytes()) / 1024.0;
    wnd.DestroyWindow();
}

BENCHMARK(BM_SDibLoad24)->Arg(640)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SDibPaint)->ArgsProduct({{640, 160}, {0, 1}})->ArgNames({"width", "storage"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpeg)->Arg(640)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCopyAndSwap)->Arg(640)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SDibLoad8)->Arg(640)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi

BENCHMARK_MAIN();
