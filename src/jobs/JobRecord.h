#pragma once
// One job of the batch: the record behind a row of the job list. The editing
// windows change it in place; the option builder, the batch driver and the
// conversion hook read it. Fields and initial values are those of a freshly
// added file.
#include <cstdint>
#include <string>

#include "effects/JobEffects.h"

namespace quorvia {

struct TlvFilesRecord {
    int32_t AddOrder = 0;        // position in the selection it was added with
    std::string SourceFile;      // equal to the row caption
    std::string DestFile;        // proposed output path (shown in the list)
    int32_t Duration = 0;        // whole seconds
    int64_t TrimStart = 0;       // microseconds
    int64_t TrimDuration = 0;    // microseconds, 0 = to the end
    std::string ZoomMode = "lbox";  // "full", "lbox", "pan" or "center"
    int32_t CropTop = 0;
    int32_t CropLeft = 0;
    int32_t CropBottom = 0;
    int32_t CropRight = 0;
    int32_t CropUpView = 0;      // the crop window's own input values
    int32_t CropLeftView = 0;
    int32_t CropDownView = 0;
    int32_t CropRightView = 0;
    TJobEffects Effects;         // watermarks and colour settings

    bool HasCrop() const { return CropTop > 0 || CropBottom > 0 || CropLeft > 0 || CropRight > 0; }
};

}  // namespace quorvia
