#include "analysis/verify/Verifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "analysis/verify/ExactNames.h"
#include "analysis/verify/NewFileSearch.h"
#include "metadata/FileHasher.h"
#include "model/Cancellation.h"
#include "model/ItemBeneath.h"
#include "model/ReachablePath.h"
#include "model/Text.h"
#include "model/TextMatching.h"
#include "model/TrailingSlashes.h"

namespace kel::Verifier {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReportInterval = std::chrono::milliseconds(200);

// The entries a run checks: its own, whose texts its items read and end up
// holding (no listed path or saved hash is copied), or ones its caller
// keeps showing, whose texts each item copies.
struct Listed {
    const ManifestEntries& entries;
    ManifestEntries* owned;  // the same entries when the run owns them; else null
};

// `path` under the folder whose prefix (rootPrefix) is `prefix`, or itself
// when it is absolute.
std::string absolutePath(std::string_view path, const std::string& prefix) {
    std::string absolute(path.starts_with('/') ? std::string_view() : std::string_view(prefix));
    absolute += path;
    return absolute;
}

// Lets go of a container's memory, which assigning it `{}` would keep.
template <class Container>
void releaseHeldMemory(Container& held) {
    Container().swap(held);
}

// Progress of one run, reported through the caller's callback at most once
// per 0.2 s, and always for the last file.
class RunState {
  public:
    RunState(Progress start, const ProgressCallback& report) : progress_(start), report_(report) {}

    void addBytes(int64_t count) {
        std::unique_lock lock(mutex_);
        progress_.bytesDone += count;
        reportIfDue(lock);
    }
    void fileDone() {
        std::unique_lock lock(mutex_);
        progress_.filesDone += 1;
        reportIfDue(lock);
    }
    Progress snapshot() {
        std::lock_guard lock(mutex_);
        return progress_;
    }

  private:
    void reportIfDue(std::unique_lock<std::mutex>& lock) {
        const Clock::time_point now = Clock::now();
        const bool last = progress_.filesDone == progress_.filesTotal;
        if (last_ && now - *last_ <= kReportInterval && !last) return;
        last_ = now;
        Progress copy = progress_;
        lock.unlock();
        if (report_) report_(copy);
    }

    std::mutex mutex_;
    Progress progress_;
    std::optional<Clock::time_point> last_;  // none: the distant past
    const ProgressCallback& report_;
};

bool shouldGoOn(const ShouldContinue& shouldContinue) {
    return !shouldContinue || shouldContinue();
}

std::string problemText(const std::exception& error) {
    if (auto* hashError = dynamic_cast<const FileHasher::HashError*>(&error)) {
        if (hashError->kind() == FileHasher::HashError::Kind::readFailed &&
            hashError->errorNumber() == FileHasher::kChangedWhileReadingError)
            return kChangedWhileReadProblem;
        return std::strerror(hashError->errorNumber());
    }
    return error.what();
}

// What reading one file found.
struct ReadOutcome {
    VerifyResult::Status status = VerifyResult::Status::ok;
    std::optional<std::string> actual;   // the digest computed
    std::optional<std::string> problem;  // why the file could not be read
};

// Reads the file at `file` and compares its digest with `expected` (none:
// a new file); nothing when the run was stopped meanwhile.
std::optional<ReadOutcome> readAndCompare(const FilePath& file,
                                          const std::optional<std::string>& expected,
                                          ChecksumAlgorithm algorithm, RunState& state,
                                          const ShouldContinue& shouldContinue) {
    ReadOutcome outcome;
    try {
        std::string digest =
            FileHasher::checksumOfFile(file, algorithm, kBlockSize, shouldContinue,
                                       [&](int64_t bytes) { state.addBytes(bytes); });
        if (!expected)
            outcome.status = VerifyResult::Status::newFile;
        else if (*expected == digest)
            outcome.status = VerifyResult::Status::ok;
        else
            outcome.status = VerifyResult::Status::changed;
        outcome.actual = std::move(digest);
    } catch (const CancellationError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        outcome.status = VerifyResult::Status::unreadable;
        outcome.problem = problemText(e);
    }
    return outcome;
}

// Whether an entry may be opened: relative without "..", or absolute inside
// one of the allowed folders.
bool isConfined(std::string_view path, const std::vector<FilePath>& allowed) {
    if (hasParentComponent(path) || path.find('\0') != std::string_view::npos) return false;
    if (!path.starts_with('/')) return true;
    const FilePath file = FilePath(std::string(path)).standardized();
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const FilePath& folder) { return file.isWithin(folder); });
}

