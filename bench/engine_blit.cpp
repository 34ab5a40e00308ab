// The engine's per-tick path: keyed and unkeyed copies into the offscreen surface against
// memcpy of the same rows (the limit) and SDL2's own blit on the same pixels (the peer); the
// load-time conversion against SDL_ConvertSurfaceFormat; one whole scene tick.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIDREA_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_engine_blit && build-bench/bench/bench_engine_blit
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <time.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "bench/cpu_context.h"
#include "engine/anim_scene.h"
#include "engine/ddraw_device.h"
#include "engine/pack_writer.h"
#include "engine/pixel_copy.h"
#include "engine/sprite_image.h"
#include "platform/core/file.h"
#include "platform/core/gdi.h"
#include "platform/core/rect.h"
#include "platform/core/wnd.h"
#include "platform/headless/headless_backend.h"

namespace lumi {
namespace {

constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

PixelFormat FormatFor(int bits) {
    switch (bits) {
        case 16: return PixelFormat::Rgb565();
        case 24: return PixelFormat::Bgr24();
        default: return PixelFormat::Xrgb32();
    }
}

Uint32 SdlFormatFor(int bits) {
    switch (bits) {
        case 16: return SDL_PIXELFORMAT_RGB565;
        case 24: return SDL_PIXELFORMAT_BGR24;  // bytes blue, green, red in memory
        default: return SDL_PIXELFORMAT_RGB888;  // 0x00RRGGBB
    }
}

enum class Pattern { Sprite, Noise };

// Pixels of one picture at a depth, rows top first, and the key (black, pixel value 0).
struct Picture {
    int width = 0, height = 0, bpp = 0, pitch = 0;
    std::vector<std::uint8_t> rows;
    std::uint8_t key[4] = {0, 0, 0, 0};
    const std::uint8_t* Row(int y) const { return rows.data() + static_cast<std::size_t>(y) * pitch; }
};

// Half the pixels are the key: outside a centred ellipse of half the area (sprite), or at random (noise).
Picture MakePicture(int width, int height, int bits, Pattern pattern) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bpp = bits / 8;
    p.pitch = (width * p.bpp + 3) & ~3;
    p.rows.assign(static_cast<std::size_t>(p.pitch) * height, 0);
    std::mt19937 rng(width * 31 + height + bits);
    const double a = std::sqrt(2.0 / 3.14159265358979);
    const double rx = a * width / 2.0, ry = a * height / 2.0;
    const PixelBuffer fmt(1, 1, FormatFor(bits));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool opaque;
            if (pattern == Pattern::Sprite) {
                const double dx = (x + 0.5 - width / 2.0) / rx, dy = (y + 0.5 - height / 2.0) / ry;
                opaque = dx * dx + dy * dy <= 1.0;
            } else {
                opaque = rng() & 1;
            }
            if (!opaque || (x == 0 && y == 0)) continue;  // the top-left pixel is the key, as in every frame
            // Any colour but black: every channel keeps a bit that survives 5 bits.
            const Rgb c{static_cast<std::uint8_t>(rng() | 0x08), static_cast<std::uint8_t>(rng() | 0x08),
                        static_cast<std::uint8_t>(rng() | 0x08)};
            const std::uint32_t v = fmt.MapRgb(c);
            std::memcpy(p.rows.data() + static_cast<std::size_t>(y) * p.pitch + x * p.bpp, &v, p.bpp);
        }
    return p;
}

