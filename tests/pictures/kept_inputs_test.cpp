// Pictures that once broke the readers, kept under fuzz/regressions: each is refused with the
// loader's own message, without reading past its block and without a decode that outgrows the
// memory budget.
#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "pictures/jpeg_reader.h"
#include "pictures/sdib.h"
#include "platform/core/file.h"
#include "platform/core/wnd.h"

namespace lumi::test {
namespace {

std::string Kept(const std::string& relative) { return std::string(LUMIDREA_REGRESSIONS) + "/" + relative; }

std::vector<std::string> Texts(const HeadlessBackend& backend) {
    std::vector<std::string> out;
    for (const auto& m : backend.Messages()) out.push_back(m.text);
    return out;
}

TEST(KeptPictureInputs, ColourTableLargerThanItsBlockIsNotRead) {
    // 49152 colours claimed by a 54-byte file: the table's 196608 bytes do not fit 16 bits.
    const std::string path = Kept("bmp/colour-table-past-block.bmp");
    for (const PixelFormat& format : {PixelFormat::Indexed8(), PixelFormat::Xrgb32()}) {
        SCOPED_TRACE(format.bits);
        HeadlessBackend backend({64, 64, format});
        backend.Install();
        CFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_FALSE(DibReadBmp(file));
        SDib dib(ScreenDisplay());
        EXPECT_FALSE(dib.Load(path));
        EXPECT_EQ(Texts(backend), std::vector<std::string>{"DIB を読み込めません。\n" + path});
    }
}

TEST(KeptPictureInputs, ProgressivePicturesBeyondTheDecodeBudgetAreRefusedOnBothRoads) {
    // 9000 x 9000 at 24 bits fits the block limit (243 MB) but not with its coefficients; 16000 x
    // 16000 at 8 bits fits it too (256 MB) but not with the quantizer's whole-picture buffer.
    const char* files[] = {"jpeg/progressive-claims-16000x16000.jpg", "jpeg/progressive-claims-9000x9000.jpg"};
    const std::string small = TestDataPath("jpeg/wuffs/test/data/peacock.progressive.jpeg");
    for (const PixelFormat& format : {PixelFormat::Indexed8(), PixelFormat::Xrgb32()}) {
        for (const char* file : files) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(format.bits) + " bits");
            HeadlessBackend backend({64, 64, format});
            backend.Install();
            SDib dib(ScreenDisplay());
            EXPECT_FALSE(dib.Load(Kept(file)));
            EXPECT_EQ(Texts(backend), std::vector<std::string>{"JPG を読み込めません。\n" + Kept(file)});
            EXPECT_FALSE(backend.ProcessExitCode());
        }
        SCOPED_TRACE("a small progressive picture at " + std::to_string(format.bits) + " bits");
        HeadlessBackend backend({64, 64, format});
        backend.Install();
        SDib dib(ScreenDisplay());
        EXPECT_TRUE(dib.Load(small));
        EXPECT_TRUE(Texts(backend).empty());
    }
}

}  // namespace
}  // namespace lumi::test