// Whether no folder between the allowed folder that holds `file` and the
// file is a symbolic link (or no folder): a link among them could lead the
// check out of the folder. A missing folder is no such link. 0 when the
// file is reached so, -1 when a link (or no folder) is on the way or it
// lies in no allowed folder, else the error that kept a folder on the way
// from being entered (EACCES for a folder that may not be searched).
int reachedWithoutLinks(const FilePath& file, const std::vector<FilePath>& allowed) {
    for (const FilePath& folder : allowed) {
        if (!file.standardized().isWithin(folder.standardized())) continue;
        try {
            ItemBeneath::open(folder, file);
            return 0;
        } catch (const std::system_error& e) {
            const int error = e.code().value();
            if (error == ENOENT) return 0;
            if (error == ELOOP || error == ENOTDIR || error == EXDEV) return -1;
            return error;
        }
    }
    return -1;
}

// Whether the symbolic link `link` leads to an item outside every folder
// of `allowed` (resolved). A dangling link leads nowhere: reading it says
// what is missing.
bool leadsOutside(const FilePath& link, const std::vector<FilePath>& allowed) {
    const std::optional<FilePath> target = resolvedPath(link);
    if (!target) return false;
    return std::none_of(allowed.begin(), allowed.end(),
                        [&](const FilePath& folder) { return target->isWithin(folder); });
}

// Whether a failed lstat says that nothing is at the path (rather than
// that the path could not be looked at).
bool isAbsence(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Sorts the items by path as the file manager does, keeping the first
// `kept` places of `from` (a permutation of the items; from[i]: the item
// at place i before the sort) and letting the others go; items of one key
// stay in the order `from` gives them. The items move once. An ASCII path is its own comparison
// key, so only other paths get a key of their own. The places are sorted
// rather than (key, place) pairs: a million items cost 8 MB (the places
// and the sort's buffer) where pairs cost 56.
void sortByPath(VerifyItems& items, std::vector<uint32_t> from, size_t kept) {
    std::deque<std::string> ownKeys;
    std::vector<uint32_t> keyOf;  // 1 + the index of an item's own key; 0: its path
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string_view path = items.path(i);
        if (isAscii(path)) continue;
        if (keyOf.empty()) keyOf.assign(items.size(), 0);
        ownKeys.push_back(textComparisonKey(path, false));
        keyOf[i] = uint32_t(ownKeys.size());
    }
    auto key = [&](size_t i) -> std::string_view {
        if (!keyOf.empty() && keyOf[i] != 0) return ownKeys[keyOf[i] - 1];
        return items.path(i);
    };
    std::stable_sort(from.begin(), from.begin() + ptrdiff_t(kept), [&](uint32_t a, uint32_t b) {
        return compareTextKeys(key(a), key(b), false) < 0;
    });
    ownKeys = {};
    std::vector<uint32_t>().swap(keyOf);
    items.reorder(from);
    items.truncate(kept);
}

// The arena bytes an item takes: its path, and each hash packed to half
// its hexadecimal text.
size_t itemBytes(std::string_view path, size_t expectedHex, size_t actualHex) {
    return path.size() + (expectedHex + 1) / 2 + (actualHex + 1) / 2;
}

}  // namespace

int64_t workerCount(int64_t jobs, int64_t concurrency) {
    return std::min(std::max<int64_t>(jobs, 1), std::max<int64_t>(concurrency, 1));
}

std::string rootPrefix(const FilePath& root) {
    std::string path(withoutTrailingSlashes(root.bytes()));
    if (path == "/") return path;
    return path + "/";
}

