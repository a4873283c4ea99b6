#include "analysis/verify/Verifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "analysis/verify/ExactNames.h"
#include "analysis/verify/NewFileSearch.h"
#include "analysis/verify/ReportedItems.h"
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

constexpr uint32_t kNoEntry = UINT32_MAX;
// A job's name is an index of 30 bits: no search finds a billion new files.
constexpr size_t kMostJobNames = (size_t(1) << 30) - 1;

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

// One file to read: a listed entry (its path and saved hash stay in the
// manifest, so a job of a long manifest holds no text of its own) or a new
// file found by the search. The few jobs with a name of their own (a new
// file's path, or the name read for an entry whose listed name is not on
// disk but one differing only in Unicode normalisation is) keep it among
// the run's names, so every job is a record of 16 bytes.
struct Job {
    uint32_t entry = kNoEntry;  // the listed entry's index; kNoEntry for a new file
    uint32_t name : 30 = 0;     // 0: none; else 1 + the index of its name among the run's names
    uint32_t algorithm : 2 = 0;
    int64_t size = 0;

    ChecksumAlgorithm checksumAlgorithm() const { return ChecksumAlgorithm(algorithm); }
};
static_assert(sizeof(Job) == 16);

// The job of entry `entry` (kNoEntry: a new file) whose file has `size`
// bytes, with the name `name` (as Job::name) of its own.
Job jobOf(size_t entry, int64_t size, size_t name, ChecksumAlgorithm algorithm) {
    if (name > kMostJobNames) throw std::length_error("Too many new files to check in one run.");
    Job job;
    job.entry = uint32_t(entry);
    job.name = uint32_t(name);
    job.algorithm = uint32_t(algorithm);
    job.size = size;
    return job;
}

// Lets go of a container's memory, which assigning it `{}` would keep.
template <class Container>
void releaseHeldMemory(Container& held) {
    Container().swap(held);
}

// The path an item of `job` carries: the entry's, or a new file's own.
std::string_view jobPath(const Job& job, const ManifestEntries& listed,
                         const std::vector<std::string>& names) {
    return job.entry != kNoEntry ? listed.path(job.entry) : std::string_view(names[job.name - 1]);
}