// A headless screen of the depth, a device on it and the picture laid out bottom-up as the
// sprite images keep it.
struct CopyRig {
    CopyRig(int bits, int width, int height, Pattern pattern) : backend(Options(bits)), picture(MakePicture(width, height, bits, pattern)) {
        backend.Install();
        device.Create(nullptr, kScreenW, kScreenH);
        bottomUp.resize(picture.rows.size());
        for (int y = 0; y < height; ++y)
            std::memcpy(bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * picture.pitch, picture.Row(y), picture.pitch);
        top = bottomUp.data() + static_cast<std::size_t>(height - 1) * picture.pitch;
        x = (kScreenW - width) / 2;
        y = (kScreenH - height) / 2;
    }
    static HeadlessBackend::Options Options(int bits) {
        HeadlessBackend::Options o;
        o.width = kScreenW;
        o.height = kScreenH;
        o.format = FormatFor(bits);
        return o;
    }
    HeadlessBackend backend;
    CDDrawDevice device;
    Picture picture;
    std::vector<std::uint8_t> bottomUp;
    const std::uint8_t* top = nullptr;
    int x = 0, y = 0;
};

// A frame as read from a pack, made again before each conversion (outside the timing), or a
// frame already at the display depth holding a picture's pixels.
class BenchFrame : public CFrameImage {
public:
    void LoadConverted(const Picture& p, int depth) {
        Clear();
        m_nBitCount = depth;
        const std::size_t bytes = static_cast<std::size_t>(p.pitch) * p.height;
        std::uint8_t* block = AllocateImageBlock(bytes);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(block + static_cast<std::size_t>(p.height - 1 - y) * p.pitch, p.Row(y), p.pitch);
        AdoptBlock(block, bytes);
        auto* info = reinterpret_cast<BITMAPINFOHEADER*>(AllocateImageBlock(sizeof(BITMAPINFOHEADER)));
        info->biWidth = p.width;
        info->biHeight = p.height;
        info->biBitCount = static_cast<std::uint16_t>(depth);
        AdoptInfo(info);
        m_pBits = block;
        m_bConverted = true;
    }
    void Load(const std::vector<std::uint8_t>& packedDib, int depth) {
        Clear();
        m_nBitCount = depth;
        std::uint8_t* block = AllocateImageBlock(packedDib.size());
        std::memcpy(block, packedDib.data(), packedDib.size());
        AdoptBlock(block, packedDib.size());
        m_pInfo = reinterpret_cast<BITMAPINFOHEADER*>(block);
        m_pColors = reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER));
        m_pBits = block + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    }
};

SIZE AreaSize(int area) { return area == 0 ? SIZE{256, 256} : SIZE{kScreenW, kScreenH}; }

enum class Mode { Unkeyed, Keyed, Stencil };

// CSurface::CopyBits alone: block copies, or the vector compare on every row.
void OurCopy(benchmark::State& state, int bits, int area, Pattern pattern, Mode mode) {
    const SIZE s = AreaSize(area);
    CopyRig rig(bits, s.cx, s.cy, pattern);
    CSurface* target = rig.device.m_pOffscreen;
    const std::uint8_t* key = mode == Mode::Unkeyed ? nullptr : rig.picture.key;
    for (auto _ : state) {
        target->CopyBits(rig.top, s.cx, s.cy, rig.picture.pitch, rig.x, rig.y, key, bits, mode == Mode::Stencil);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * s.cx * s.cy);
}

// The per-tick draw of a frame: CSpriteImage::Draw with its key runs found at load.
void OurDraw(benchmark::State& state, int bits, int area, Pattern pattern, Mode mode) {
    const SIZE s = AreaSize(area);
    CopyRig rig(bits, s.cx, s.cy, pattern);
    BenchFrame frame;
    frame.LoadConverted(rig.picture, bits);
    const RECT whole{0, 0, kScreenW, kScreenH};
    const POINT pos{rig.x, rig.y};
    frame.Draw(rig.device.m_pOffscreen, &whole, &pos, TRUE, mode == Mode::Stencil);  // finds the runs
    for (auto _ : state) {
        frame.Draw(rig.device.m_pOffscreen, &whole, &pos, TRUE, mode == Mode::Stencil);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * s.cx * s.cy);
}

