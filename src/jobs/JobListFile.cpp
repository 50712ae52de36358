/*
 * Writes the job list as INI-like text and reads it back. JobListText writes a head section with
 * version, selection and focus. It then writes one job section per row, listing every entry of the
 * Fields table in table order, and closes with an end section holding the row count.
 * ParseJobListText feeds each line to TParser, which tracks the current section, starts a row with
 * a fresh record for each job section and checks that row when the next section begins. The parser
 * accepts the text only after the end section's count matches; any EJobListFile it raises is
 * rethrown with the line number in front. AppendSavedRows then moves the parsed rows into a
 * TJobList and restores selection and focus when they fall inside it.
 */
#include "jobs/JobListFile.h"

#include <charconv>
#include <functional>
#include <sstream>
#include <type_traits>

namespace quorvia {
namespace {

constexpr const char* kHeadSection = "joblist";
constexpr const char* kJobSection = "job";
constexpr const char* kEndSection = "end";
constexpr const char* kVersionKey = "version";
constexpr const char* kSelectedKey = "selected";
constexpr const char* kFocusedKey = "focused";
constexpr const char* kCountKey = "count";

// Backslash is doubled and line breaks become two-character escapes, so each value stays on its
// own line. '=' is left as it is, because the reader splits only at the first '='. For example, a
// value ending in a backslash, such as a folder, is written with "\\" at the end.
std::string Escape(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A backslash must be followed by '\\', 'n' or 'r'; anything else throws.
std::string Unescape(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // Moves past the backslash to the escaped character; a backslash as the last character has
        // nothing to escape.
        if (++i == value.size()) throw EJobListFile("a value ends with a lone backslash");
        switch (value[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: throw EJobListFile(std::string("unknown escape \\") + value[i]);
        }
    }
    return out;
}

template <typename T>
std::string ToText(const T& value)
{
    // Strings are escaped, bools become "1" or "0", and every other type goes through
    // std::to_string.
    if constexpr (std::is_same_v<T, std::string>) return Escape(value);
    else if constexpr (std::is_same_v<T, bool>) return value ? "1" : "0";
    else return std::to_string(value);
}

template <typename T>
T FromText(const std::string& text)
{
    if constexpr (std::is_same_v<T, std::string>) {
        return Unescape(text);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (text == "1") return true;
        if (text == "0") return false;
        throw EJobListFile("not 0 or 1: " + text);
    } else {
        T value{};
        // from_chars must use up the whole text, so "", "12x" and " 12" all throw.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) throw EJobListFile("not a number: " + text);
        return value;
    }
}

// rsNone is written as an empty value, which RunStateOf reads back as rsNone.
const char* RunStateText(TJobRunState state)
{
    switch (state) {
    case rsConverting: return "converting";
    case rsFinished: return "finished";
    case rsNone: break;
    }
    return "";
}

TJobRunState RunStateOf(const std::string& text)
{
    if (text.empty()) return rsNone;
    if (text == "converting") return rsConverting;
    if (text == "finished") return rsFinished;
    throw EJobListFile("unknown run state: " + text);
}

// One key of a "[job]" section: how to write it from a row and read it back.
struct TField {
    const char* Key;
    std::function<std::string(const TJobRow&)> Get;
    std::function<void(TJobRow&, const std::string&)> Set;
};

// Both lambdas capture the same member pointer, so a key reads back into the member it was written
// from. T picks the ToText and FromText branch.
template <typename T>
TField RowField(const char* key, T TJobRow::*member)
{
    return {key, [member](const TJobRow& r) { return ToText(r.*member); },
            [member](TJobRow& r, const std::string& v) { r.*member = FromText<T>(v); }};
}

template <typename T>
TField RecordField(const char* key, T TlvFilesRecord::*member)
{
    // Reaches through the row's record, which every TJobList row has and every parsed row gets in
    // Section.
    return {key, [member](const TJobRow& r) { return ToText(r.Record.get()->*member); },
            [member](TJobRow& r, const std::string& v) { r.Record.get()->*member = FromText<T>(v); }};
}

template <typename T>
TField EffectField(const char* key, T TJobEffects::*member)
{
    return {key, [member](const TJobRow& r) { return ToText(r.Record->Effects.*member); },
            [member](TJobRow& r, const std::string& v) { r.Record->Effects.*member = FromText<T>(v); }};
}

template <typename T>
TField FontField(const char* key, T TWaterFont::*member)
{
    return {key, [member](const TJobRow& r) { return ToText(r.Record->Effects.WaterFont.*member); },
            [member](TJobRow& r, const std::string& v) { r.Record->Effects.WaterFont.*member = FromText<T>(v); }};
}

// The table order is the write order within each job section. Reading looks keys up by name, so
// order does not matter there. A key missing from a file leaves the default of a fresh row and
// record. A field added here is both written and read.
const std::vector<TField>& Fields()
{
    static const std::vector<TField> fields = {
        RowField("Checked", &TJobRow::Checked),
        RowField("Caption", &TJobRow::Caption),
        RowField("Length", &TJobRow::Length),
        RowField("TrimmedLength", &TJobRow::TrimmedLength),
        RowField("DestinationFile", &TJobRow::DestinationFile),
        RowField("Progress", &TJobRow::Progress),
        {"RunState", [](const TJobRow& r) { return std::string(RunStateText(r.RunState)); },
         [](TJobRow& r, const std::string& v) { r.RunState = RunStateOf(v); }},
        RowField("RunOutput", &TJobRow::RunOutput),
        RecordField("AddOrder", &TlvFilesRecord::AddOrder),
        RecordField("SourceFile", &TlvFilesRecord::SourceFile),
        RecordField("DestFile", &TlvFilesRecord::DestFile),
        RecordField("Duration", &TlvFilesRecord::Duration),
        RecordField("TrimStart", &TlvFilesRecord::TrimStart),
        RecordField("TrimDuration", &TlvFilesRecord::TrimDuration),
        RecordField("ZoomMode", &TlvFilesRecord::ZoomMode),
        RecordField("CropTop", &TlvFilesRecord::CropTop),
        RecordField("CropLeft", &TlvFilesRecord::CropLeft),
        RecordField("CropBottom", &TlvFilesRecord::CropBottom),
        RecordField("CropRight", &TlvFilesRecord::CropRight),
        RecordField("CropUpView", &TlvFilesRecord::CropUpView),
        RecordField("CropLeftView", &TlvFilesRecord::CropLeftView),
        RecordField("CropDownView", &TlvFilesRecord::CropDownView),
        RecordField("CropRightView", &TlvFilesRecord::CropRightView),
        EffectField("WaterText", &TJobEffects::WaterText),
        FontField("WaterFontName", &TWaterFont::Name),
        FontField("WaterFontSize", &TWaterFont::Size),
        FontField("WaterFontColor", &TWaterFont::Color),
        FontField("WaterFontBold", &TWaterFont::Bold),
        FontField("WaterFontItalic", &TWaterFont::Italic),
        FontField("WaterFontUnderline", &TWaterFont::Underline),
        FontField("WaterFontStrikeOut", &TWaterFont::StrikeOut),
        EffectField("WaterTextX", &TJobEffects::WaterTextX),
        EffectField("WaterTextY", &TJobEffects::WaterTextY),
        EffectField("WaterTextHorz", &TJobEffects::WaterTextHorz),
        EffectField("WaterTextVert", &TJobEffects::WaterTextVert),
        EffectField("WaterImage", &TJobEffects::WaterImage),
        EffectField("WaterImageX", &TJobEffects::WaterImageX),
        EffectField("WaterImageY", &TJobEffects::WaterImageY),
        EffectField("WaterImageHorz", &TJobEffects::WaterImageHorz),
        EffectField("WaterImageVert", &TJobEffects::WaterImageVert),
        EffectField("WaterImageAlpha", &TJobEffects::WaterImageAlpha),
        EffectField("WaterImageStyle", &TJobEffects::WaterImageStyle),
        EffectField("Brightness", &TJobEffects::Brightness),
        EffectField("Contrast", &TJobEffects::Contrast),
        EffectField("Saturation", &TJobEffects::Saturation),
        EffectField("Exposure", &TJobEffects::Exposure),
        EffectField("ProcessText", &TJobEffects::ProcessText),
        EffectField("ProcessImage", &TJobEffects::ProcessImage),
    };
    return fields;
}

// Linear lookup by exact key; nullptr for a key not in the table.
const TField* FieldOf(const std::string& key)
{
    for (const TField& f : Fields())
        if (key == f.Key) return &f;
    return nullptr;
}

// The reader's state between lines.
class TParser {
public:
    void Line(const std::string& raw)
    {
        std::string line = raw;
        // The '\r' is stripped so CRLF files read the same. Blank lines and ';' comments are
        // skipped everywhere, even after the end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') return;
        // ended_ is set by the end section's count line, so any other content after it is refused.
        if (ended_) throw EJobListFile("text after the end section");
        // Until the first section is read, section_ is empty, and the first real line must be
        // exactly "[joblist]".
        if (section_.empty() && line != std::string("[") + kHeadSection + "]")
            throw EJobListFile("the file does not start with [joblist]");
        if (line.front() == '[') {
            if (line.back() != ']') throw EJobListFile("unclosed section name");
            Section(line.substr(1, line.size() - 2));
            return;
        }
        const auto eq = line.find('=');
        // A missing '=' or an empty key is refused. The value keeps any later '=' characters.
        if (eq == std::string::npos || eq == 0) throw EJobListFile("neither a section nor a key=value line");
        Entry(line.substr(0, eq), line.substr(eq + 1));
    }

    TSavedJobList Finish()
    {
        // Checks ended_ rather than whether an end section was seen, so "[end]" without a matching
        // count still counts as cut short.
        if (!ended_) throw EJobListFile("the end section is missing (the file is cut short)");
        return std::move(saved_);
    }

private:
    void Section(const std::string& name)
    {
        if (name == kJobSection) {
            // version_ is set only by the head's version key, so a job section before it is
            // refused.
            if (version_ == 0) throw EJobListFile("no version before the first job");
            // Checks the previous job, if any, before starting a new one.
            EndJob();
            TJobRow row;
            // A fresh record gives the record and effect setters a target.
            row.Record = std::make_unique<TlvFilesRecord>();
            saved_.Rows.push_back(std::move(row));
            inJob_ = true;
        } else if (name == kEndSection) {
            EndJob();
        } else if (name != kHeadSection || !section_.empty()) {
            throw EJobListFile("unexpected section [" + name + "]");
        }
        section_ = name;
    }

    void Entry(const std::string& key, const std::string& value)
    {
        // Unknown head keys are ignored.
        if (section_ == kHeadSection) {
            if (key == kVersionKey) {
                version_ = FromText<int>(value);
                // Only 1..kJobListFileVersion is accepted; with the constant at 1, "version=2"
                // throws.
                if (version_ < 1 || version_ > kJobListFileVersion)
                    throw EJobListFile("version " + value + " is not one this program reads");
            } else if (key == kSelectedKey) {
                saved_.Selected = FromText<int>(value);
            } else if (key == kFocusedKey) {
                saved_.Focused = FromText<int>(value);
            }
        } else if (section_ == kJobSection) {
            // Keys of later versions are passed over.
            if (const TField* field = FieldOf(key)) field->Set(saved_.Rows.back(), value);
        } else if (section_ == kEndSection && key == kCountKey) {
            // For example, three job sections followed by "count=2" throw. Other keys in the end
            // section are ignored.
            if (FromText<size_t>(value) != saved_.Rows.size()) throw EJobListFile("the row count does not match");
            ended_ = true;
        }
    }

    // Rows are checked only when the next section begins; the last job is checked when "[end]"
    // arrives.
    void EndJob()
    {
        if (!inJob_) return;
        TJobRow& row = saved_.Rows.back();
        if (row.Record->SourceFile.empty()) throw EJobListFile("a job without a source file");
        // A file without a Caption key falls back to the source path.
        if (row.Caption.empty()) row.Caption = row.Record->SourceFile;
        // Keeps the same rule as TJobList::SetRunState: no output without a run state.
        if (row.RunState == rsNone) row.RunOutput.clear();
        inJob_ = false;
    }

    TSavedJobList saved_;
    std::string section_;
    int version_ = 0;
    bool inJob_ = false;
    bool ended_ = false;
};

}  // namespace

std::string JobListText(const TJobList& list)
{
    std::ostringstream out;
    // The leading ';' makes this a comment line the reader skips.
    out << "; " << "Quorvia job list, saved at every change\n";
    out << '[' << kHeadSection << "]\n";
    out << kVersionKey << '=' << kJobListFileVersion << '\n';
    // -1 is written as it stands; AppendSavedRows drops it on load.
    out << kSelectedKey << '=' << list.SelectedIndex() << '\n';
    out << kFocusedKey << '=' << list.FocusedIndex() << '\n';
    for (int i = 0; i < list.Count(); ++i) {
        const TJobRow& row = list.Row(i);
        out << "\n[" << kJobSection << "]\n";
        for (const TField& f : Fields()) out << f.Key << '=' << f.Get(row) << '\n';
    }
    out << "\n[" << kEndSection << "]\n" << kCountKey << '=' << list.Count() << '\n';
    return out.str();
}

TSavedJobList ParseJobListText(const std::string& text)
{
    TParser parser;
    std::istringstream in(text);
    std::string line;
    // Counts every line read, including blank ones, so "line N: " points at the line being read.
    // Errors raised by Finish carry the last line's number.
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            parser.Line(line);
        }
        return parser.Finish();
    } catch (const EJobListFile& e) {
        throw EJobListFile("line " + std::to_string(number) + ": " + e.what());
    }
}

void AppendSavedRows(TJobList& list, TSavedJobList saved)
{
    // Each AppendRow sends its own insert notices. Selection and focus are restored only after
    // every row is in.
    for (TJobRow& row : saved.Rows) list.AppendRow(std::move(row));
    // Out-of-range positions are dropped here. -1 is skipped as well, since the new list's
    // selection already starts at -1.
    if (saved.Selected >= 0 && saved.Selected < list.Count()) list.Select(saved.Selected);
    if (saved.Focused >= 0 && saved.Focused < list.Count()) list.SetFocused(saved.Focused);
}

}  // namespace quorvia