// The name the file of `job` is read at.
std::string_view jobReadPath(const Job& job, const ManifestEntries& listed,
                             const std::vector<std::string>& names) {
    return job.name ? std::string_view(names[job.name - 1]) : listed.path(job.entry);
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

// Reads one job's file; nothing when the run was stopped meanwhile.
std::optional<VerifyResult::Item> check(const Job& job, const ManifestEntries& listed,
                                        std::vector<std::string>& names, const std::string& prefix,
                                        RunState& state, const ShouldContinue& shouldContinue) {
    const FilePath file(absolutePath(jobReadPath(job, listed, names), prefix));
    VerifyResult::Item item;
    // Each job is checked once, by one worker: a new file's name can move.
    if (job.entry != kNoEntry) {
        item.path = listed.path(job.entry);
        item.expected = listed.hash(job.entry);
    } else {
        item.path = std::move(names[job.name - 1]);
    }
    item.algorithm = job.checksumAlgorithm();
    item.size = job.size;
    try {
        std::string digest =
            FileHasher::checksumOfFile(file, job.checksumAlgorithm(), kBlockSize, shouldContinue,
                                       [&](int64_t bytes) { state.addBytes(bytes); });
        if (!item.expected)
            item.status = VerifyResult::Status::newFile;
        else if (*item.expected == digest)
            item.status = VerifyResult::Status::ok;
        else
            item.status = VerifyResult::Status::changed;
        item.actual = std::move(digest);
    } catch (const CancellationError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        item.status = VerifyResult::Status::unreadable;
        item.problem = problemText(e);
    }
    return item;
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

// Sorts the items by path as the file manager does, items of one key in
// the order `from` gives them (from[i]: the item at place i before the
// sort), with one move of the items. An ASCII path is its own comparison
// key, so only other paths get a key of their own. The places are sorted
// rather than (key, place) pairs: a million items cost 8 MB (the places
// and the sort's buffer) where pairs cost 56.
void sortByPath(VerifyItems& items, std::vector<uint32_t> from) {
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
    std::stable_sort(from.begin(), from.end(), [&](uint32_t a, uint32_t b) {
        return compareTextKeys(key(a), key(b), false) < 0;
    });
    ownKeys = {};
    std::vector<uint32_t>().swap(keyOf);
    items.reorder(from);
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

// Checks `root` against `listed`; `manifest` is the rest of the manifest,
// without entries, and ends up in the result.
VerifyResult runListed(const Listed& from, std::optional<ChecksumAlgorithm> mainAlgorithm,
                       Manifest manifest, const FilePath& root, const Options& options,
                       const ProgressCallback& progress, const ShouldContinue& shouldContinue) {
    const ManifestEntries& listed = from.entries;
    const TimePoint started = TimePoint::now();
    const std::string prefix = rootPrefix(root);
    std::vector<FilePath> allowed;
    for (const FilePath& folder :
         options.confinedTo.empty() ? std::vector<FilePath>{root} : options.confinedTo)
        allowed.push_back(folder.standardized());

    const std::vector<FilePath> rootOnly{root};
    // Listed files: what becomes of each entry is decided first, while the
    // comparison forms look at the entries' paths; gone and refused ones
    // become items once the forms are no longer needed.
    enum class Fate : uint8_t { repeated, outside, link, missing, cannotStat, job };
    // A listed link is read through only while its target stays inside.
    std::vector<FilePath> resolvedAllowed, resolvedRoot;
    for (const FilePath& folder : allowed)
        resolvedAllowed.push_back(resolvedPath(folder).value_or(folder));
    resolvedRoot.push_back(resolvedPath(root).value_or(root));
    std::vector<Fate> fates(listed.size(), Fate::repeated);
    std::vector<std::pair<size_t, int>> statErrors;  // entry index, errno
    std::vector<Job> jobs;
    // Most entries become jobs: room for all of them at once, so the list
    // is never copied while it grows (room no job takes is never touched).
    jobs.reserve(listed.size());
    std::vector<std::string> names;  // the jobs' own names
    // Entries are matched to files by the exact bytes of their paths (Linux
    // keeps names that differ only in Unicode normalisation apart, as two
    // files); only an entry whose name is not on disk is matched, after
    // all exact matches, to a name on disk of the same normalised form
    // that no entry names exactly. The exact forms are read where the
    // entries keep them: the table holds entry indexes.
    ExactNames exactNames(listed);
    std::vector<uint32_t> absent;  // entries whose exact name is not on disk
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::string_view path = listed.path(i);
        if (!exactNames.insert(i)) continue;
        if (!isConfined(path, allowed)) {
            fates[i] = Fate::outside;
            continue;
        }
        std::string absolute = absolutePath(path, prefix);
        const int reached =
            reachedWithoutLinks(FilePath(absolute), path.starts_with('/') ? allowed : rootOnly);
        if (reached < 0) {
            fates[i] = Fate::outside;
            continue;
        }
        if (reached > 0) {
            // A folder on the way that may not be entered: its reason.
            fates[i] = Fate::cannotStat;
            statErrors.emplace_back(i, reached);
            continue;
        }
        struct stat st;
        if (::lstat(absolute.c_str(), &st) != 0) {
            // Only a name that is not there is missing; a folder on the way
            // that may not be searched hides a file that may well be there.
            if (isAbsence(errno)) {
                fates[i] = Fate::missing;
                absent.push_back(uint32_t(i));
            } else {
                fates[i] = Fate::cannotStat;
                statErrors.emplace_back(i, errno);
            }
            continue;
        }
        if (S_ISLNK(st.st_mode) &&
            leadsOutside(FilePath(absolute),
                         path.starts_with('/') ? resolvedAllowed : resolvedRoot)) {
            fates[i] = Fate::link;
            continue;
        }
        fates[i] = Fate::job;
        jobs.push_back(jobOf(i, int64_t(st.st_size), 0, listed.algorithm(i)));
    }

    // Each name on disk is claimed by one entry at most.
    std::unordered_set<std::string> claimed;
    auto claim = [&](size_t index, std::string onDisk, int64_t size) {
        fates[index] = Fate::job;
        claimed.insert(onDisk);
        names.push_back(std::move(onDisk));
        jobs.push_back(jobOf(index, size, names.size(), listed.algorithm(index)));
    };
    std::vector<uint32_t> unmatched;  // absent entries no composed name on disk took
    for (size_t index : absent) {
        const std::string_view path = exactForm(listed.path(index));
        if (!isValidUtf8(path)) continue;
        std::string composed = toNFC(path);
        if (composed != path && !exactNames.contains(composed) && !claimed.contains(composed)) {
            // Written where names are decomposed, read where they are not.
            const std::string absolute = composed.starts_with('/') ? composed : prefix + composed;
            struct stat st;
            if (::lstat(absolute.c_str(), &st) == 0) {
                claim(index, std::move(composed), int64_t(st.st_size));
                continue;
            }
        }
        unmatched.push_back(index);
    }
    releaseHeldMemory(absent);

    bool searchRanToEnd = true;
    if (options.findNewFiles && !manifest.discovery.noNewFilesBecause) {
        if (progress) progress(Progress{0, 0, 0, 0, true});
        const ChecksumAlgorithm algorithm = mainAlgorithm.value_or(ChecksumAlgorithm::sha256);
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
        // An absent entry takes the first unlisted file of its normalised
        // form; the map holds the found files' forms, which are few, rather
        // than the absent entries', which can be the whole manifest.
        std::vector<bool> taken(unlisted.size(), false);
        if (!unlisted.empty() && !unmatched.empty()) {
            std::unordered_map<std::string, size_t> unlistedByForm;
            for (size_t i = 0; i < unlisted.size(); ++i) {
                const std::string_view exact = exactForm(unlisted[i].path);
                if (isValidUtf8(exact)) unlistedByForm.try_emplace(toNFC(exact), i);
            }
            for (size_t index : unmatched) {
                if (unlistedByForm.empty()) break;
                auto partner = unlistedByForm.find(toNFC(exactForm(listed.path(index))));
                if (partner == unlistedByForm.end()) continue;
                const size_t i = partner->second;
                unlistedByForm.erase(partner);
                taken[i] = true;
                claim(index, std::string(exactForm(unlisted[i].path)), unlisted[i].size);
            }
        }
        for (size_t i = 0; i < unlisted.size(); ++i)
            if (!taken[i]) {
                names.push_back(std::move(unlisted[i].path));
                jobs.push_back(jobOf(kNoEntry, unlisted[i].size, names.size(), algorithm));
            }
    }

    exactNames.clear();
    releaseHeldMemory(claimed);
    releaseHeldMemory(unmatched);
    // Room for every item at once: the listed ones that became no job now,
    // and a place for each job's, so the list never grows by copying.
    VerifyItems items;
    {
        size_t count = jobs.size();
        size_t bytes = 0;
        // Items of owned entries take no text of their own, but a changed
        // file's, which is rare.
        for (size_t i = 0; i < fates.size(); ++i) {
            if (fates[i] == Fate::repeated || fates[i] == Fate::job) continue;
            ++count;
            if (!from.owned) bytes += itemBytes(listed.path(i), listed.hashLength(i), 0);
        }
        for (const Job& job : jobs)
            if (!from.owned || job.entry == kNoEntry)
                bytes += itemBytes(jobPath(job, listed, names),
                                   job.entry != kNoEntry ? listed.hashLength(job.entry) : 0,
                                   size_t(hexLength(job.checksumAlgorithm())));
        items.reserve(count, bytes);
    }
    size_t nextError = 0;
    for (size_t i = 0; i < fates.size(); ++i) {
        if (fates[i] == Fate::repeated || fates[i] == Fate::job) continue;
        std::optional<std::string_view> problem;
        VerifyResult::Status status = VerifyResult::Status::unreadable;
        if (fates[i] == Fate::outside) {
            problem = kOutsideProblem;
        } else if (fates[i] == Fate::link) {
            problem = kLinkOutsideProblem;
        } else if (fates[i] == Fate::cannotStat) {
            problem = std::strerror(statErrors[nextError++].second);
        } else {
            status = VerifyResult::Status::missing;
        }
        if (from.owned) {
            items.addListed(listed, i, status, std::nullopt, std::nullopt, problem);
            continue;
        }
        std::string path(listed.path(i));
        std::string hash = listed.hash(i);
        items.add(path, status, listed.algorithm(i), &hash, std::nullopt, std::nullopt, problem);
    }
    std::vector<Fate>().swap(fates);

    Progress start;
    start.filesTotal = int64_t(jobs.size());
    for (const Job& job : jobs) start.bytesTotal += job.size;
    if (progress) progress(start);
    RunState state(start, progress);

    // Each job's item joins the list as soon as its file is checked.
    ReportedItems reported(items, jobs.size());
    std::mutex counterLock;
    size_t nextJob = 0;
    auto worker = [&] {
        while (shouldGoOn(shouldContinue)) {
            size_t index;
            {
                std::lock_guard lock(counterLock);
                if (nextJob >= jobs.size()) return;
                index = nextJob++;
            }
            std::optional<VerifyResult::Item> item =
                check(jobs[index], listed, names, prefix, state, shouldContinue);
            if (item && from.owned && jobs[index].entry != kNoEntry) {
                std::optional<std::string_view> actual, problem;
                if (item->actual) actual = *item->actual;
                if (item->problem) problem = *item->problem;
                reported.addListed(index, listed, jobs[index].entry, item->status, actual,
                                   item->size, problem);
            } else if (item) {
                reported.add(index, std::move(*item));
            }
            state.fileDone();
        }
    };
    std::vector<std::thread> workers;
    const int64_t count = workerCount(int64_t(jobs.size()), options.concurrency);
    try {
        for (int64_t i = 0; i < count; ++i) workers.emplace_back(worker);
    } catch (const std::system_error&) {
        // The system refused another thread: the ones started share the
        // jobs, or the calling thread does them all.
        if (workers.empty()) worker();
    }
    for (std::thread& thread : workers) thread.join();

    const size_t jobCount = jobs.size();
    releaseHeldMemory(jobs);
    releaseHeldMemory(names);
    // The items hold the entries' texts from now on.
    if (from.owned) items.adoptTexts(*from.owned);
    ReportedItems::Finished finished = reported.finish();
    const size_t filled = finished.reported;
    sortByPath(items, std::move(finished.from));
    const bool stopped = !searchRanToEnd || filled < jobCount;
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
