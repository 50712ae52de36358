#pragma once
// Helpers shared by the preset, target and option record tests: a log
// capture on the process logger and a look into the accepted generic options.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/task/CustomFFmpeg.h"
#include "media/Logger.h"
#include "support/LogCapture.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace quorvia::test {

// The value of the last accepted generic option `name` in one template.
inline std::optional<std::string> Accepted(const TCustomFFmpeg& task, TGenericTemplate which,
                                           const std::string& name)
{
    std::optional<std::string> value;
    for (const TGenericOptionValue& option : task.Options().Templates.Accepted[which])
        if (option.Name == name) value = option.Value;
    return value;
}

// An integer option as the template object holds it now (e.g. "b" of the
// audio template after "ab"); nothing when the template has no such option.
inline std::optional<int64_t> TemplateInt(const TCustomFFmpeg& task, TGenericTemplate which,
                                          const std::string& name)
{
    int64_t value = 0;
    if (av_opt_get_int(task.Options().Templates.Object(which), name.c_str(), 0, &value) < 0)
        return std::nullopt;
    return value;
}

}  // namespace quorvia::test
