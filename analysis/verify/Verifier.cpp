#include "analysis/verify/Verifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "analysis/verify/NewFileSearch.h"
#include "metadata/FileHasher.h"
#include "model/Cancellation.h"
#include "model/ItemBeneath.h"
#include "model/Text.h"
#include "model/TextMatching.h"

namespace kel::Verifier {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReportInterval = std::chrono::milliseconds(200);

struct Job {
    std::string path;      // as listed, or relative to the root for a new file
    std::string absolute;  // the path to open
    ChecksumAlgorithm algorithm;
    std::optional<std::string> expected;  // absent for a new file
    int64_t size = 0;
};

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
std::optional<VerifyResult::Item> check(const Job& job, RunState& state,
                                        const ShouldContinue& shouldContinue) {
    VerifyResult::Item item;
    item.path = job.path;
    item.algorithm = job.algorithm;
    item.expected = job.expected;
    item.size = job.size;
    try {
        std::string digest = FileHasher::checksumOfFile(
            FilePath(job.absolute), job.algorithm, kBlockSize, shouldContinue,
            [&](int64_t bytes) { state.addBytes(bytes); });
        if (!job.expected)
            item.status = VerifyResult::Status::newFile;
        else if (*job.expected == digest)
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
bool isConfined(const std::string& path, const std::vector<FilePath>& allowed) {
    if (hasParentComponent(path) || path.find('\0') != std::string::npos) return false;
    if (!path.starts_with('/')) return true;
    const FilePath file = FilePath(path).standardized();
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const FilePath& folder) { return file.isWithin(folder); });
}

// Whether no folder between the allowed folder that holds `file` and the
// file is a symbolic link (or no folder): a link among them could lead the
// check out of the folder. A missing folder is no such link.
bool reachedWithoutLinks(const FilePath& file, const std::vector<FilePath>& allowed) {
    for (const FilePath& folder : allowed) {
        if (!file.standardized().isWithin(folder.standardized())) continue;
        try {
            ItemBeneath::open(folder, file);
            return true;
        } catch (const std::system_error& e) {
            return e.code().value() == ENOENT;
        }
    }
    return false;
}

}  // namespace

int64_t workerCount(int64_t jobs, int64_t concurrency) {
    return std::min(std::max<int64_t>(jobs, 1), std::max<int64_t>(concurrency, 1));
}

std::string rootPrefix(const FilePath& root) {
    std::string path = root.bytes();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return path;
    return path + "/";
}

std::string comparisonForm(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    if (!isValidUtf8(path)) return std::string(path);
    return toNFC(path);
}