// One kernel over the rows, without the lock: the vector paths side by side.
void KernelCopy(benchmark::State& state, int bits, int area, Pattern pattern, CopyKernel kernel) {
    const SIZE s = AreaSize(area);
    CopyRig rig(bits, s.cx, s.cy, pattern);
    const KeyedRowFn row = KeyedRowFor(bits / 8, kernel);
    DDSURFACEDESC d{};
    d.dwSize = kSurfaceDescSize;
    rig.device.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr);
    auto* base = static_cast<std::uint8_t*>(d.lpSurface) + static_cast<std::ptrdiff_t>(rig.y) * d.lPitch + rig.x * (bits / 8);
    for (auto _ : state) {
        std::uint8_t* dst = base;
        const std::uint8_t* src = rig.top;
        for (int k = 0; k < s.cy; ++k, dst += d.lPitch, src -= rig.picture.pitch) row(dst, src, s.cx, rig.picture.key, false);
        benchmark::ClobberMemory();
    }
    rig.device.m_pOffscreen->m_pSurface->Unlock(nullptr);
    state.SetItemsProcessed(state.iterations() * s.cx * s.cy);
}

void Memcpy(benchmark::State& state, int bits, int area) {
    const SIZE s = AreaSize(area);
    CopyRig rig(bits, s.cx, s.cy, Pattern::Sprite);
    DDSURFACEDESC d{};
    d.dwSize = kSurfaceDescSize;
    rig.device.m_pOffscreen->m_pSurface->Lock(nullptr, &d, 0, nullptr);
    auto* base = static_cast<std::uint8_t*>(d.lpSurface) + static_cast<std::ptrdiff_t>(rig.y) * d.lPitch + rig.x * (bits / 8);
    const std::size_t bytes = static_cast<std::size_t>(s.cx) * (bits / 8);
    for (auto _ : state) {
        std::uint8_t* dst = base;
        const std::uint8_t* src = rig.top;
        for (int k = 0; k < s.cy; ++k, dst += d.lPitch, src -= rig.picture.pitch) std::memcpy(dst, src, bytes);
        benchmark::ClobberMemory();
    }
    rig.device.m_pOffscreen->m_pSurface->Unlock(nullptr);
    state.SetItemsProcessed(state.iterations() * s.cx * s.cy);
}

// Two contenders taking turns within each round, each timed in this thread's CPU time over a
// batch of `batch` calls (enough to make the clock's own cost small), the one that goes first
// changing every round. Ratios near 1 from separate benchmarks move with the machine's load
// between them more than the difference they are meant to show; side by side, both see the same
// load. The manual time is ours; the counters give each side's time per call and the other's
// over ours (above 1: ours is faster). `prepare` runs before each of our turns, untimed.
template <class Ours, class Other, class Prepare>
void TakeTurns(benchmark::State& state, int batch, const char* otherName, Ours&& ours, Other&& other, Prepare&& prepare) {
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    auto timed = [&](auto&& call) {
        const double t0 = cpuNow();
        for (int n = 0; n < batch; ++n) {
            call(n);
            benchmark::ClobberMemory();
        }
        return cpuNow() - t0;
    };
    double oursTotal = 0, otherTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double o, m;
        if (oursFirst) {
            prepare();
            o = timed(ours);
            m = timed(other);
        } else {
            m = timed(other);
            prepare();
            o = timed(ours);
        }
        oursFirst = !oursFirst;
        oursTotal += o;
        otherTotal += m;
        state.SetIterationTime(o);
    }
    const double calls = static_cast<double>(state.iterations()) * batch;
    state.counters["ours_us"] = benchmark::Counter(oursTotal * 1e6 / calls);
    state.counters[std::string(otherName) + "_us"] = benchmark::Counter(otherTotal * 1e6 / calls);
    state.counters[std::string(otherName) + "_over_ours"] = benchmark::Counter(oursTotal > 0 ? otherTotal / oursTotal : 0);
}

