/*
 * Builds one initialised bitstream filter context from a list of filter specs. MakeFilter turns
 * each spec into a context and parses its options. Several contexts are joined through an
 * AVBSFList into one, and the result gets the input codec parameters and time base before init.
 * Every failure throws FFmpegException, and the smart pointers free what was allocated so far.
 */
#include "engine/transcode/BitstreamFilterChain.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include "media/FFmpegException.h"
#include "engine/files/FileMessages.h"
#include "media/TextFormat.h"

namespace quorvia {

namespace {

struct BsfListDeleter { void operator()(AVBSFList* p) const { av_bsf_list_free(&p); } };

// The thrown text is the filter name, ": ", then the library's error text.
[[noreturn]] void Fail(const std::string& filter, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw FFmpegException(filter + ": " + text);
}

BsfContextPtr MakeFilter(const TBitstreamFilterSpec& wanted)
{
    const AVBitStreamFilter* filter = av_bsf_get_by_name(wanted.Name.c_str());
    if (!filter) throw FFmpegException(StrFormat(msg::UnknownBitstreamFilterName, wanted.Name.c_str()));
    AVBSFContext* raw = nullptr;
    if (const int ret = av_bsf_alloc(filter, &raw); ret < 0) Fail(wanted.Name, ret);
    BsfContextPtr ctx(raw);
    // Args are ignored when empty or when the filter has no private options.
    if (!wanted.Args.empty() && filter->priv_class) {
        const AVOption* first = filter->priv_class->option;
        // A null-terminated list holding the first option's name, so a leading bare value sets
        // that option.
        const char* shorthand[] = {first && first->name ? first->name : nullptr, nullptr};
        if (const int ret = av_opt_set_from_string(ctx->priv_data, wanted.Args.c_str(), shorthand, "=", ":");
            ret < 0)
            Fail(wanted.Name, ret);
    }
    return ctx;
}

}  // namespace

BsfContextPtr OpenBitstreamFilterChain(const std::vector<TBitstreamFilterSpec>& chain,
                                       const AVCodecParameters* in, AVRational timeBase)
{
    // With an empty chain nothing is allocated.
    if (chain.empty()) return nullptr;
    BsfContextPtr ctx;
    // One filter is used directly, without a list.
    if (chain.size() == 1) {
        ctx = MakeFilter(chain.front());
    } else {
        std::unique_ptr<AVBSFList, BsfListDeleter> list(av_bsf_list_alloc());
        if (!list) Fail(chain.front().Name, AVERROR(ENOMEM));
        for (const TBitstreamFilterSpec& wanted : chain) {
            BsfContextPtr one = MakeFilter(wanted);
            if (const int ret = av_bsf_list_append(list.get(), one.get()); ret < 0) Fail(wanted.Name, ret);
            // Released only after a successful append; on failure `one` still owns and frees the
            // context.
            one.release();  // owned by the list now
        }
        // Finalize takes the list through raw; on failure, whatever raw still holds is freed here.
        AVBSFList* raw = list.release();
        AVBSFContext* joined = nullptr;
        if (const int ret = av_bsf_list_finalize(&raw, &joined); ret < 0) {
            av_bsf_list_free(&raw);
            Fail(chain.front().Name, ret);
        }
        ctx.reset(joined);
    }
    // Errors after the chain is built are reported under the first filter's name.
    if (const int ret = avcodec_parameters_copy(ctx->par_in, in); ret < 0) Fail(chain.front().Name, ret);
    ctx->time_base_in = timeBase;
    // Init must follow the par_in and time_base_in setup, because it reads both.
    if (const int ret = av_bsf_init(ctx.get()); ret < 0) Fail(chain.front().Name, ret);
    return ctx;
}

}  // namespace quorvia