std::string_view exactForm(std::string_view path) {
    return withoutLeadingDotSlashes(path);
}

std::string comparisonForm(std::string_view path) {
    path = exactForm(path);
    if (!isValidUtf8(path)) return std::string(path);
    return toNFC(path);
}

namespace {

// What becomes of an entry. The item of a settled entry has its outcome
// (gone, refused, or a folder on the way that can't be searched); an
// entry to read is read at its own name, at the composed form of its name
// found on disk, or at a found file of the same normalised form; a
// repeated entry gives no item. kReadDone marks an entry whose file was
// read to the end.
enum EntryFate : uint8_t {
    kFateRepeated,
    kFateSettled,
    kFateRead,
    kFateReadComposed,
    kFateReadFound,
    kReadDone = 0x80,
};

bool isToRead(uint8_t fate) {
    const uint8_t kind = fate & ~kReadDone;
    return kind == kFateRead || kind == kFateReadComposed || kind == kFateReadFound;
}

// One item for each entry, in entry order, to be filled in place: owned
// entries lend their texts and are taken over (the entries are left
// empty), a caller's are copied.
VerifyItems itemsForEntries(const Listed& from) {
    const ManifestEntries& listed = from.entries;
    VerifyItems items;
    if (from.owned) {
        items.reserve(listed.size(), 0);
        for (size_t i = 0; i < listed.size(); ++i)
            items.addListed(listed, i, VerifyResult::Status::ok, std::nullopt, std::nullopt,
                            std::nullopt);
        items.adoptTexts(*from.owned);
        return items;
    }
    size_t bytes = 0;
    for (size_t i = 0; i < listed.size(); ++i)
        bytes += itemBytes(listed.path(i), listed.hashLength(i), 0);
    items.reserve(listed.size(), bytes);
    for (size_t i = 0; i < listed.size(); ++i) {
        std::string path(listed.path(i));
        std::string hash = listed.hash(i);
        items.add(path, VerifyResult::Status::ok, listed.algorithm(i), &hash, std::nullopt,
                  std::nullopt, std::nullopt);
    }
    return items;
}

// A file found by the search that no entry stands for.
struct NewFile {
    std::string path;
    int64_t size = 0;
};

// Checks `root` against the entries of `from`; `manifest` is the rest of
// the manifest, without entries, and ends up in the result.
VerifyResult runListed(const Listed& from, std::optional<ChecksumAlgorithm> mainAlgorithm,
                       Manifest manifest, const FilePath& root, const Options& options,
                       const ProgressCallback& progress, const ShouldContinue& shouldContinue) {
    const TimePoint started = TimePoint::now();
    const std::string prefix = rootPrefix(root);
    std::vector<FilePath> allowed;
    for (const FilePath& folder :
         options.confinedTo.empty() ? std::vector<FilePath>{root} : options.confinedTo)
        allowed.push_back(folder.standardized());

    const std::vector<FilePath> rootOnly{root};
    // A listed link is read through only while its target stays inside.
    std::vector<FilePath> resolvedAllowed, resolvedRoot;
    for (const FilePath& folder : allowed)
        resolvedAllowed.push_back(resolvedPath(folder).value_or(folder));
    resolvedRoot.push_back(resolvedPath(root).value_or(root));

    // The items are the run's list of work: item i stands for entry i and
    // gets its outcome where it is, so no job list or second record of the
    // entries is held; the entries' own records are let go at once.
    VerifyItems items = itemsForEntries(from);
    const size_t entryCount = items.size();
    std::vector<uint8_t> fates(entryCount, kFateRepeated);
    int64_t filesToRead = 0;
    int64_t bytesToRead = 0;
    auto toRead = [&](size_t i, uint8_t fate, int64_t size) {
        fates[i] = fate;
        items.setOutcome(i, VerifyResult::Status::ok, std::nullopt, size, std::nullopt);
        ++filesToRead;
        bytesToRead += size;
    };
    auto settle = [&](size_t i, VerifyResult::Status status,
                      std::optional<std::string_view> problem) {
        fates[i] = kFateSettled;
        items.setOutcome(i, status, std::nullopt, std::nullopt, problem);
    };
    // An entry settled as missing whose name may still be found.
    auto isMissing = [&](size_t i) {
        return fates[i] == kFateSettled && items.status(i) == VerifyResult::Status::missing;
    };
    // Entries are matched to files by the exact bytes of their paths (Linux
    // keeps names that differ only in Unicode normalisation apart, as two
    // files); only an entry whose name is not on disk is matched, after
    // all exact matches, to a name on disk of the same normalised form
    // that no entry names exactly. The exact forms are read where the
    // items keep them: the table holds entry indexes.
    ExactNames exactNames(items);
    for (size_t i = 0; i < entryCount; ++i) {
        if (!exactNames.insert(i)) continue;
        const std::string_view path = items.path(i);
        if (!isConfined(path, allowed)) {
            settle(i, VerifyResult::Status::unreadable, kOutsideProblem);
            continue;
        }
        std::string absolute = absolutePath(path, prefix);
        const bool isAbsolute = path.starts_with('/');
        const int reached =
            reachedWithoutLinks(FilePath(absolute), isAbsolute ? allowed : rootOnly);
        if (reached < 0) {
            settle(i, VerifyResult::Status::unreadable, kOutsideProblem);
            continue;
        }
        if (reached > 0) {
            // A folder on the way that may not be entered: its reason.
            settle(i, VerifyResult::Status::unreadable, std::strerror(reached));
            continue;
        }
        struct stat st;
        if (::lstat(absolute.c_str(), &st) != 0) {
            // Only a name that is not there is missing; a folder on the way
            // that may not be searched hides a file that may well be there.
            const int error = errno;
            if (isAbsence(error))
                settle(i, VerifyResult::Status::missing, std::nullopt);
            else
                settle(i, VerifyResult::Status::unreadable, std::strerror(error));
            continue;
        }
        if (S_ISLNK(st.st_mode) &&
            leadsOutside(FilePath(absolute), isAbsolute ? resolvedAllowed : resolvedRoot)) {
            settle(i, VerifyResult::Status::unreadable, kLinkOutsideProblem);
            continue;
        }
        toRead(i, kFateRead, int64_t(st.st_size));
    }

    // Each name on disk is claimed by one entry at most; an entry read at a
    // name other than its own finds it here.
    std::unordered_set<std::string> claimed;
    std::unordered_map<uint32_t, std::string> readNames;
    auto claim = [&](size_t index, uint8_t fate, std::string onDisk, int64_t size) {
        toRead(index, fate, size);
        claimed.insert(onDisk);
        readNames.emplace(uint32_t(index), std::move(onDisk));
    };
    for (size_t index = 0; index < entryCount; ++index) {
        if (!isMissing(index)) continue;
        const std::string_view path = exactForm(items.path(index));
        if (!isValidUtf8(path)) continue;
        std::string composed = toNFC(path);
        if (composed != path && !exactNames.contains(composed) && !claimed.contains(composed)) {
            // Written where names are decomposed, read where they are not.
            const std::string absolute = composed.starts_with('/') ? composed : prefix + composed;
            struct stat st;
            if (::lstat(absolute.c_str(), &st) == 0)
                claim(index, kFateReadComposed, std::move(composed), int64_t(st.st_size));
        }
    }

    bool searchRanToEnd = true;
    std::vector<NewFile> newFiles;
    const ChecksumAlgorithm newFileAlgorithm = mainAlgorithm.value_or(ChecksumAlgorithm::sha256);
    if (options.findNewFiles && !manifest.discovery.noNewFilesBecause) {
        if (progress) progress(Progress{0, 0, 0, 0, true});
        SearchRequest request;
        std::string folder =
            manifest.contentFolder.empty() ? prefix : prefix + manifest.contentFolder + "/";
        folder.resize(withoutTrailingSlashes(folder).size());
        request.folder = FilePath(folder);
        request.rootPrefix = prefix;
        request.packages = manifest.discovery.packageContents;
        request.subfolders = manifest.discovery.subfolders;
        request.hidden = options.includeHiddenFiles || manifest.discovery.hiddenFiles;
        request.shouldContinue = shouldContinue;
        SearchOutcome found = searchNewFiles(request);
        searchRanToEnd = found.ranToEnd;
        std::vector<FoundFile> unlisted;  // found files no entry names exactly
        for (FoundFile& file : found.files) {
            const std::string_view exact = exactForm(file.path);
            if (exactNames.contains(exact) || claimed.contains(std::string(exact)) ||
                manifest.ownFiles.contains(file.path))
                continue;
            unlisted.push_back(std::move(file));
        }
        // An entry still missing takes the first unlisted file of its
        // normalised form; the map holds the found files' forms, which are
        // few, rather than the missing entries', which can be the whole
        // manifest.
        std::vector<bool> taken(unlisted.size(), false);
        if (!unlisted.empty()) {
            std::unordered_map<std::string, size_t> unlistedByForm;
            for (size_t i = 0; i < unlisted.size(); ++i) {
                const std::string_view exact = exactForm(unlisted[i].path);
                if (isValidUtf8(exact)) unlistedByForm.try_emplace(toNFC(exact), i);
            }
            for (size_t index = 0; index < entryCount && !unlistedByForm.empty(); ++index) {
                const std::string_view path = exactForm(items.path(index));
                if (!isMissing(index) || !isValidUtf8(path)) continue;
                auto partner = unlistedByForm.find(toNFC(path));
                if (partner == unlistedByForm.end()) continue;
                const size_t i = partner->second;
                unlistedByForm.erase(partner);
                taken[i] = true;
                claim(index, kFateReadFound, std::string(exactForm(unlisted[i].path)),
                      unlisted[i].size);
            }
        }
        for (size_t i = 0; i < unlisted.size(); ++i)
            if (!taken[i]) {
                bytesToRead += unlisted[i].size;
                newFiles.push_back(NewFile{std::move(unlisted[i].path), unlisted[i].size});
            }
        filesToRead += int64_t(newFiles.size());
    }
    exactNames.clear();
    releaseHeldMemory(claimed);
    if (entryCount + newFiles.size() >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("Too many files to check in one run.");

    Progress start;
    start.filesTotal = filesToRead;
    start.bytesTotal = bytesToRead;
    if (progress) progress(start);
    RunState state(start, progress);

    // The workers take the entries to read in entry order, then the new
    // files. An entry's outcome is written into its item; a new file's
    // item joins the list when its file is read, and its place is noted so
    // that the result does not depend on which worker was quicker.
    constexpr uint32_t kNotRead = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> newFilePlaces(newFiles.size(), kNotRead);
    std::mutex itemsLock;  // guards the items, the fates and newFilePlaces
    size_t nextWork = 0;
    const size_t workCount = entryCount + newFiles.size();
    auto worker = [&] {
        while (shouldGoOn(shouldContinue)) {
            size_t index;
            VerifyItem item;
            {
                std::lock_guard lock(itemsLock);
                while (nextWork < entryCount && !isToRead(fates[nextWork])) ++nextWork;
                if (nextWork >= workCount) return;
                index = nextWork++;
                if (index < entryCount) item = items[index];
            }
            std::string readName;
            if (index < entryCount) {
                auto named = readNames.find(uint32_t(index));
                readName = named != readNames.end() ? named->second : item.path;
            } else {
                NewFile& file = newFiles[index - entryCount];
                item.path = std::move(file.path);
                item.algorithm = newFileAlgorithm;
                item.size = file.size;
                readName = item.path;
            }
            std::optional<ReadOutcome> outcome =
                readAndCompare(FilePath(absolutePath(readName, prefix)), item.expected,
                               item.algorithm, state, shouldContinue);
            if (outcome) {
                std::optional<std::string_view> actual, problem;
                if (outcome->actual) actual = *outcome->actual;
                if (outcome->problem) problem = *outcome->problem;
                std::lock_guard lock(itemsLock);
                if (index < entryCount) {
                    items.setOutcome(index, outcome->status, actual, item.size, problem);
                    fates[index] |= kReadDone;
                } else {
                    newFilePlaces[index - entryCount] = uint32_t(items.size());
                    items.add(item.path, outcome->status, item.algorithm, nullptr, actual,
                              item.size, problem);
                }
            }
            state.fileDone();
        }
    };
    std::vector<std::thread> workers;
    const int64_t count = workerCount(filesToRead, options.concurrency);
    try {
        for (int64_t i = 0; i < count; ++i) workers.emplace_back(worker);
    } catch (const std::system_error&) {
        // The system refused another thread: the ones started share the
        // work, or the calling thread does it all.
        if (workers.empty()) worker();
    }
    for (std::thread& thread : workers) thread.join();
    releaseHeldMemory(newFiles);
    releaseHeldMemory(readNames);

    // The items that stay, in the order the run has always listed them
    // before sorting (settled entries, then the entries read at their own
    // names, at composed names, at found names, then the new files), and
    // after them the ones that go: repeated entries and files not read to
    // the end.
    std::vector<uint32_t> order;
    order.reserve(items.size());
    int64_t filesRead = 0;  // to the end
    for (uint8_t kind : {kFateSettled, kFateRead, kFateReadComposed, kFateReadFound})
        for (size_t i = 0; i < entryCount; ++i) {
            if ((fates[i] & ~kReadDone) != kind) continue;
            if (kind != kFateSettled && !(fates[i] & kReadDone)) continue;
            order.push_back(uint32_t(i));
            if (kind != kFateSettled) ++filesRead;
        }
    for (uint32_t place : newFilePlaces)
        if (place != kNotRead) {
            order.push_back(place);
            ++filesRead;
        }
    const size_t kept = order.size();
    for (size_t i = 0; i < entryCount; ++i)
        if (fates[i] == kFateRepeated || (isToRead(fates[i]) && !(fates[i] & kReadDone)))
            order.push_back(uint32_t(i));
    releaseHeldMemory(fates);
    sortByPath(items, std::move(order), kept);
    const bool stopped = !searchRanToEnd || filesRead < filesToRead;
    const Progress done = state.snapshot();
    return VerifyResult(std::move(manifest), root, std::move(items), done.filesDone, done.bytesDone,
                        started, TimePoint::now(), stopped);
}

}  // namespace

VerifyResult run(Manifest manifest, const FilePath& root, const Options& options,
                 const ProgressCallback& progress, const ShouldContinue& shouldContinue) {
    const std::optional<ChecksumAlgorithm> mainAlgorithm = manifest.mainAlgorithm();
    ManifestEntries entries = std::move(manifest.entries);
    manifest.entries = {};
    return runListed(Listed{entries, &entries}, mainAlgorithm, std::move(manifest), root, options,
                     progress, shouldContinue);
}

VerifyResult runShared(const Manifest& manifest,
                       const std::optional<std::set<std::string>>& ownFiles, const FilePath& root,
                       const Options& options, const ProgressCallback& progress,
                       const ShouldContinue& shouldContinue) {
    Manifest rest = manifest.withoutEntries();
    if (ownFiles) rest.ownFiles = *ownFiles;
    return runListed(Listed{manifest.entries, nullptr}, manifest.mainAlgorithm(), std::move(rest),
                     root, options, progress, shouldContinue);
}

double presentFraction(const Manifest& manifest, const FilePath& root, int64_t sample) {
    const int64_t total = int64_t(manifest.entries.size());
    if (total == 0) return 1;
    const int64_t step = std::max<int64_t>(total / std::max<int64_t>(sample, 1), 1);
    const std::string prefix = rootPrefix(root);
    int64_t tested = 0;
    int64_t present = 0;
    for (int64_t i = 0; i < total; i += step) {
        const std::string absolute = absolutePath(manifest.entries.path(size_t(i)), prefix);
        struct stat st;
        ++tested;
        if (::lstat(absolute.c_str(), &st) == 0 || !isAbsence(errno)) ++present;
    }
    return double(present) / double(tested);
}

}  // namespace kel::Verifier
