#include "engine/files/MetadataKeys.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace quorvia {

namespace {

struct TKeyRename {
    const char* From;
    const char* To;
};

// The MP4 family writes iTunes items ("artist", "date"); AVI writes RIFF INFO
// chunks (IART, ICRD); 3GP and QuickTime have an author box but take the
// year only as "date".
constexpr TKeyRename kMp4Keys[] = {{"author", "artist"}, {"year", "date"}};
constexpr TKeyRename kYearOnly[] = {{"year", "date"}};

struct TMuxerKeys {
    const char* Muxer;
    const TKeyRename* Renames;
    int Count;
};

constexpr TMuxerKeys kMuxers[] = {
    {"mp4", kMp4Keys, 2},   {"ipod", kMp4Keys, 2}, {"psp", kMp4Keys, 2}, {"f4v", kMp4Keys, 2},
    {"avi", kMp4Keys, 2},   {"mov", kYearOnly, 1}, {"3gp", kYearOnly, 1}, {"3g2", kYearOnly, 1},
};

}  // namespace

void ConvertMetadataKeys(AVFormatContext* oc)
{
    if (!oc || !oc->oformat || !oc->metadata) return;
    for (const TMuxerKeys& muxer : kMuxers) {
        if (std::strcmp(oc->oformat->name, muxer.Muxer) != 0) continue;
        for (int i = 0; i < muxer.Count; ++i) {
            const TKeyRename& r = muxer.Renames[i];
            const AVDictionaryEntry* from = av_dict_get(oc->metadata, r.From, nullptr, 0);
            if (!from) continue;
            if (!av_dict_get(oc->metadata, r.To, nullptr, 0)) av_dict_set(&oc->metadata, r.To, from->value, 0);
            av_dict_set(&oc->metadata, r.From, nullptr, 0);
        }
        return;
    }
}

}  // namespace quorvia