VerifyResult run(const Manifest& manifest, const FilePath& root, const Options& options,
                 const ProgressCallback& progress, const ShouldContinue& shouldContinue) {
    const TimePoint started = TimePoint::now();
    const std::string prefix = rootPrefix(root);
    std::vector<FilePath> allowed;
    for (const FilePath& folder :
         options.confinedTo.empty() ? std::vector<FilePath>{root} : options.confinedTo)
        allowed.push_back(folder.standardized());

    // Listed files: gone ones and refused ones become items at once, the
    // others jobs.
    const std::vector<FilePath> rootOnly{root};
    std::vector<VerifyResult::Item> early;
    std::vector<Job> jobs;
    std::unordered_set<std::string> listed;
    for (const Manifest::Entry& entry : manifest.entries) {
        if (!listed.insert(comparisonForm(entry.path)).second) continue;
        if (!isConfined(entry.path, allowed)) {
            early.push_back({entry.path, VerifyResult::Status::unreadable, entry.algorithm,
                             entry.hash, std::nullopt, std::nullopt, kOutsideProblem});
            continue;
        }
        std::string absolute = entry.path.starts_with('/') ? entry.path : prefix + entry.path;
        if (!reachedWithoutLinks(FilePath(absolute),
                                 entry.path.starts_with('/') ? allowed : rootOnly)) {
            early.push_back({entry.path, VerifyResult::Status::unreadable, entry.algorithm,
                             entry.hash, std::nullopt, std::nullopt, kOutsideProblem});
            continue;
        }
        struct stat st;
        if (::lstat(absolute.c_str(), &st) != 0) {
            early.push_back({entry.path, VerifyResult::Status::missing, entry.algorithm, entry.hash,
                             std::nullopt, std::nullopt, std::nullopt});
            continue;
        }
        jobs.push_back(
            {entry.path, std::move(absolute), entry.algorithm, entry.hash, int64_t(st.st_size)});
    }

    bool searchRanToEnd = true;
    if (options.findNewFiles && !manifest.discovery.noNewFilesBecause) {
        if (progress) progress(Progress{0, 0, 0, 0, true});
        const ChecksumAlgorithm algorithm =
            Manifest::mostUsedAlgorithm(manifest.entriesByAlgorithm())
                .value_or(ChecksumAlgorithm::sha256);
        SearchRequest request;
        std::string folder =
            manifest.contentFolder.empty() ? prefix : prefix + manifest.contentFolder + "/";
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        request.folder = FilePath(folder);
        request.rootPrefix = prefix;
        request.packages = manifest.discovery.packageContents;
        request.subfolders = manifest.discovery.subfolders;
        request.hidden = options.includeHiddenFiles || manifest.discovery.hiddenFiles;
        request.shouldContinue = shouldContinue;
        SearchOutcome found = searchNewFiles(request);
        searchRanToEnd = found.ranToEnd;
        for (FoundFile& file : found.files) {
            if (listed.contains(comparisonForm(file.path)) || manifest.ownFiles.contains(file.path))
                continue;
            std::string absolute = prefix + file.path;
            jobs.push_back(
                {std::move(file.path), std::move(absolute), algorithm, std::nullopt, file.size});
        }
    }

    Progress start;
    start.filesTotal = int64_t(jobs.size());
    for (const Job& job : jobs) start.bytesTotal += job.size;
    if (progress) progress(start);
    RunState state(start, progress);

    std::mutex counterLock;
    size_t nextJob = 0;
    std::mutex resultsLock;
    std::vector<std::optional<VerifyResult::Item>> slots(jobs.size());
    auto worker = [&] {
        while (shouldGoOn(shouldContinue)) {
            size_t index;
            {
                std::lock_guard lock(counterLock);
                if (nextJob >= jobs.size()) return;
                index = nextJob++;
            }
            std::optional<VerifyResult::Item> item = check(jobs[index], state, shouldContinue);
            {
                std::lock_guard lock(resultsLock);
                slots[index] = std::move(item);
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

    std::vector<VerifyResult::Item> items = std::move(early);
    size_t filled = 0;
    for (std::optional<VerifyResult::Item>& slot : slots) {
        if (!slot) continue;
        ++filled;
        items.push_back(std::move(*slot));
    }
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(textComparisonKey(items[i].path, false), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return compareTextKeys(a.first, b.first, false) < 0;
    });
    std::vector<VerifyResult::Item> sorted;
    sorted.reserve(items.size());
    for (auto& [key, index] : keys) sorted.push_back(std::move(items[index]));

    const bool stopped = !searchRanToEnd || filled < jobs.size();
    const Progress done = state.snapshot();
    return VerifyResult(manifest, root, std::move(sorted), done.filesDone, done.bytesDone, started,
                        TimePoint::now(), stopped);
}

double presentFraction(const Manifest& manifest, const FilePath& root, int64_t sample) {
    const int64_t total = int64_t(manifest.entries.size());
    if (total == 0) return 1;
    const int64_t step = std::max<int64_t>(total / std::max<int64_t>(sample, 1), 1);
    const std::string prefix = rootPrefix(root);
    int64_t tested = 0;
    int64_t present = 0;
    for (int64_t i = 0; i < total; i += step) {
        const std::string& path = manifest.entries[size_t(i)].path;
        std::string absolute = path.starts_with('/') ? path : prefix + path;
        struct stat st;
        ++tested;
        if (::lstat(absolute.c_str(), &st) == 0) ++present;
    }
    return double(present) / double(tested);
}

}  // namespace kel::Verifier
