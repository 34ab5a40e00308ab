// The JSON Lines log of lumidrea-render, event by event.
#include <gtest/gtest.h>

#include "tools/render/event_log.h"

namespace lumi::render {
namespace {

// FormatEvent writes the fields in a fixed order (t, then event, then the kind's own fields). The
// expected strings are compared byte for byte, so reordering or adding a field fails these checks.
TEST(EventLog, EachEventIsOneObjectOfTheContract) {
    LogEvent message;
    message.kind = LogEvent::Message;
    message.t = 0;
    message.text = "ファイルタイプが違います";
    message.caption = "エラー";
    // MB_OK carries no icon flag, so the message's type becomes the icon "none".
    message.type = MB_OK;
    EXPECT_EQ(FormatEvent(message),
              "{\"t\":0,\"event\":\"message\",\"text\":\"ファイルタイプが違います\",\"caption\":\"エラー\",\"icon\":\"none\"}");

    // present never sets kind, yet it formats as "present", so the default kind is the present
    // event.
    LogEvent present;
    present.t = 30;
    present.rect = RECT{-3, 4, 100, 200};
    EXPECT_EQ(FormatEvent(present), "{\"t\":30,\"event\":\"present\",\"rect\":[-3,4,100,200]}");
    // An empty rect keeps its key and prints null rather than leaving the key out.
    present.rect.reset();
    EXPECT_EQ(FormatEvent(present), "{\"t\":30,\"event\":\"present\",\"rect\":null}");

    LogEvent read;
    read.kind = LogEvent::Read;
    read.t = 1200;
    read.text = "yubi3.cfg";
    EXPECT_EQ(FormatEvent(read), "{\"t\":1200,\"event\":\"read\",\"file\":\"yubi3.cfg\"}");

    LogEvent exit;
    exit.kind = LogEvent::Exit;
    exit.t = 1500;
    exit.code = -1;
    EXPECT_EQ(FormatEvent(exit), "{\"t\":1500,\"event\":\"exit\",\"code\":-1}");
}

TEST(EventLog, IconsFromTheBoxFlags) {
    EXPECT_STREQ(IconName(MB_OK), "none");
    EXPECT_STREQ(IconName(MB_OK | MB_ICONEXCLAMATION), "exclamation");
    EXPECT_STREQ(IconName(MB_OK | MB_ICONINFORMATION), "information");
}

TEST(EventLog, TextsAreEscaped) {
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString("line\nnext\ttab\r"), "\"line\\nnext\\ttab\\r\"");
    EXPECT_EQ(JsonString(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
    EXPECT_EQ(JsonString("JPG を読み込めません。"), "\"JPG を読み込めません。\"");
}

}  // namespace
}  // namespace lumi::render