// The unkeyed copy and memcpy of the same rows into the same surface, taking turns: separate
// benchmarks each make their own buffers, whose placement in memory (huge pages or not) and the
// machine's load at the time move large copies by several per cent either way.
void UnkeyedBesideMemcpy(benchmark::State& state, int bits, int area) {
    const SIZE s = AreaSize(area);
    const int copies = area == 0 ? 64 : 1;
    CopyRig rig(bits, s.cx, s.cy, Pattern::Sprite);
    CSurface* target = rig.device.m_pOffscreen;
    DDSURFACEDESC d{};
    d.dwSize = kSurfaceDescSize;
    target->m_pSurface->Lock(nullptr, &d, 0, nullptr);
    target->m_pSurface->Unlock(nullptr);  // the pixels stay where they are
    auto* base = static_cast<std::uint8_t*>(d.lpSurface) + static_cast<std::ptrdiff_t>(rig.y) * d.lPitch + rig.x * (bits / 8);
    const std::size_t bytes = static_cast<std::size_t>(s.cx) * (bits / 8);
    auto ours = [&] { target->CopyBits(rig.top, s.cx, s.cy, rig.picture.pitch, rig.x, rig.y, nullptr, bits, FALSE); };
    auto limit = [&] {
        std::uint8_t* dst = base;
        const std::uint8_t* src = rig.top;
        for (int k = 0; k < s.cy; ++k, dst += d.lPitch, src -= rig.picture.pitch) std::memcpy(dst, src, bytes);
    };
    TakeTurns(state, copies, "memcpy", [&](int) { ours(); }, [&](int) { limit(); }, [] {});
    // Ours over memcpy's, as the goal is put (the other counters give memcpy's over ours).
    const double oursUs = state.counters["ours_us"], memcpyUs = state.counters["memcpy_us"];
    state.counters["over_memcpy"] = benchmark::Counter(memcpyUs > 0 ? oursUs / memcpyUs : 0);
    state.SetItemsProcessed(state.iterations() * copies * s.cx * s.cy);
}

enum class SdlMode { Plain, Key, KeyRle };

// SDL's side of a blit: a surface over a picture's rows (which must outlive it), keyed on 0 and
// RLE-encoded as `mode` says, and a target of the screen's size; both freed with it.
struct SdlBlitPair {
    SDL_Surface* src = nullptr;
    SDL_Surface* dst = nullptr;
    SdlBlitPair(Picture& p, int bits, SdlMode mode) {
        src = SDL_CreateRGBSurfaceWithFormatFrom(p.rows.data(), p.width, p.height, bits, p.pitch, SdlFormatFor(bits));
        dst = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, bits, SdlFormatFor(bits));
        if (!src || !dst) return;
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        if (mode != SdlMode::Plain) SDL_SetColorKey(src, SDL_TRUE, 0);
        if (mode == SdlMode::KeyRle) SDL_SetSurfaceRLE(src, 1);
    }
    SdlBlitPair(const SdlBlitPair&) = delete;
    SdlBlitPair& operator=(const SdlBlitPair&) = delete;
    ~SdlBlitPair() {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
    explicit operator bool() const { return src && dst; }
};

void SdlBlit(benchmark::State& state, int bits, int area, Pattern pattern, SdlMode mode) {
    const SIZE s = AreaSize(area);
    Picture p = MakePicture(s.cx, s.cy, bits, pattern);
    SdlBlitPair sdl(p, bits, mode);
    if (!sdl) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const int x = (kScreenW - s.cx) / 2, y = (kScreenH - s.cy) / 2;
    SDL_Rect r{x, y, s.cx, s.cy};
    SDL_BlitSurface(sdl.src, nullptr, sdl.dst, &r);  // the RLE encoding happens at the first blit
    for (auto _ : state) {
        r = SDL_Rect{x, y, s.cx, s.cy};
        SDL_BlitSurface(sdl.src, nullptr, sdl.dst, &r);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * s.cx * s.cy);
}

