/*
 * Finds the media module's shared library, loads it with dlopen and hands out its interface. The
 * candidate paths come from the running executable's own location, and the first one that exists
 * is loaded and asked for its interface at the expected version. The program-wide result, either
 * the interface or an error text, is kept in one static that both accessors share: one throws the
 * error, the other prints it once and returns null.
 */
#include "metadata/MediaModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <variant>

namespace kel {
namespace {

using Entry = const MediaModule* (*)(int);

// readlink adds no terminator and cuts a long path silently, so a count that fills all 4096 bytes
// is treated as a failure. Failure gives an empty path.
FilePath executablePath() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size()) return FilePath();
    buffer.resize(size_t(n));
    return FilePath(std::move(buffer));
}

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
bool exists(const FilePath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::variant<const MediaModule*, std::string> loadOnce() {
    try {
        return &loadMediaModule(mediaModuleCandidates(executablePath()));
    } catch (const MediaModuleError& e) {
        return std::string(e.what());
    }
}

const std::variant<const MediaModule*, std::string>& programModule() {
    // Loaded once; a failure is remembered too, so every later use gives
    // the same error without searching again.
    static const std::variant<const MediaModule*, std::string> loaded = loadOnce();
    return loaded;
}

}  // namespace

// For /opt/k/bin/tool this gives /opt/k/bin/, then /opt/k/lib/kelvane/, each with the module's
// file name. An empty executable path adds neither.
std::vector<FilePath> mediaModuleCandidates(const FilePath& executable) {
    std::vector<FilePath> candidates;
    if (!executable.empty()) {
        const FilePath folder = executable.parent();
        candidates.push_back(folder.appending(MediaModule::kFileName));
        candidates.push_back(folder.parent().appending("lib").appending("kelvane").appending(
            MediaModule::kFileName));
    }
#if defined(KELVANE_BUILD_TREE) && defined(KELVANE_MEDIA_MODULE_BUILD_DIR)
    // A program of the build tree (a test, kelprobe) finds the module where
    // the build put it; an installed or copied program never looks there.
    if (executable.isWithin(FilePath(KELVANE_BUILD_TREE))) {
        const FilePath built =
            FilePath(KELVANE_MEDIA_MODULE_BUILD_DIR).appending(MediaModule::kFileName);
        bool known = false;
        for (const FilePath& c : candidates) known = known || c == built;
        if (!known) candidates.push_back(built);
    }
#endif
    return candidates;
}

const MediaModule& loadMediaModule(const std::vector<FilePath>& candidates) {
    const FilePath* found = nullptr;
    // Only existence is tested here: if the chosen file then fails to load, later candidates are
    // not tried.
    for (const FilePath& candidate : candidates)
        if (exists(candidate)) {
            found = &candidate;
            break;
        }
    if (!found) {
        // With two or more candidates the message names the second, the lib/kelvane path.
        const std::string expected = candidates.size() > 1 ? candidates[1].text()
                                     : candidates.empty()  ? std::string(MediaModule::kFileName)
                                                           : candidates[0].text();
        throw MediaModuleError("Kelvane's media module " + expected +
                               " is missing: media files, PDF files, image metadata and "
                               "thumbnails can't be read or written without it.");
    }
    // RTLD_NOW makes unresolved symbols fail here instead of in a later call; RTLD_LOCAL keeps the
    // module's symbols from resolving those of libraries loaded afterwards.
    void* handle = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* detail = ::dlerror();
        throw MediaModuleError("Kelvane's media module " + found->text() +
                               " could not be loaded: " + (detail ? detail : "unknown error"));
    }
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, MediaModule::kEntryPoint));
    // A missing entry point and a refused interface version both end as null.
    const MediaModule* module = entry ? entry(MediaModule::kInterfaceVersion) : nullptr;
    if (!module) {
        // Kept loaded: a module's code must never be unloaded behind a
        // thread that may still be in it, and this one was never called.
        throw MediaModuleError("Kelvane's media module " + found->text() +
                               " belongs to another version of Kelvane.");
    }
    return *module;
}

const MediaModule& mediaModule() {
    const auto& loaded = programModule();
    if (const auto* error = std::get_if<std::string>(&loaded)) throw MediaModuleError(*error);
    return *std::get<const MediaModule*>(loaded);
}

const MediaModule* mediaModuleOrReport() {
    const auto& loaded = programModule();
    if (const auto* module = std::get_if<const MediaModule*>(&loaded)) return *module;
    // Shared by all callers, so concurrent failures still print one line.
    static std::once_flag reported;
    std::call_once(reported, [&loaded] {
        std::fprintf(stderr, "%s\n", std::get<std::string>(loaded).c_str());
    });
    return nullptr;
}

}  // namespace kel
