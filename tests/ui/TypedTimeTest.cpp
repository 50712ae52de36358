// The forms of time the trim window's start and end fields take.
#include "ui/TypedTime.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

TEST(TypedTime, ParsesTheTypedForms)
{
    constexpr int64_t s = 1000000;
    struct Case {
        const char* text;
        std::optional<int64_t> us;
    } cases[] = {
        {"01:02:03.456", 3723 * s + 456000},
        {"1:02:03", 3723 * s},
        {"100:00:00", 360000 * s},
        {"01:15", 75 * s},
        {"01:15.5", 75 * s + 500000},
        {"90:00", 5400 * s},  // minutes may pass 59 when they lead
        {"75", 75 * s},
        {"75.5", 75 * s + 500000},
        {"75,25", 75 * s + 250000},
        {"0.0000019", 1},  // finer than a microsecond is dropped
        {"  12.5\t", 12 * s + 500000},
        {"0", 0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"1:75", std::nullopt},
        {"1:60:00", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"1::2", std::nullopt},
        {":30", std::nullopt},
        {"1:", std::nullopt},
        {"1:030", std::nullopt},
        {"12.", std::nullopt},
        {".5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1:02.5:03", std::nullopt},
        {"12 s", std::nullopt},
        {"1e3", std::nullopt},
        {"9999999999999", std::nullopt},  // more hours than fit
        {"9999999999:00:00", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(quorvia::ui::ParseTypedTime(c.text), c.us) << '"' << c.text << '"';
}

}  // namespace