// The key-transparent draw of a frame (as OurDraw) and SDL's RLE blit of the same pixels, taking
// turns (see TakeTurns).
void KeyedBesideSdlRle(benchmark::State& state, int bits, int area, Pattern pattern) {
    const SIZE s = AreaSize(area);
    CopyRig rig(bits, s.cx, s.cy, pattern);
    BenchFrame frame;
    frame.LoadConverted(rig.picture, bits);
    const RECT whole{0, 0, kScreenW, kScreenH};
    const POINT pos{rig.x, rig.y};
    frame.Draw(rig.device.m_pOffscreen, &whole, &pos, TRUE, FALSE);  // finds the runs
    Picture p = rig.picture;
    SdlBlitPair sdl(p, bits, SdlMode::KeyRle);
    if (!sdl) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Rect r{rig.x, rig.y, s.cx, s.cy};
    SDL_BlitSurface(sdl.src, nullptr, sdl.dst, &r);  // the RLE encoding happens at the first blit
    TakeTurns(
        state, area == 0 ? 64 : 1, "sdl_rle",
        [&](int) { frame.Draw(rig.device.m_pOffscreen, &whole, &pos, TRUE, FALSE); },
        [&](int) {
            r = SDL_Rect{rig.x, rig.y, s.cx, s.cy};
            SDL_BlitSurface(sdl.src, nullptr, sdl.dst, &r);
        },
        [] {});
    state.SetItemsProcessed(state.iterations() * (area == 0 ? 64 : 1) * s.cx * s.cy);
}

PackFrame NoiseFrame256() {
    PackFrame f;
    f.width = f.height = 256;
    std::mt19937 rng(5);
    for (int i = 0; i < 256; ++i) {
        RGBQUAD q;
        q.rgbRed = static_cast<std::uint8_t>(rng());
        q.rgbGreen = static_cast<std::uint8_t>(rng());
        q.rgbBlue = static_cast<std::uint8_t>(rng());
        f.colors.push_back(q);
    }
    for (int i = 0; i < 256 * 256; ++i) f.pixels.push_back(static_cast<std::uint8_t>(rng()));
    return f;
}

// A sprite-shaped frame: the key (index 0) outside a centred ellipse of half the area, random
// colours inside. Its conversion also packs the solid runs for the keyed draw.
PackFrame SpriteFrame256() {
    PackFrame f = NoiseFrame256();
    const double a = std::sqrt(2.0 / 3.14159265358979) * 128.0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double dx = (x + 0.5 - 128) / a, dy = (y + 0.5 - 128) / a;
            std::uint8_t& v = f.pixels[static_cast<std::size_t>(y) * 256 + x];
            if (dx * dx + dy * dy > 1.0) v = 0;
            else if (v == 0) v = 1;
        }
    return f;
}

// What a round does after making the frame as read: nothing (to take off), the conversion, the
// conversion and then keeping only what keyed draws read (two passes, the converted rows held
// whole in between), or both in one pass as a clip's frames are converted.
enum class Conversion { None, Convert, ConvertThenKeepRuns, ForKeyedDraw };

