/*
 * Turns the input and output option records into option settings on a task. For an output,
 * ApplyOutputOptions first builds stream defaults from the record's fields and its ExtOptions
 * text. It then sets the target, codecs, presets, the text itself, the record's own fields, and
 * finally frame size and video filters. Only after the output is created are the newaudio,
 * newvideo and newsubtitle lines replayed, each with the stream values queued for it. A helper
 * pair converts a day-count date with a day offset to Unix seconds.
 */
#include "engine/OptionRecords.h"

#include <cmath>
#include <ctime>

#include "engine/task/CustomFFmpeg.h"
#include "engine/options/OptionText.h"

namespace quorvia {

void InitInputOptions(TInputOptions& options) { options = TInputOptions{}; }
void InitOutputOptions(TOutputOptions& options) { options = TOutputOptions{}; }

const std::string* TStreamDefaults::Default(const std::string& name) const
{
    // Delegates to the non-const lookup, which only returns member addresses, so one name table
    // serves both overloads.
    return const_cast<TStreamDefaults*>(this)->Default(name);
}

// Any name other than these eight yields nullptr; BuildStreamDefaults skips such lines.
std::string* TStreamDefaults::Default(const std::string& name)
{
    if (name == "acodec") return &acodec;
    if (name == "vcodec") return &vcodec;
    if (name == "scodec") return &scodec;
    if (name == "apre") return &apre;
    if (name == "vpre") return &vpre;
    if (name == "spre") return &spre;
    if (name == "s") return &s;
    if (name == "vf") return &vf;
    return nullptr;
}

TStreamDefaults BuildStreamDefaults(const TOutputOptions& options)
{
    TStreamDefaults d;
    d.acodec = options.AudioCodec;
    d.vcodec = options.VideoCodec;
    d.scodec = options.SubtitleCodec;
    d.apre = options.AudioPreset;
    d.vpre = options.VideoPreset;
    d.spre = options.SubtitlePreset;
    d.s = options.FrameSize;
    d.vf = options.VideoFilters;
    // Only lines with a value count, and "vfilters" is read as "vf". A line fills its default only
    // while the record left that field empty, so a set field wins. Every recognised line is still
    // queued in Pending in text order. Example: an empty VideoCodec and two vcodec lines with
    // values a then b give vcodec a, and Pending holds a then b.
    for (const TOptionLine& line : SplitOptionText(options.ExtOptions)) {
        if (line.Value.empty()) continue;
        const std::string name = line.Name == "vfilters" ? std::string("vf") : line.Name;
        std::string* def = d.Default(name);
        if (!def) continue;
        if (def->empty()) *def = line.Value;
        d.Pending.push_back({name, line.Value});
    }
    return d;
}

int64_t DateTimeToUnixSeconds(double dateTime, double offsetDays)
{
    // Rounds to the nearest second; offsetDays is subtracted to move a local value to UTC.
    // Example: 25570.5 with offset 0 gives 1.5 days, or 129600 seconds.
    return std::llround((dateTime - 25569.0 - offsetDays) * 86400.0);
}

// tzset refreshes `timezone` from the environment; the sign is flipped so that zones east of UTC
// give a positive offset. Example: -3600 gives 1/24, about 0.0417 days.
double LocalStandardOffsetDays()
{
    ::tzset();
    // `timezone` is seconds west of UTC of the standard (non-daylight) time.
    return -static_cast<double>(::timezone) / 86400.0;
}

// The text goes first, so the format, start time and program set after it override lines of the
// same name. Inputs pass true here where outputs pass false.
void ApplyInputOptions(TCustomFFmpeg& task, const TInputOptions& options)
{
    task.ParseOptionText(options.ExtOptions, true);
    task.SetOption("f", options.FileFormat);
    task.SetStartTime(options.StartTime);
    task.SetProgramID(options.ProgramID);
}

namespace {

// Any value other than 1 or 2, zero and negatives included, gives "auto".
const char* NormName(int normType)
{
    switch (normType) {
    case 1: return "pal";
    case 2: return "ntsc";
    default: return "auto";
    }
}

// Zero or negative leaves the generic option untouched.
void SetGenericIfPositive(TCustomFFmpeg& task, const char* name, int value)
{
    if (value > 0) task.SetGenericOption(name, std::to_string(value));
}

void SetIfNotEmpty(TCustomFFmpeg& task, const char* name, const std::string& value)
{
    if (!value.empty()) task.SetOption(name, value);
}

void SetIfPositive(TCustomFFmpeg& task, const char* name, int value)
{
    if (value > 0) task.SetOption(name, std::to_string(value));
}

// Stored as one "key=value" metadata option, e.g. "title=Holiday"; an empty value adds nothing.
void SetMetadata(TCustomFFmpeg& task, const char* key, const std::string& value)
{
    if (!value.empty()) task.SetOption("metadata", std::string(key) + "=" + value);
}

// The record's own fields after its ExtOptions, so that a set field wins over
// a line of the text; in the order of the record, each under its condition.
void ApplyRecordFields(TCustomFFmpeg& task, const TOutputOptions& o)
{
    // Direct state writes: the disable and copy flags are only ever set, never cleared here. The
    // language fields and InputSync are always overwritten, even with empty values.
    TOptionState& st = task.Options();
    SetIfNotEmpty(task, "f", o.FileFormat);
    SetGenericIfPositive(task, "packetsize", o.PacketSize);
    SetGenericIfPositive(task, "muxrate", o.MuxRate);
    task.SetMuxMaxDelay(o.MuxDelay);
    task.SetMuxPreload(o.MuxPreload);
    if (o.DisableAudio) st.AudioDisable = true;
    task.SetAudioVolume(o.AudioVolume);
    task.SetAudioChannels(o.AudioChannels);
    task.SetAudioSampleRate(o.AudioSampleRate);
    SetGenericIfPositive(task, "ab", o.AudioBitrate);
    SetGenericIfPositive(task, "abt", o.AudioBitrateTolerance);
    st.AudioLanguage = o.AudioLanguage;
    task.SetAudioSyncMethod(o.AudioSync);
    SetIfNotEmpty(task, "atag", o.AudioTag);
    if (o.DisableVideo) st.VideoDisable = true;
    SetIfNotEmpty(task, "r", o.FrameRate);
    SetIfNotEmpty(task, "aspect", o.FrameAspectRatio);
    SetIfPositive(task, "croptop", o.CropTop);
    SetIfPositive(task, "cropbottom", o.CropBottom);
    SetIfPositive(task, "cropleft", o.CropLeft);
    SetIfPositive(task, "cropright", o.CropRight);
    SetGenericIfPositive(task, "g", o.GOPSize);
    SetGenericIfPositive(task, "vb", o.VideoBitrate);
    SetGenericIfPositive(task, "maxrate", o.VideoMaxRate);
    SetGenericIfPositive(task, "minrate", o.VideoMinRate);
    SetGenericIfPositive(task, "bt", o.VideoBitrateTolerance);
    SetGenericIfPositive(task, "bufsize", o.VideoBufferSize);
    task.SetVideoSyncMethod(o.VideoSync);
    SetIfNotEmpty(task, "vtag", o.VideoTag);
    st.VideoLanguage = o.VideoLanguage;
    if (o.DisableSubtitle) st.SubtitleDisable = true;
    st.SubtitleLanguage = o.SubtitleLanguage;
    st.InputSync = o.InputSync;
    if (o.CopyTimestamp) st.CopyTimestamps = true;
    task.SetStartTime(o.StartTime);
    task.SetRecordingTime(o.RecordingTime);
    // A negative Timestamp leaves RecordTimestamp as it was.
    if (o.Timestamp == 0)
        // The current moment itself: converting the local wall clock with the
        // standard offset would be an hour off while daylight saving is on.
        st.RecordTimestamp = static_cast<int64_t>(std::time(nullptr));
    else if (o.Timestamp > 0)
        st.RecordTimestamp = DateTimeToUnixSeconds(o.Timestamp, LocalStandardOffsetDays());
    if (o.MetaYear > 0) SetMetadata(task, "year", std::to_string(o.MetaYear));
    if (o.MetaTrack > 0) SetMetadata(task, "track", std::to_string(o.MetaTrack));
    SetMetadata(task, "title", o.MetaTitle);
    SetMetadata(task, "author", o.MetaAuthor);
    SetMetadata(task, "copyright", o.MetaCopyright);
    SetMetadata(task, "comment", o.MetaComment);
    SetMetadata(task, "album", o.MetaAlbum);
    SetMetadata(task, "genre", o.MetaGenre);
}

}  // namespace

TStreamDefaults ApplyOutputOptions(TCustomFFmpeg& task, const TOutputOptions& options)
{
    TStreamDefaults d = BuildStreamDefaults(options);

    // 1, 2 and 3 select vcd, svcd and dvd; the fallback norm is pal only for 1, otherwise ntsc.
    if (options.TargetType >= 1 && options.TargetType <= 3) {
        static const char* const kTargets[] = {"vcd", "svcd", "dvd"};
        task.ApplyTarget(kTargets[options.TargetType - 1], NormName(options.NormType),
                         options.TargetFallbackNorm == 1 ? "pal" : "ntsc");
    }

    // Codecs and presets precede the text and the record fields, so both of those can still
    // override them.
    task.SetOption("acodec", d.acodec);
    task.SetOption("vcodec", d.vcodec);
    task.SetOption("scodec", d.scodec);

    task.ApplyPreset("apre", d.apre);
    task.ApplyPreset("vpre", d.vpre);
    task.ApplyPreset("spre", d.spre);

    task.ParseOptionText(options.ExtOptions, false);

    ApplyRecordFields(task, options);

    // Frame size and filters come last, so the merged defaults override any s or vf line in the
    // text.
    task.SetOption("s", d.s);
    task.SetOption("vf", d.vf);
    return d;
}

void ApplyExtraStreamOptions(TCustomFFmpeg& task, const TOutputOptions& options,
                             TStreamDefaults& defaults)
{
    // The per-stream names a new-stream line sets again before itself.
    static const std::vector<std::string> kAudio{"acodec", "apre"};
    static const std::vector<std::string> kVideo{"vcodec", "vpre", "s", "vf"};
    static const std::vector<std::string> kSubtitle{"scodec", "spre"};

    // Each queued value is consumed once, so successive new-stream lines take successive text
    // values. Example: with Pending vcodec a, b, three newvideo lines get a, b, then the default
    // a.
    for (const TOptionLine& line : SplitOptionText(options.ExtOptions)) {
        const std::vector<std::string>* names = line.Name == "newaudio"      ? &kAudio
                                                : line.Name == "newvideo"    ? &kVideo
                                                : line.Name == "newsubtitle" ? &kSubtitle
                                                                             : nullptr;
        if (!names) continue;
        for (const std::string& name : *names) {
            auto& pending = defaults.Pending;
            auto it = pending.begin();
            while (it != pending.end() && it->Name != name) ++it;
            if (it != pending.end()) {
                const TStreamOptionLine taken = *it;
                pending.erase(it);
                task.SetOption(taken.Name, taken.Value);
            } else {
                // Never null here: every name in the three lists above is in Default's table.
                task.SetOption(name, *defaults.Default(name));
            }
        }
        task.SetOption(line.Name, line.Value);
    }
}

bool ApplyOutputOptions(TCustomFFmpeg& task, const TOutputOptions& options,
                        const std::string& fileName,
                        const std::function<bool(const std::string& fileName)>& createOutput)
{
    TStreamDefaults defaults = ApplyOutputOptions(task, options);
    // When creation fails, the new-stream lines are not applied and the queued defaults are
    // dropped.
    if (!createOutput(fileName)) return false;
    ApplyExtraStreamOptions(task, options, defaults);
    return true;
}

}  // namespace quorvia
