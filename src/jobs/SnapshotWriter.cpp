/*
 * Saves one captured frame as up to four files: full or small size, each as BMP or JPEG, as chosen
 * in the settings INI. WriteSnapshots prepares the snapshot folder, reads the settings, and picks
 * a time-based stem that none of the four file kinds uses yet. Each enabled file is then written
 * through WriteAtomically. The BMP is built by hand, while the JPEG goes through libjpeg with each
 * row converted from BGR to RGB.
 */
#include "jobs/SnapshotWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>

#include "jobs/Messages.h"
#include "jobs/OutputNaming.h"
#include "media/TextFormat.h"

namespace fs = std::filesystem;

namespace quorvia {
namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Writes the lowest byte first (little-endian), as BMP needs. For example, 54 with 4 bytes
    // gives 36 00 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes to a temporary name beside the target and renames, so a failed
// write never leaves a truncated picture under the real name.
template <typename Writer>
bool WriteAtomically(const std::string& path, Writer write)
{
    const std::string temp = path + ".part";
    bool ok = false;
    {
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f) return false;
        // Opening with "wb" truncates a leftover ".part" file from an earlier run.
        ok = write(f);
        // fclose is always called and its result counts, because buffered data can fail to reach
        // the disk only at close.
        ok = (std::fclose(f) == 0) && ok;
    }
    std::error_code ec;
    // The rename happens only after a complete write. On any failure the temporary file is removed
    // and the target is left untouched.
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the encoder with longjmp (the library's documented way).
struct JpegError {
    jpeg_error_mgr Manager{};
    std::jmp_buf Jump;
};

void JumpOnJpegError(j_common_ptr info)
{
    // The cast is valid because Manager is the first member and info->err points at it, since
    // jpeg_std_error returns its argument.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->Jump, 1);
}

// Every object lives before setjmp, so the jump skips no destructor.
bool EncodeJpeg(std::FILE* f, const BgrPicture& picture, int quality, std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct info{};
    JpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JumpOnJpegError;
    // After a libjpeg error, control comes back here with a nonzero value. The compressor is
    // destroyed and false returned, so WriteAtomically discards the partial file.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(picture.Width());
    info.image_height = static_cast<JDIMENSION>(picture.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantization tables to baseline JPEG values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Rows are passed one at a time. The caller sizes rgb to width*3, so the inner loop covers
    // exactly one row.
    while (info.next_scanline < info.image_height) {
        const uint8_t* bgr = picture.ScanLine(static_cast<int>(info.next_scanline));
        for (size_t x = 0; x < rgb.size(); x += 3) {
            // Bytes 0 and 2 of each pixel are swapped, turning B,G,R into R,G,B.
            rgb[x] = bgr[x + 2];
            rgb[x + 1] = bgr[x + 1];
            rgb[x + 2] = bgr[x];
        }
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

TSnapshotSettings ReadSnapshotSettings(const TIniFile& settings)
{
    using namespace jobs::msg;
    TSnapshotSettings s;
    // A flag is on only when the value is exactly 1. A missing key defaults to 1, so all four
    // files are enabled.
    s.FullSize = settings.ReadInteger(SettingsSection, SnapFullSizeKey, 1) == 1;
    s.SmallSize = settings.ReadInteger(SettingsSection, SnapSmallSizeKey, 1) == 1;
    s.Bmp = settings.ReadInteger(SettingsSection, SnapBmpKey, 1) == 1;
    s.Jpg = settings.ReadInteger(SettingsSection, SnapJpgKey, 1) == 1;
    const int q = settings.ReadInteger(SettingsSection, JpgCmpKey, DefaultJpgCmp);
    // Clamped to 1..100, so 0 becomes 1 and 250 becomes 100.
    s.JpgQuality = q < 1 ? 1 : q > 100 ? 100 : q;
    return s;
}

bool WriteBmpFile(const std::string& path, const BgrPicture& picture)
{
    if (picture.Empty()) return false;
    const int width = picture.Width(), height = picture.Height();
    // Rows are padded to a multiple of 4 bytes. For example, width 5 gives 15 bytes, padded to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> header;
    header.reserve(54);
    header.push_back('B');
    header.push_back('M');
    PutLe(header, 54 + imageBytes, 4);  // file size
    PutLe(header, 0, 4);                // reserved
    PutLe(header, 54, 4);               // pixel data offset
    PutLe(header, 40, 4);               // BITMAPINFOHEADER
    PutLe(header, static_cast<uint32_t>(width), 4);
    PutLe(header, static_cast<uint32_t>(height), 4);  // positive: bottom-up rows
    PutLe(header, 1, 2);                // planes
    PutLe(header, 24, 2);               // bits per pixel
    PutLe(header, 0, 4);                // no compression
    PutLe(header, imageBytes, 4);
    PutLe(header, 2835, 4);             // 72 dpi
    PutLe(header, 2835, 4);
    PutLe(header, 0, 4);
    PutLe(header, 0, 4);
    return WriteAtomically(path, [&](std::FILE* f) {
        if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) return false;
        // The buffer is zeroed once, and memcpy fills only width*3 bytes, so the padding stays
        // zero on every row.
        std::vector<uint8_t> row(rowBytes, 0);
        // A positive height means bottom-up storage, so the last scan line is written first.
        for (int y = height - 1; y >= 0; --y) {
            std::memcpy(row.data(), picture.ScanLine(y), static_cast<size_t>(width) * 3);
            if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) return false;
        }
        return true;
    });
}

bool WriteJpegFile(const std::string& path, const BgrPicture& picture, int quality)
{
    if (picture.Empty()) return false;
    // A single row buffer serves the whole picture, reused by EncodeJpeg for every scan line.
    std::vector<uint8_t> rgb(static_cast<size_t>(picture.Width()) * 3);
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    return WriteAtomically(path, [&](std::FILE* f) { return EncodeJpeg(f, picture, q, rgb); });
}

std::string SnapshotStem(const std::string& folder, std::time_t now)
{
    using namespace jobs::msg;
    std::tm local{};
    localtime_r(&now, &local);
    char time[32];
    // The formatted local time makes the stem, so snapshots taken in the same second share a base.
    std::strftime(time, sizeof time, SnapshotTimeFormat, &local);
    const std::string base = folder + SnapshotPrefix + time;
    // A stem counts as taken if any of the four kinds exists, even kinds disabled now, so files
    // from different snapshots never share a stem.
    auto taken = [](const std::string& stem) {
        std::error_code ec;
        for (const char* tail : {SnapshotFullBmp, SnapshotSmallBmp, SnapshotFullJpg, SnapshotSmallJpg})
            if (fs::exists(stem + tail, ec)) return true;
        return false;
    };
    std::string stem = base;
    // For example, a second snapshot within the same second gets base + "-2", then "-3".
    for (int n = 2; taken(stem); ++n) stem = base + "-" + std::to_string(n);
    return stem;
}

std::string WriteSnapshots(const BgrPicture& full, const BgrPicture& small, TIniFile& settings,
                           IJobPrompts& prompts, std::vector<std::string>* written)
{
    // An empty full picture writes nothing and returns "" without touching the folder. An empty
    // small picture only makes its own files fail.
    if (full.Empty()) return {};
    const std::string folder = PrepareSettingFolder(settings, prompts, jobs::msg::SnapOutPutDirKey);
    const TSnapshotSettings s = ReadSnapshotSettings(settings);
    const std::string stem = SnapshotStem(folder, std::time(nullptr));
    int done = 0;
    std::string failed;
    // Only the first failing path is kept for the warning. Successful paths go to written when it
    // is given.
    auto note = [&](bool ok, const std::string& path) {
        if (!ok) {
            if (failed.empty()) failed = path;
            return;
        }
        ++done;
        if (written) written->push_back(path);
    };
    using namespace jobs::msg;
    if (s.FullSize && s.Bmp) note(WriteBmpFile(stem + SnapshotFullBmp, full), stem + SnapshotFullBmp);
    if (s.SmallSize && s.Bmp) note(WriteBmpFile(stem + SnapshotSmallBmp, small), stem + SnapshotSmallBmp);
    if (s.FullSize && s.Jpg) note(WriteJpegFile(stem + SnapshotFullJpg, full, s.JpgQuality), stem + SnapshotFullJpg);
    if (s.SmallSize && s.Jpg)
        note(WriteJpegFile(stem + SnapshotSmallJpg, small, s.JpgQuality), stem + SnapshotSmallJpg);
    if (!failed.empty()) prompts.Warning(WarningCaption, StrFormat(SnapshotNotWritten, failed.c_str()));
    // The folder is returned only if at least one file was written. It is "" when all writes
    // failed or every kind is disabled.
    return done > 0 ? folder : std::string();
}

}  // namespace quorvia
