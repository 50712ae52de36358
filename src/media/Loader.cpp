// Library binding for build-time linked FFmpeg libraries: a kind counts as
// loaded once its run-time major version matches the headers we were built
// with. avdevice is not linked (the program never asks for it); it is opened
// at run time when requested, and kept resident because avformat refers to
// the devices it registers.
#include "media/Loader.h"

#include <array>
#include <dlfcn.h>
#include <map>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}
#if __has_include(<libavdevice/version.h>)
extern "C" {
#include <libavdevice/version.h>
}
// The avdevice major is taken from its own installed headers. LoadAVDevice builds the
// shared-object name from it, and the run-time major must equal it.
#define QUORVIA_AVDEVICE_MAJOR LIBAVDEVICE_VERSION_MAJOR
#else
// No avdevice headers installed: its major has moved in step with avcodec's
// in every release series since 4.0.
#define QUORVIA_AVDEVICE_MAJOR LIBAVCODEC_VERSION_MAJOR
#endif

#include "media/BindingMessages.h"
#include "media/Logger.h"
#include "media/TextFormat.h"

namespace quorvia {

namespace {

// There is one slot per TLibraryKind, which relies on lkSDL being the last enumerator.
// Impl::loaded is indexed by the kind's numeric value.
constexpr size_t kKindCount = static_cast<size_t>(lkSDL) + 1;

using VersionFunction = unsigned (*)();

// The linked kinds: base name, build-time major, run-time version entry.
struct LinkedKind {
    // This base name also forms the fallback file name. For example, "avcodec" with major 60 gives
    // "libavcodec.so.60".
    const char* base;
    // This is the major from the headers compiled in. The run-time major has to equal it exactly.
    int buildMajor;
    // This is the library's own version function. Its result holds the major in the bits from 16
    // up.
    VersionFunction version;
};

// Only the five build-time linked kinds have an entry. avdevice, the C library and SDL get null,
// so LoadKind checks no version for the last two and handles avdevice separately.
const LinkedKind* Linked(TLibraryKind kind)
{
    static const LinkedKind avcodec{"avcodec", LIBAVCODEC_VERSION_MAJOR, &avcodec_version};
    static const LinkedKind avfilter{"avfilter", LIBAVFILTER_VERSION_MAJOR, &avfilter_version};
    static const LinkedKind avformat{"avformat", LIBAVFORMAT_VERSION_MAJOR, &avformat_version};
    static const LinkedKind avutil{"avutil", LIBAVUTIL_VERSION_MAJOR, &avutil_version};
    static const LinkedKind swscale{"swscale", LIBSWSCALE_VERSION_MAJOR, &swscale_version};
    switch (kind) {
    case lkAVCodec: return &avcodec;
    case lkAVFilter: return &avfilter;
    case lkAVFormat: return &avformat;
    case lkAVUtil: return &avutil;
    case lkSwScale: return &swscale;
    default: return nullptr;
    }
}

// Soname form such as "libswscale.so.7", used for dlopen and as the file name in messages when
// dladdr cannot tell.
std::string SharedObjectName(const char* base, int major)
{
    return StrFormat("lib%s.so.%d", base, major);
}

// Full path of the shared object that holds the symbol, else the fallback.
std::string FileOf(const void* symbol, const std::string& fallback)
{
    // dladdr reports the file mapped at the symbol's address, so messages name the library
    // actually in use. A null symbol, a failed lookup or an empty name falls back.
    Dl_info info{};
    if (symbol && ::dladdr(symbol, &info) && info.dli_fname && *info.dli_fname)
        return info.dli_fname;
    return fallback;
}

std::string DlError()
{
    // dlerror returns and clears the last dynamic-linker error, and gives null when none was
    // recorded.
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

}  // namespace

// State behind the loader, all guarded by lock: loaded flags per kind, one-shot flags for the two
// after-load actions, and the avdevice handle.
struct TFFmpegLoader::Impl {
    mutable std::mutex lock;
    std::string lastError;
    // A true entry means the kind passed its check and has not since been cleared by Unload or a
    // failed Load.
    std::array<bool, kKindCount> loaded{};
    // Test overrides that replace the run-time major of a kind in CheckMajor.
    std::map<TLibraryKind, int> majorOverride;
    bool installLogCallback = true;
    // Stays set after Unload, so the logger callback is queued at most once per process.
    bool logCallbackDone = false;
    std::function<void()> afterFormatLoaded;
    // Cleared only by SetAfterFormatLoaded, so each hook set is queued at most once.
    bool afterFormatDone = false;
    void* avdevice = nullptr;  // dlopen handle, never closed

