// The watermark picture reader on arbitrary bytes; a decoded picture is read
// through so that a size that disagrees with its buffer shows.
#include <cstdlib>

#include "FuzzSupport.h"
#include "app/BgrPicture.h"
#include "effects/BmpReader.h"

using namespace quorvia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BgrPicture picture;
    if (DecodeBmp(data, size, picture) != TBmpResult::Ok) return 0;
    if (picture.Empty() || picture.Size() > picture.Capacity()) std::abort();
    unsigned sum = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width() * 3; ++x) sum += row[x];
    }
    return static_cast<int>(sum & 0);
}
