// Checks a folder against a manifest: every listed file is read again and
// its checksum compared with the saved one, listed files that are gone are
// noted, and, when asked, the folder is searched for files the manifest
// does not list.
//
// Threading: run() blocks its caller while at most `concurrency` worker
// threads (never more than there are files to read) read files in 1 MiB
// blocks. The progress callback is called from the calling thread and from
// the workers, outside every lock, at most once per 0.2 s plus the final
// report; two reports may overlap or arrive out of order. The
// should-continue callback is asked by the workers between files and after
// every block, and by the search every 512 items; answering false stops the
// run. Both callbacks must be safe to call from any thread.
//
// A listed file is missing only when the system says nothing is at its
// path; when a folder on the way can't be searched it is unreadable, with
// the system's message.
//
// Paths are confined: an absolute entry outside the verified folder (or
// outside every folder of `Options::confinedTo`) and an entry with a ".."
// component are never opened; they become unreadable items with the
// problem "The path lies outside the verified folder.". A listed symbolic
// link is read through while its target lies inside those folders; one
// that leads out of them is never followed: an unreadable item with the
// problem kLinkOutsideProblem.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/manifest/Manifest.h"
#include "analysis/verify/VerifyResult.h"
#include "model/FilePath.h"

namespace kel::Verifier {

inline constexpr int64_t kBlockSize = 1048576;
inline constexpr const char* kOutsideProblem = "The path lies outside the verified folder.";
inline constexpr const char* kChangedWhileReadProblem = "The file changed while it was read.";
inline constexpr const char* kLinkOutsideProblem =
    "The path is a symbolic link to an item outside the verified folder.";

struct Options {
    Options(bool findNewFiles, bool includeHiddenFiles, int64_t concurrency,
            std::vector<FilePath> confinedTo = {})
        : findNewFiles(findNewFiles),
          includeHiddenFiles(includeHiddenFiles),
          concurrency(concurrency < 1 ? 1 : concurrency),
          confinedTo(std::move(confinedTo)) {}

    bool findNewFiles;
    bool includeHiddenFiles;
    int64_t concurrency;  // most files read at once; at least 1
    // The folders absolute entries may lie in; empty means the root. A
    // manifest of a list of several folders is checked against the list's
    // roots.
    std::vector<FilePath> confinedTo;
};

struct Progress {
    int64_t filesDone = 0;
    int64_t filesTotal = 0;
    int64_t bytesDone = 0;
    int64_t bytesTotal = 0;
    bool isListing = false;  // searching for new files; the counts mean nothing yet

    bool operator==(const Progress&) const = default;
};

using ProgressCallback = std::function<void(const Progress&)>;
using ShouldContinue = std::function<bool()>;

// Checks `root` against `manifest`. Never throws: every problem ends up in
// an item or in `wasStopped`.
// The manifest is taken by value (a caller done with it moves it in) and
// ends up in the result without its entries: the items of listed files read
// the entries' paths and saved hashes where the entries keep them, and the
// result's items take those bytes over, so no listed text is copied.
VerifyResult run(Manifest manifest, const FilePath& root, const Options& options,
                 const ProgressCallback& progress, const ShouldContinue& shouldContinue);
// The same check of a manifest its caller keeps (a window goes on showing
// it): the entries are read, never taken, and each item copies its texts,
// so the run never holds a second copy of the manifest. `ownFiles`, when
// present, stands in for the manifest's own files.
VerifyResult runShared(const Manifest& manifest,
                       const std::optional<std::set<std::string>>& ownFiles, const FilePath& root,
                       const Options& options, const ProgressCallback& progress,
                       const ShouldContinue& shouldContinue);

// The share of a sample of the manifest's entries (every n-th, so that at
// most about 2 × `sample` are tested) that exist under `root`; 1 without
// entries. `sample` is at least 1. An entry that can't be looked at (a
// folder on its way can't be searched) counts as present.
double presentFraction(const Manifest& manifest, const FilePath& root, int64_t sample);

// How many workers a run with `jobs` files starts: min(max(jobs, 1),
// concurrency).
int64_t workerCount(int64_t jobs, int64_t concurrency);

// The folder path with trailing "/" removed, then one "/" added ("/" for
// the file-system root).
std::string rootPrefix(const FilePath& root);

// A listed path with every leading "./" removed: entries and files on disk
// are matched by these bytes first.
std::string_view exactForm(std::string_view path);

// The normalised form that matches an entry whose exact name is not on
// disk to a name no entry takes exactly: NFC (for UTF-8 paths) of the
// exact form.
std::string comparisonForm(std::string_view path);

}  // namespace kel::Verifier
