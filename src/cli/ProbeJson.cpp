/*
 * Builds JSON text from a loaded prober by joining strings. TObject collects "key": value pairs in
 * the order they are added, and Quoted escapes string values. ProbeJson nests an info object for
 * the file record and an array with one object per stream under the root. The result is a single
 * line.
 */
#include "cli/ProbeJson.h"

#include <cstdio>
#include <string>

#include "probe/AVProbe.h"
#include "probe/StreamInfo.h"

namespace quorvia::cli {

namespace {

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Members of one object, in the order added.
class TObject {
public:
    // rawValue is inserted as it is, so it must already be JSON: a quoted string, a number, or a
    // nested object or array.
    TObject& Add(const char* key, const std::string& rawValue)
    {
        text_ += (text_.empty() ? "" : ", ") + Quoted(key) + ": " + rawValue;
        return *this;
    }
    TObject& Text(const char* key, const std::string& value) { return Add(key, Quoted(value)); }
    TObject& Number(const char* key, int64_t value) { return Add(key, std::to_string(value)); }
    TObject& Real(const char* key, double value)
    {
        char text[32];
        // %.6g keeps six significant digits: 1.7777778 prints as 1.77778.
        std::snprintf(text, sizeof text, "%.6g", value);
        return Add(key, text);
    }
    std::string Json() const { return "{" + text_ + "}"; }

private:
    std::string text_;
};

}  // namespace

std::string ProbeJson(TCustomAVProbe& probe)
{
    TFileStreamInfo file;
    probe.GetFileStreamInfo(file);
    TObject info;
    info.Text("title", file.Title).Text("author", file.Author).Text("copyright", file.Copyright);
    info.Text("comment", file.Comment).Text("album", file.Album).Text("genre", file.Genre);
    info.Number("year", file.Year).Number("track", file.Track).Number("timestamp", file.Timestamp);

    std::string streams;
    for (int k = 0; k < probe.StreamCount(); ++k) {
        TObject s;
        s.Number("index", k);
        TVideoStreamInfo v;
        TAudioStreamInfo a;
        // A stream counts as video only when its video info can also be read. Otherwise it is
        // tried as audio, and failing that it becomes {"index": k, "type": "other"}.
        if (probe.IsVideoStream(k) && probe.GetVideoStreamInfo(k, v)) {
            s.Text("type", "video").Text("codec", v.CodecName).Text("language", v.Language);
            s.Number("width", v.Width).Number("height", v.Height).Real("aspect_ratio", v.AspectRatio);
            s.Number("frame_rate_num", v.FrameRateNum).Number("frame_rate_den", v.FrameRateDen);
            s.Number("pixel_format", v.PixelFormat).Number("bit_rate", v.BitRate);
            s.Number("start_time_us", v.StartTimeUs).Number("duration_us", v.DurationUs);
        } else if (probe.IsAudioStream(k) && probe.GetAudioStreamInfo(k, a)) {
            s.Text("type", "audio").Text("codec", a.CodecName).Text("language", a.Language);
            s.Number("channels", a.Channels).Number("sample_rate", a.SampleRate);
            s.Number("sample_format", a.SampleFormat).Number("bit_rate", a.BitRate);
            s.Number("start_time_us", a.StartTimeUs).Number("duration_us", a.DurationUs);
        } else {
            s.Text("type", "other");
        }
        // Stream objects are joined with ", " and put in brackets at 482. A file with no streams
        // gives "streams": [].
        streams += (streams.empty() ? "" : ", ") + s.Json();
    }
    TObject root;
    root.Text("file", probe.FileName()).Text("format", probe.FormatName());
    root.Number("size", probe.FileSize()).Number("start_time_us", file.StartTime);
    root.Number("duration_us", file.Duration).Number("bit_rate", file.BitRate);
    root.Add("info", info.Json()).Add("streams", "[" + streams + "]");
    return root.Json();
}

std::string ProbeErrorJson(const std::string& file, const std::string& error)
{
    return TObject().Text("file", file).Text("error", error).Json();
}

}  // namespace quorvia::cli