void OurConversion(benchmark::State& state, int bits, Conversion how, Pattern pattern) {
    CopyRig rig(bits, 1, 1, Pattern::Sprite);
    const auto record = BuildFrameRecord(pattern == Pattern::Sprite ? SpriteFrame256() : NoiseFrame256());
    const std::vector<std::uint8_t> packedDib(record.begin() + 8 + 14, record.end());
    // Each round makes the frame as read again (a copy of its packed bitmap) and converts it;
    // convert/reload is the first half alone, to take off.
    BenchFrame frame;
    for (auto _ : state) {
        frame.Load(packedDib, bits);
        bool done = true;
        switch (how) {
            case Conversion::None: break;
            case Conversion::Convert: done = frame.ConvertForDisplay(rig.device.m_pPrimary); break;
            case Conversion::ConvertThenKeepRuns:
                done = frame.ConvertForDisplay(rig.device.m_pPrimary) && frame.KeepOnlyKeyedDraw();
                break;
            case Conversion::ForKeyedDraw: done = frame.ConvertForKeyedDraw(rig.device.m_pPrimary); break;
        }
        if (!done) state.SkipWithError("conversion failed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}

// SDL's conversion and, with rle, also the run-length encoding it does for a keyed surface at
// its first blit: the same load-time work as ours, which finds the key runs as it converts.
void SdlConversion(benchmark::State& state, int bits, bool rle, Pattern pattern) {
    const PackFrame f = pattern == Pattern::Sprite ? SpriteFrame256() : NoiseFrame256();
    std::vector<std::uint8_t> pixels(f.pixels);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 256, 256, 8, 256, SDL_PIXELFORMAT_INDEX8);
    std::vector<SDL_Color> colours;
    for (const RGBQUAD& q : f.colors) colours.push_back(SDL_Color{q.rgbRed, q.rgbGreen, q.rgbBlue, 255});
    SDL_SetPaletteColors(src->format->palette, colours.data(), 0, 256);
    SDL_Surface* tiny = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, bits, SdlFormatFor(bits));
    for (auto _ : state) {
        SDL_Surface* out = SDL_ConvertSurfaceFormat(src, SdlFormatFor(bits), 0);
        if (rle) {
            SDL_SetColorKey(out, SDL_TRUE, 0);
            SDL_SetSurfaceRLE(out, 1);
            SDL_BlitSurface(out, nullptr, tiny, nullptr);
        }
        benchmark::DoNotOptimize(out);
        SDL_FreeSurface(out);
    }
    SDL_FreeSurface(tiny);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
    SDL_FreeSurface(src);
}

// A clip's frame converted as the savers do (ConvertForKeyedDraw) and SDL_ConvertSurfaceFormat of
// the same frame, taking turns (see TakeTurns). The frames as read are made again between the
// turns, outside the timing.
void ConversionBesideSdl(benchmark::State& state, int bits, Pattern pattern) {
    CopyRig rig(bits, 1, 1, Pattern::Sprite);
    const PackFrame f = pattern == Pattern::Sprite ? SpriteFrame256() : NoiseFrame256();
    const auto record = BuildFrameRecord(f);
    const std::vector<std::uint8_t> packedDib(record.begin() + 8 + 14, record.end());
    std::vector<std::uint8_t> pixels(f.pixels);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 256, 256, 8, 256, SDL_PIXELFORMAT_INDEX8);
    std::vector<SDL_Color> colours;
    for (const RGBQUAD& q : f.colors) colours.push_back(SDL_Color{q.rgbRed, q.rgbGreen, q.rgbBlue, 255});
    SDL_SetPaletteColors(src->format->palette, colours.data(), 0, 256);
    // A few frames per turn, each made again after its conversion (outside the timing), so that
    // what is converted is as fresh in the caches as a frame just read. SDL's side keeps as many
    // converted surfaces, each freed just before its slot is converted again (ours are freed as
    // the frames are made again): both write into as much memory per turn.
    constexpr int kBatch = 4;
    BenchFrame frames[kBatch];
    SDL_Surface* converted[kBatch] = {};
    bool failed = false;
    TakeTurns(
        state, kBatch, "sdl",
        [&](int n) { failed |= !frames[n].ConvertForKeyedDraw(rig.device.m_pPrimary); },
        [&](int n) {
            SDL_FreeSurface(converted[n]);
            converted[n] = SDL_ConvertSurfaceFormat(src, SdlFormatFor(bits), 0);
            benchmark::DoNotOptimize(converted[n]);
        },
        [&] {
            for (BenchFrame& frame : frames) frame.Load(packedDib, bits);
        });
    if (failed) state.SkipWithError("conversion failed");
    state.SetItemsProcessed(state.iterations() * kBatch * 256 * 256);
    for (SDL_Surface* out : converted) SDL_FreeSurface(out);
    SDL_FreeSurface(src);
}