    int RuntimeMajor(TLibraryKind kind, unsigned version) const
    {
        const auto it = majorOverride.find(kind);
        // The major sits in the bits from 16 up: version 0x3C0364 >> 16 gives 60.
        return it != majorOverride.end() ? it->second : static_cast<int>(version >> 16);
    }

    // On a mismatch it records a message naming the file and both majors. A newer major fails just
    // like an older one.
    bool CheckMajor(TLibraryKind kind, const std::string& file, unsigned version, int buildMajor)
    {
        const int runtime = RuntimeMajor(kind, version);
        if (runtime == buildMajor) return true;
        lastError = StrFormat(msg::LoadLibraryError, file.c_str(),
                              StrFormat(msg::MajorVersionMismatch, runtime, buildMajor).c_str());
        return false;
    }

    bool LoadAVDevice()
    {
        const std::string name = SharedObjectName("avdevice", QUORVIA_AVDEVICE_MAJOR);
        // The handle is kept after any later failure, so a retry reuses it. Device registration
        // runs only in the call that opened the handle.
        const bool firstOpen = avdevice == nullptr;
        if (firstOpen) {
            // RTLD_NOW resolves every symbol at open, so an incomplete library fails here.
            // RTLD_LOCAL keeps its symbols out of the global namespace.
            avdevice = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!avdevice) {
                lastError = StrFormat(msg::LoadLibraryError, name.c_str(), DlError().c_str());
                return false;
            }
        }
        // This is looked up before anything else because FileOf needs an address inside the
        // library to name its file.
        void* version = ::dlsym(avdevice, "avdevice_version");
        const std::string file = FileOf(version, name);
        if (!version) {
            lastError = StrFormat(msg::LoadFunctionError, "avdevice_version", file.c_str(),
                                  DlError().c_str());
            return false;
        }
        void* registerAll = ::dlsym(avdevice, "avdevice_register_all");
        if (!registerAll) {
            lastError = StrFormat(msg::LoadFunctionError, "avdevice_register_all", file.c_str(),
                                  DlError().c_str());
            return false;
        }
        // A mismatch leaves the handle open but the kind not loaded.
        if (!CheckMajor(lkAVDevice, file, reinterpret_cast<VersionFunction>(version)(),
                        QUORVIA_AVDEVICE_MAJOR))
            return false;
        if (firstOpen) reinterpret_cast<void (*)()>(registerAll)();
        return true;
    }

