#pragma once
// Scaler contexts that spread one picture over the machine's cores, and a
// frame view of a 24-bit BGR picture for them. The custom hook converts every
// decoded frame to BGR and back on the conversion thread; done in one slice
// that conversion holds up the whole loop.
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace quorvia {

class BgrPicture;

// The deprecated full-range "J" formats become their plain twins plus a full
// range (*fullRange), which is how the scaler wants them; other formats come
// back unchanged with *fullRange false.
AVPixelFormat PlainFormat(AVPixelFormat fmt, bool* fullRange);

// A context for this geometry whose work is sliced over all cores ("threads"
// automatic), owned by the caller (sws_freeContext); null when the formats or
// sizes cannot be converted.
SwsContext* MakeSliceScaler(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight,
                               AVPixelFormat dstFormat, int flags);

// A scaler's colour set-up as sws_getColorspaceDetails gives it: the YUV ->
// RGB factors of the source side (Inverse) and of the destination side
// (Table), the ranges (1 full) and the picture controls.
struct TScalerColour {
    int* Inverse = nullptr;
    int SrcRange = 0;
    int* Table = nullptr;
    int DstRange = 0;
    int Brightness = 0, Contrast = 0, Saturation = 0;
};

// False when the scaler has none (not a YUV or RGB conversion).
bool ReadScalerColour(SwsContext* scaler, TScalerColour& colour);

// Sets the matrix (SWS_CS_*) and range of the YUV side (the source when
// `source`, else the destination), keeping the rest of the set-up. False
// when the scaler has no colour set-up.
bool SetYuvSide(SwsContext* scaler, bool source, int space, int fullRange);

// A BGR picture seen as a reference-counted AVFrame without copying its
// bytes; the reference to the memory is made again only when the picture's
// memory or size changed. The picture must outlive the view's use.
class TPictureFrame {
public:
    TPictureFrame();
    ~TPictureFrame();
    TPictureFrame(const TPictureFrame&) = delete;
    TPictureFrame& operator=(const TPictureFrame&) = delete;

    // The frame for the picture as it is now; null when it is empty or out of memory.
    AVFrame* View(BgrPicture& picture);

private:
    AVFrame* frame_;
};

}  // namespace quorvia
