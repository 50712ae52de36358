/*
 * Turns a job record into its row marks and their tooltip. MarksOf checks trim, crop and effects
 * in that order, sets each flag that applies and adds one line from a Messages.h template, with
 * EffectsText writing the effects line's body. The lines are joined with newlines, so a job
 * without marks gets an empty tip.
 */
#include "ui/JobMarks.h"

#include "ui/EditWindowSupport.h"
#include "ui/Messages.h"

#include <QFileInfo>
#include <QStringList>

namespace quorvia::ui {
namespace {

QString EffectsText(const TJobEffects& fx)
{
    QStringList parts;
    if (fx.HasText()) parts << QString::fromUtf8(kMarkText).arg(QString::fromStdString(fx.WaterText));
    // Only the file name goes in, so /a/b/logo.bmp shows as logo.bmp.
    if (fx.HasImage()) parts << QString::fromUtf8(kMarkPicture).arg(QFileInfo(QString::fromStdString(fx.WaterImage)).fileName());
    const struct {
        const char* caption;
        int32_t value, neutral;
    } levels[] = {{kMarkBrightness, fx.Brightness, kNeutralBrightness},
                  {kMarkContrast, fx.Contrast, kNeutralContrast},
                  {kMarkSaturation, fx.Saturation, kNeutralSaturation},
                  {kMarkExposure, fx.Exposure, kNeutralExposure}};
    // Levels at their neutral value are left out, so a job with only a watermark text lists just
    // that text.
    for (const auto& l : levels)
        if (l.value != l.neutral) parts << QString::fromUtf8(l.caption).arg(l.value);
    return parts.join(QStringLiteral(", "));
}

}  // namespace

TJobMarks MarksOf(const TlvFilesRecord& job)
{
    TJobMarks marks;
    QStringList lines;
    // A start of 10 s with duration 0 gives the to-the-end line; a start of 0 with a duration of 5
    // s gives the line from 0 to 5 s.
    if (job.TrimStart > 0 || job.TrimDuration > 0) {
        marks.Trim = true;
        lines << (job.TrimDuration > 0 ? QString::fromUtf8(kMarkTrim)
                                             .arg(EditTimeText(job.TrimStart), EditTimeText(job.TrimStart + job.TrimDuration))
                                       : QString::fromUtf8(kMarkTrimToEnd).arg(EditTimeText(job.TrimStart)));
    }
    if (job.HasCrop()) {
        marks.Crop = true;
        lines << QString::fromUtf8(kMarkCrop).arg(job.CropTop).arg(job.CropLeft).arg(job.CropBottom).arg(job.CropRight);
    }
    const TJobEffects& fx = job.Effects;
    if (!fx.NoChange()) {
        marks.Effects = true;
        lines << QString::fromUtf8(kMarkEffects).arg(EffectsText(fx));
    }
    marks.Tip = lines.join(u'\n');
    return marks;
}

}  // namespace quorvia::ui
