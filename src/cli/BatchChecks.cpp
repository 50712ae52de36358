/*
 * Runs pre-run checks for quorvia-batch and turns each problem into a formatted message for the
 * user. The output folder is created if needed and tested for write and search rights. A watermark
 * picture is test-read. An empty-output error is explained by probing the source's streams against
 * the profile's encoder choices.
 */
#include "cli/BatchChecks.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/BgrPicture.h"
#include "cli/CliMessages.h"
#include "effects/BmpReader.h"
#include "media/TextFormat.h"
#include "probe/AVProbe.h"
#include "profiles/ChoiceList.h"

namespace quorvia::cli {

namespace fs = std::filesystem;

bool CheckOutputFolder(const std::string& folder, std::string& error)
{
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        error = StrFormat(msg::OutIsFile, folder.c_str());
        return false;
    }
    // create_directories returns false without an error when the folder appeared meanwhile, so
    // only a set ec fails.
    if (!fs::exists(status) && !fs::create_directories(folder, ec) && ec) {
        error = StrFormat(msg::OutCannotCreate, folder.c_str(), ec.message().c_str());
        return false;
    }
    // Write and search rights are both needed to make files inside; the errno left by access goes
    // into the message.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = StrFormat(msg::OutNotWritable, folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool CheckExistingFolderWritable(const std::string& folder, std::string& error)
{
    std::error_code ec;
    // A missing folder, or any status error, passes here, because is_directory is then false.
    if (!fs::is_directory(folder, ec) || access(folder.c_str(), W_OK | X_OK) == 0) return true;
    error = StrFormat(msg::FolderNotWritable, folder.c_str(), std::strerror(errno));
    return false;
}

bool CheckWatermarkImage(const std::string& path, std::string& error)
{
    try {
        BgrPicture picture;
        // The picture is read and then dropped; only whether ReadBmpFile throws matters.
        ReadBmpFile(path, picture);
        return true;
    } catch (const std::exception& e) {
        error = StrFormat(msg::ImageUnreadable, e.what());
        return false;
    }
}

std::string EmptyStreamReason(const TFormatProfileStore& store, int code, const std::string& source)
{
    TCustomAVProbe probe;
    // An unreadable source gives no reason.
    if (!probe.LoadFile(source)) return {};
    bool video = false, audio = false;
    for (int k = 0; k < probe.StreamCount(); ++k) {
        video = video || probe.IsVideoStream(k);
        audio = audio || probe.IsAudioStream(k);
    }
    const std::string name = fs::path(source).filename().string();
    if (!video && !audio) return StrFormat(msg::NoStreamBecauseNone, name.c_str());
    const bool writesVideo = store.ReadChoiceList(code, TChoiceKey::ckVideoEncoder).Enabled;
    const bool writesAudio = store.ReadChoiceList(code, TChoiceKey::ckAudioEncoder).Enabled;
    // For example, a silent video sent to a profile with no video encoder leaves no stream at all,
    // and this is reported as the missing audio.
    if (!writesVideo && !audio) return StrFormat(msg::NoStreamBecauseNoAudio, name.c_str());
    if (!writesAudio && !video) return StrFormat(msg::NoStreamBecauseNoVideo, name.c_str());
    return {};
}

}  // namespace quorvia::cli
