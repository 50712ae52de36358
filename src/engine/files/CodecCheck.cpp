/*
 * Picks codecs by name and fits a configured encoder to what it lists as supported. CheckCodec
 * looks the name up, lets ResolveLegacy swap an old encoder name for the installed one, then
 * rejects a missing codec, a wrong media type or an experimental one, writing the reason to
 * lastError. The Choose functions keep a requested format or rate when the codec lists it and
 * otherwise fall back to a listed one.
 */
#include "engine/files/CodecCheck.h"

#include <cstdlib>

#include "engine/files/FileMessages.h"
#include "media/Logger.h"
#include "media/TextFormat.h"

namespace quorvia {

namespace {

// Each row pairs an old encoder name with the installed name that replaces it; only
// LegacyEncoderAlias reads the table.
constexpr struct {
    const char* Legacy;
    const char* Installed;
} kLegacyEncoders[] = {
    {"libfaac", "aac"},
    {"libflac", "flac"},
    {"vorbis", "libvorbis"},
};

const AVCodec* FindByName(const std::string& name, bool encoder)
{
    return encoder ? avcodec_find_encoder_by_name(name.c_str())
                   : avcodec_find_decoder_by_name(name.c_str());
}

bool Experimental(const AVCodec* codec, int strict)
{
    // FF_COMPLIANCE_EXPERIMENTAL is the lowest strictness that still refuses such codecs, so only
    // "-strict experimental" or looser lets them through.
    return (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && strict > FF_COMPLIANCE_EXPERIMENTAL;
}

// An encoder name from the legacy table is replaced when the installed
// libraries cannot use it as it stands.
const AVCodec* ResolveLegacy(const std::string& name, const AVCodec* found, AVMediaType mediaType,
                             int strict, const void* logSender)
{
    const char* alias = LegacyEncoderAlias(name);
    // A usable codec found under the old name is kept, so substitution happens only when the
    // lookup failed or found an experimental codec, e.g. "vorbis" at strict 0.
    if (!alias || (found && !Experimental(found, strict))) return found;
    const AVCodec* installed = avcodec_find_encoder_by_name(alias);
    // If the replacement cannot be used either, the original result goes back, so CheckCodec
    // reports the error for the name that was asked for.
    if (!installed || installed->type != mediaType || Experimental(installed, strict)) return found;
    FFLogger().LogFmt(logSender, llWarning, msg::LegacyEncoderSubstituted, name.c_str(), alias);
    return installed;
}

bool Listed(const AVPixelFormat* list, int fmt)
{
    // The list must end with AV_PIX_FMT_NONE.
    for (; *list != AV_PIX_FMT_NONE; ++list)
        if (*list == fmt) return true;
    return false;
}

bool FullRangeYuv(AVPixelFormat fmt)
{
    return fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVJ422P || fmt == AV_PIX_FMT_YUVJ444P ||
           fmt == AV_PIX_FMT_YUVJ440P || fmt == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

const char* LegacyEncoderAlias(const std::string& name)
{
    for (const auto& entry : kLegacyEncoders)
        if (name == entry.Legacy) return entry.Installed;
    return nullptr;
}

bool CheckCodec(const std::optional<std::string>& name, AVMediaType mediaType, bool encoder,
                int strict, TCodecChoice& choice, std::string& lastError, const void* logSender)
{
    // The choice is reset first, so a failed check never leaves a stale codec behind.
    choice = TCodecChoice{};
    if (!name || name->empty()) return true;

    const char* kind = encoder ? msg::KindEncoder : msg::KindDecoder;
    const AVCodec* codec = FindByName(*name, encoder);
    if (encoder) codec = ResolveLegacy(*name, codec, mediaType, strict, logSender);
    if (!codec) {
        lastError = StrFormat(msg::UnknownCodec, kind, name->c_str());
        return false;
    }
    if (codec->type != mediaType) {
        lastError = StrFormat(msg::InvalidCodecType, kind, name->c_str());
        return false;
    }
    if (Experimental(codec, strict)) {
        lastError = StrFormat(msg::ExperimentalCodec, kind, codec->name);
        // The default codec for the same id is looked up so that the error can point to a
        // non-experimental one, when such a codec exists.
        const AVCodec* other = encoder ? avcodec_find_encoder(codec->id) : avcodec_find_decoder(codec->id);
        if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            lastError += StrFormat(msg::NonExperimentalAlternative, kind, other->name);
        return false;
    }
    choice.Id = codec->id;
    choice.Codec = codec;
    return true;
}

int ChoosePixelFormat(const AVCodec* codec, int pixFmt, int strict)
{
    if (!codec || !codec->pix_fmts) return pixFmt;
    if (codec->id == AV_CODEC_ID_MJPEG) {
        // With strict below 0, yuv420p and yuv422p pass even when the encoder does not list them.
        if (strict < 0) {
            if (pixFmt == AV_PIX_FMT_YUV420P || pixFmt == AV_PIX_FMT_YUV422P ||
                Listed(codec->pix_fmts, pixFmt))
                return pixFmt;
            return codec->pix_fmts[0];
        }
        if (FullRangeYuv(static_cast<AVPixelFormat>(pixFmt)) && Listed(codec->pix_fmts, pixFmt))
            return pixFmt;
        // Otherwise the first full-range format in the list is used, and the first listed format
        // is the last resort.
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            if (FullRangeYuv(*p)) return *p;
        return codec->pix_fmts[0];
    }
    return Listed(codec->pix_fmts, pixFmt) ? pixFmt : codec->pix_fmts[0];
}

int ChooseSampleFormat(const AVCodec* codec, int sampleFmt)
{
    if (!codec || !codec->sample_fmts) return sampleFmt;
    for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == sampleFmt) return sampleFmt;
    return codec->sample_fmts[0];
}

int ChooseSampleRate(const AVCodec* codec, int rate, const void* logSender)
{
    // The rate list ends with 0, so an empty list leaves the requested rate unchanged.
    if (!codec || !codec->supported_samplerates || !codec->supported_samplerates[0]) return rate;
    int best = codec->supported_samplerates[0];
    for (const int* p = codec->supported_samplerates; *p; ++p)
        if (std::abs(*p - rate) < std::abs(best - rate)) best = *p;
    // For example, 32000 asked with that list is 12100 from 44100 and 16000 from 48000, so 44100
    // is returned and the warning logged.
    if (best != rate) FFLogger().LogFmt(logSender, llWarning, msg::UnsupportedSampleRate, best);
    return best;
}

}  // namespace quorvia