// A whole tick of a scene of three 200 x 200 clips (one drifting) on a 1920 x 1080 screen:
// Advance, Compose of the changed area, Present of it.
void SceneTick(benchmark::State& state, int bits) {
    namespace fs = std::filesystem;
    HeadlessBackend backend(CopyRig::Options(bits));
    backend.Install();
    const fs::path dir = fs::temp_directory_path() / ("lumidrea-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::vector<RGBQUAD> colours(256);
    std::mt19937 rng(3);
    for (auto& q : colours) q = RGBQUAD{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                        static_cast<std::uint8_t>(rng()), 0};
    colours[0] = RGBQUAD{0, 0, 0, 0};
    std::vector<PackFrame> frames;
    for (int n = 0; n < 4; ++n) {
        PackFrame f;
        f.width = f.height = 200;
        f.colors = colours;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const double dx = (x - 100 + n * 5) / 80.0, dy = (y - 100) / 80.0;
                f.pixels.push_back(dx * dx + dy * dy <= 1.0 ? static_cast<std::uint8_t>(1 + (x * 7 + y * 3 + n) % 255) : 0);
            }
        frames.push_back(f);
    }
    WriteFramePack((dir / "walk.dat").string(), frames);
    MotionConfigPlan plan;
    for (int c = 0; c < 3; ++c) {
        MotionClipPlan clip;
        clip.pack = "walk.dat";
        clip.loop = true;
        clip.drift = c == 2;
        for (int i = 0; i < 120; ++i)
            clip.items.push_back(MotionStepPlan{1 + i % 4, 500 + c * 260 + (i < 60 ? i : 120 - i) * 4, 400 + c * 40, 0, 1});
        plan.clips.push_back(clip);
    }
    WriteMotionConfig((dir / "scene.cfg").string(), plan);

    CWnd window;
    window.CreateEx(0, WndClass{}, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kScreenW, kScreenH, kNoWindow, 0);
    CAnimScene scene(dir.string() + "/");
    CBitmap bitmap;
    {
        CClientDC dc(&window);
        bitmap.CreateCompatibleBitmap(&dc, kScreenW, kScreenH);
        bitmap.Pixels().Fill(0, 0, kScreenW, kScreenH, bitmap.Pixels().MapRgb(Rgb{30, 60, 90}));
    }
    if (!scene.Create(&window, kScreenW, kScreenH) || !scene.SetBackground(&bitmap) ||
        !scene.LoadMotion((dir / "scene.cfg").string(), nullptr)) {
        state.SkipWithError("scene set-up failed");
        return;
    }
    scene.Compose(nullptr);
    scene.Present(&window, nullptr, nullptr);
    const RECT screen{0, 0, kScreenW, kScreenH};
    std::int64_t pixels = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        RECT r = scene.Advance();
        IntersectRect(&r, &r, &screen);
        scene.Compose(&r);
        scene.Present(&window, &r, nullptr);
        pixels += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
        if ((++n & 4095) == 0) backend.ClearRecords();
    }
    state.counters["area_px"] = benchmark::Counter(static_cast<double>(pixels) / static_cast<double>(std::max<std::int64_t>(n, 1)));
    window.DestroyWindow();
    fs::remove_all(dir);
}

const char* PatternName(Pattern p) { return p == Pattern::Sprite ? "sprite" : "noise"; }
const char* AreaName(int area) { return area == 0 ? "256x256" : "1920x1080"; }