    // Checks one kind and appends its after-load actions to actions, which Load runs after
    // releasing the lock. A kind already loaded returns true and queues nothing.
    bool LoadKind(TLibraryKind kind, std::vector<std::function<void()>>& actions)
    {
        const auto index = static_cast<size_t>(kind);
        if (loaded[index]) return true;
        if (kind == lkAVDevice) {
            if (!LoadAVDevice()) return false;
        } else if (const LinkedKind* linked = Linked(kind)) {
            // The address of the linked version function locates the shared object that was bound
            // at start-up.
            const std::string file = FileOf(reinterpret_cast<const void*>(linked->version),
                                            SharedObjectName(linked->base, linked->buildMajor));
            if (!CheckMajor(kind, file, linked->version(), linked->buildMajor)) return false;
        }
        // lkMSVCRT (the C library) and lkSDL (linked by the player) are always present.
        loaded[index] = true;

        if (kind == lkAVUtil && installLogCallback && !logCallbackDone) {
            logCallbackDone = true;
            actions.emplace_back([] { FFLogger().InstallLibraryCallback(); });
        }
        if (kind == lkAVFormat && afterFormatLoaded && !afterFormatDone) {
            afterFormatDone = true;
            // The hook is copied, so it runs outside the lock even if SetAfterFormatLoaded
            // replaces it in the meantime.
            actions.push_back(afterFormatLoaded);
        }
        return true;
    }
};

const TLibrarySet& EngineLibraries()
{
    // Same kinds as PlayerLibraries except SDL.
    static const TLibrarySet set{lkAVCodec, lkAVFilter, lkAVFormat, lkAVUtil, lkSwScale, lkMSVCRT};
    return set;
}

const TLibrarySet& PlayerLibraries()
{
    static const TLibrarySet set{lkAVCodec, lkAVFilter, lkAVFormat, lkAVUtil, lkSwScale, lkMSVCRT, lkSDL};
    return set;
}

// The constructor is private; FFLoader is its only caller.
TFFmpegLoader::TFFmpegLoader() : d(new Impl) {}

TFFmpegLoader& FFLoader()
{
    // Lives to the end of the process, like the libraries it binds.
    static TFFmpegLoader* const instance = new TFFmpegLoader();
    return *instance;
}

bool TFFmpegLoader::Load(const TLibrarySet& set)
{
    if (set.empty()) throw std::logic_error(msg::EmptyLibrarySet);
    std::vector<std::function<void()>> actions;
    bool ok = true;
    {
        std::lock_guard lock(d->lock);
        d->lastError.clear();
        // For PlayerLibraries the order is avcodec, avfilter, avformat, avutil, swscale, the C
        // library, SDL. A failure stops at the first kind that fails.
        for (TLibraryKind kind : set) {  // std::set iterates in kind order
            if (!d->LoadKind(kind, actions)) {
                ok = false;
                break;
            }
        }
        // Every kind of the set is marked unloaded, including kinds loaded before this call.
        // Actions queued before the failing kind still run below.
        if (!ok)
            for (TLibraryKind kind : set) d->loaded[static_cast<size_t>(kind)] = false;
    }
    // Outside the lock: the actions may use the loader themselves.
    for (const auto& action : actions) action();
    return ok;
}

bool TFFmpegLoader::Loaded(const TLibrarySet& set) const
{
    std::lock_guard lock(d->lock);
    for (TLibraryKind kind : set)
        if (!d->loaded[static_cast<size_t>(kind)]) return false;
    // An empty set counts as not loaded, even though the loop finds nothing missing.
    return !set.empty();
}

bool TFFmpegLoader::LibraryLoaded(TLibraryKind kind) const
{
    std::lock_guard lock(d->lock);
    return d->loaded[static_cast<size_t>(kind)];
}

void TFFmpegLoader::Unload(const TLibrarySet& set)
{
    std::lock_guard lock(d->lock);
    // Only the flags are cleared. The libraries and the avdevice handle stay in the process, and
    // the one-shot actions do not run again on a later Load.
    for (TLibraryKind kind : set) d->loaded[static_cast<size_t>(kind)] = false;
}

std::string TFFmpegLoader::LastError() const
{
    std::lock_guard lock(d->lock);
    return d->lastError;
}

void TFFmpegLoader::SetAfterFormatLoaded(std::function<void()> action)
{
    std::function<void()> runNow;
    {
        std::lock_guard lock(d->lock);
        d->afterFormatLoaded = std::move(action);
        d->afterFormatDone = false;
        // If avformat is already loaded, the new hook is marked done and run at once, after the
        // lock is released. An empty action just clears the hook.
        if (d->afterFormatLoaded && d->loaded[lkAVFormat]) {
            d->afterFormatDone = true;
            runNow = d->afterFormatLoaded;
        }
    }
    if (runNow) runNow();
}

bool TFFmpegLoader::InstallLogCallback() const
{
    std::lock_guard lock(d->lock);
    return d->installLogCallback;
}

void TFFmpegLoader::SetInstallLogCallback(bool value)
{
    std::lock_guard lock(d->lock);
    d->installLogCallback = value;
}

void TFFmpegLoader::SetRuntimeMajorOverride(TLibraryKind kind, int major)
{
    std::lock_guard lock(d->lock);
    // A negative major removes the override. Any other value replaces the run-time major in every
    // later check of that kind.
    if (major < 0)
        d->majorOverride.erase(kind);
    else
        d->majorOverride[kind] = major;
}

}  // namespace quorvia
