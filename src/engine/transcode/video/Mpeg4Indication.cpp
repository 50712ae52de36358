#include "engine/transcode/video/Mpeg4Indication.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace quorvia::transcode {

namespace {

constexpr int kAdvancedSimple = 15;   // the profile number of the codec context
constexpr int kHeaderSearch = 64;     // the sequence header leads what the encoder gives

}  // namespace

int Mpeg4IndicationFor(const AVCodecContext* enc)
{
    if (!enc || !enc->codec || std::strcmp(enc->codec->name, "libxvid") != 0) return -1;
    if (enc->level <= 0 || enc->level > 6) return -1;
    // Simple Profile levels are the level itself, Advanced Simple 0xF0 + level.
    return enc->profile == kAdvancedSimple ? 0xF0 | enc->level : enc->level;
}

bool WriteMpeg4Indication(uint8_t* data, int size, int indication)
{
    if (!data || indication < 0) return false;
    const int end = size < kHeaderSearch ? size : kHeaderSearch;
    for (int i = 0; i + 4 < end; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB0) {
            data[i + 4] = static_cast<uint8_t>(indication);
            return true;
        }
    }
    return false;
}

}  // namespace quorvia::transcode