void RegisterAll() {
    for (int bits : {16, 24, 32})
        for (int area : {0, 1}) {
            const std::string tail = std::string("/") + AreaName(area) + "/" + std::to_string(bits) + "bit";
            benchmark::RegisterBenchmark(("copy/memcpy" + tail).c_str(), Memcpy, bits, area);
            benchmark::RegisterBenchmark(("copy/ours_unkeyed" + tail).c_str(), OurCopy, bits, area, Pattern::Sprite, Mode::Unkeyed);
            benchmark::RegisterBenchmark(("copy/sdl_unkeyed" + tail).c_str(), SdlBlit, bits, area, Pattern::Sprite, SdlMode::Plain);
            benchmark::RegisterBenchmark(("copy/ours_unkeyed_beside_memcpy" + tail).c_str(), UnkeyedBesideMemcpy, bits, area)
                ->UseManualTime();
            for (Pattern p : {Pattern::Sprite, Pattern::Noise}) {
                const std::string t = std::string("/") + PatternName(p) + tail;
                benchmark::RegisterBenchmark(("copy/ours_keyed" + t).c_str(), OurDraw, bits, area, p, Mode::Keyed);
                benchmark::RegisterBenchmark(("copy/ours_stencil" + t).c_str(), OurDraw, bits, area, p, Mode::Stencil);
                benchmark::RegisterBenchmark(("copy/ours_compare_keyed" + t).c_str(), OurCopy, bits, area, p, Mode::Keyed);
                benchmark::RegisterBenchmark(("copy/ours_compare_stencil" + t).c_str(), OurCopy, bits, area, p, Mode::Stencil);
                benchmark::RegisterBenchmark(("copy/kernel_sse2_keyed" + t).c_str(), KernelCopy, bits, area, p, CopyKernel::Sse2);
                if (ProcessorHasAvx2())
                    benchmark::RegisterBenchmark(("copy/kernel_avx2_keyed" + t).c_str(), KernelCopy, bits, area, p, CopyKernel::Avx2);
                if (ProcessorHasAvx512())
                    benchmark::RegisterBenchmark(("copy/kernel_avx512_keyed" + t).c_str(), KernelCopy, bits, area, p, CopyKernel::Avx512);
                benchmark::RegisterBenchmark(("copy/sdl_colorkey" + t).c_str(), SdlBlit, bits, area, p, SdlMode::Key);
                benchmark::RegisterBenchmark(("copy/sdl_colorkey_rle" + t).c_str(), SdlBlit, bits, area, p, SdlMode::KeyRle);
                if (p == Pattern::Sprite)
                    benchmark::RegisterBenchmark(("copy/ours_keyed_beside_sdl_rle" + t).c_str(), KeyedBesideSdlRle, bits,
                                                 area, p)
                        ->UseManualTime();
            }
        }
    for (int bits : {16, 32}) {
        for (Pattern p : {Pattern::Noise, Pattern::Sprite}) {
            const std::string tail = std::string("/") + (p == Pattern::Sprite ? "sprite" : "noise") + "/256x256/" +
                                     std::to_string(bits) + "bit";
            benchmark::RegisterBenchmark(("convert/ours_reload_and_convert" + tail).c_str(), OurConversion, bits,
                                         Conversion::Convert, p);
            benchmark::RegisterBenchmark(("convert/ours_reload" + tail).c_str(), OurConversion, bits, Conversion::None, p);
            benchmark::RegisterBenchmark(("convert/ours_reload_convert_then_keep_runs" + tail).c_str(), OurConversion,
                                         bits, Conversion::ConvertThenKeepRuns, p);
            benchmark::RegisterBenchmark(("convert/ours_reload_and_convert_for_keyed_draw" + tail).c_str(),
                                         OurConversion, bits, Conversion::ForKeyedDraw, p);
            benchmark::RegisterBenchmark(("convert/sdl" + tail).c_str(), SdlConversion, bits, false, p);
            benchmark::RegisterBenchmark(("convert/sdl_and_rle" + tail).c_str(), SdlConversion, bits, true, p);
            benchmark::RegisterBenchmark(("convert/ours_for_keyed_draw_beside_sdl" + tail).c_str(), ConversionBesideSdl,
                                         bits, p)
                ->UseManualTime();
        }
    }
    for (int bits : {16, 32})
        benchmark::RegisterBenchmark(("tick/3x200x200/1920x1080/" + std::to_string(bits) + "bit").c_str(), SceneTick, bits);
}

}  // namespace
}  // namespace lumi

int main(int argc, char** argv) {
    lumi::RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
