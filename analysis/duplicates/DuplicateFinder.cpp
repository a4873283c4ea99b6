#include "analysis/duplicates/DuplicateFinder.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "analysis/duplicates/ContentHasher.h"
#include "analysis/duplicates/ReadPool.h"

namespace kel {

// ---- Progress and options ----

std::string_view DuplicateProgress::rawValue(Phase phase) {
    switch (phase) {
        case Phase::partialHash:
            return "partialHash";
        case Phase::fullHash:
            return "fullHash";
        case Phase::finished:
            return "finished";
    }
    return "finished";
}

std::optional<DuplicateProgress::Phase> DuplicateProgress::phaseFromRawValue(
    std::string_view text) {
    for (Phase p : {Phase::partialHash, Phase::fullHash, Phase::finished})
        if (rawValue(p) == text) return p;
    return std::nullopt;
}

DuplicateFinder::Options::Options(int reads, int64_t chunk)
    : maxConcurrentReads(std::max(reads, 1)),
      partialChunk(std::clamp<int64_t>(chunk, 4096, int64_t(1) << 62)) {}

int DuplicateFinder::Options::concurrencyFor(int processors) {
    return std::clamp(processors, 2, 8);
}

int DuplicateFinder::Options::defaultConcurrency() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int processors = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = CPU_COUNT(&set);
    return concurrencyFor(processors);
}

// ---- The run ----

namespace {

using Clock = std::chrono::steady_clock;
using Phase = DuplicateProgress::Phase;

struct Candidate {
    const FileRecord* record;
    int64_t size;
};

struct Digest {
    std::string value;
    bool final = false;  // the value covers the whole contents
    int64_t bytesRead = 0;
    DuplicateGroup::FileIdentity file;  // the file the bytes were read from
};

using DigestFunction = std::optional<Digest> (*)(const Candidate&, int64_t chunk,
                                                 const CancellationToken&,
                                                 std::vector<unsigned char>& buffer);

// The whole contents, when the bytes read are the recorded size.
std::optional<Digest> wholeDigest(const RegularFile& file, const Candidate& c,
                                  const CancellationToken& flag,
                                  std::vector<unsigned char>& buffer) {
    ContentDigest d = ContentHasher::sha256(file, c.record->url, flag, buffer);
    if (d.bytesRead != c.size) return std::nullopt;
    const struct stat& st = file.status();
    return Digest{
        std::move(d.digest), true, d.bytesRead, {uint64_t(st.st_dev), uint64_t(st.st_ino)}};
}

// First pass: a file larger than twice the chunk gets its partial digest,
// a smaller one its whole digest. A file whose size is no longer the
// recorded one gets none at once: its partial digest would be taken over
// other bytes than the list describes.
std::optional<Digest> partialPhaseDigest(const Candidate& c, int64_t chunk,
                                         const CancellationToken& flag,
                                         std::vector<unsigned char>& buffer) {
    RegularFile file = ContentHasher::openForHashing(c.record->url);
    if (file.size() != c.size) return std::nullopt;
    if (c.size > 2 * chunk) {
        ContentDigest d = ContentHasher::partialSHA256(file, c.record->url, c.size, chunk, buffer);
        return Digest{std::move(d.digest), false, d.bytesRead};
    }
    return wholeDigest(file, c, flag, buffer);
}

std::optional<Digest> fullPhaseDigest(const Candidate& c, int64_t, const CancellationToken& flag,
                                      std::vector<unsigned char>& buffer) {
    RegularFile file = ContentHasher::openForHashing(c.record->url);
    return wholeDigest(file, c, flag, buffer);
}

class Run {
  public:
    Run(const DuplicateFinder::Options& options, const DuplicateFinder::ProgressCallback& progress,
        const CancellationToken& cancel)
        : options_(options), progress_(progress), cancel_(cancel) {}

    DuplicateReport run(const std::vector<FileRecord>& records,
                        std::optional<int64_t> filesConsidered);

  private:
    void announce(Phase phase, int64_t done, int64_t total, int64_t bytes) {
        if (progress_) progress_(DuplicateProgress{phase, done, total, bytes});
    }
    std::vector<std::optional<Digest>> hashAll(const std::vector<const Candidate*>& list,
                                               Phase phase, DigestFunction digest);

    const DuplicateFinder::Options& options_;
    const DuplicateFinder::ProgressCallback& progress_;
    const CancellationToken& cancel_;
    CancellationSource flag_;  // the reads' flag, set when the caller cancels
    std::unique_ptr<ReadPool> pool_;
    int64_t bytesRead_ = 0;
};

// Hashes `list` on the pool; results by index. Stops with the caller's
// cancellation, or with the first error that is not a HashError.
std::vector<std::optional<Digest>> Run::hashAll(const std::vector<const Candidate*>& list,
                                                Phase phase, DigestFunction digest) {
    std::vector<std::optional<Digest>> results(list.size());
    if (list.empty()) return results;

    struct Outcome {
        size_t index;
        std::optional<Digest> digest;
        std::exception_ptr error;
    };
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Outcome> outcomes;
    const CancellationToken flag = flag_.token();
    const int64_t chunk = options_.partialChunk;

    pool_->start(list.size(), [&](size_t index, std::vector<unsigned char>& buffer) {
        Outcome outcome{index, std::nullopt, nullptr};
        try {
            flag.throwIfCancelled();
            outcome.digest = digest(*list[index], chunk, flag, buffer);
        } catch (const HashError&) {
            // No digest: the file is listed as unreadable.
        } catch (...) {
            outcome.error = std::current_exception();
        }
        std::lock_guard guard(lock);
        outcomes.push_back(std::move(outcome));
        arrived.notify_one();
    });

    // However this pass ends, the jobs that refer to this frame finish
    // before it goes away; once it fails, the rest stop at their next block.
    struct EndOfPass {
        Run& run;
        bool completed = false;
        ~EndOfPass() {
            if (!completed) run.flag_.cancel();
            run.pool_->wait();
        }
    } end{*this};

    int64_t done = 0;
    const int64_t total = int64_t(list.size());
    while (done < total) {
        Outcome outcome;
        {
            std::unique_lock guard(lock);
            arrived.wait(guard, [&] { return !outcomes.empty(); });
            outcome = std::move(outcomes.front());
            outcomes.pop_front();
        }
        if (outcome.error) std::rethrow_exception(outcome.error);
        ++done;
        if (outcome.digest) bytesRead_ += outcome.digest->bytesRead;
        results[outcome.index] = std::move(outcome.digest);
        announce(phase, done, total, bytesRead_);
        cancel_.throwIfCancelled();
    }
    end.completed = true;
    return results;
}

// The path a record reaches: lexically standardised, then with symbolic
// links resolved; the standardised path when it can't be resolved. Files
// of one folder share the folder's resolution, so each folder is resolved
// once; the file itself is known not to be a link (the caller looked).
class PathResolver {
  public:
    std::string resolved(const FilePath& path) {
        const FilePath standard = path.standardized();
        if (standard.isRoot() || !standard.isAbsolute()) return realOrSame(standard);
        const std::string folder = standard.parent().bytes();
        auto [it, added] = folders_.try_emplace(folder);
        if (added) it->second = realOrSame(FilePath(folder));
        const std::string& real = it->second;
        return (real == "/" ? "" : real) + "/" + std::string(standard.lastComponent());
    }

  private:
    static std::string realOrSame(const FilePath& path) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return path.bytes();
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    std::unordered_map<std::string, std::string> folders_;
};

bool isSymbolicLink(const FilePath& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

DuplicateReport Run::run(const std::vector<FileRecord>& records,
                         std::optional<int64_t> filesConsidered) {
    const Clock::time_point started = Clock::now();
    DuplicateReport report;
    DuplicateReport::Stats& stats = report.stats;

    // Eligible records by size, buckets in order of their first record.
    std::vector<Candidate> eligible;
    eligible.reserve(records.size());
    for (const FileRecord& record : records) {
        if (record.isDirectory || record.isPackage) continue;
        std::optional<int64_t> size = record.size();
        if (!size || *size <= 0) continue;
        eligible.push_back({&record, *size});
    }
    std::unordered_map<int64_t, size_t> bucketOfSize;
    std::vector<std::vector<const Candidate*>> buckets;
    for (const Candidate& c : eligible) {
        auto [it, added] = bucketOfSize.emplace(c.size, buckets.size());
        if (added) buckets.emplace_back();
        buckets[it->second].push_back(&c);
    }

    // Same-file removal. The scanner lists a symbolic link as itself, with
    // the link's own size, so reading it (which follows the link) can never
    // match that size: a record whose path is a link is left out here,
    // without being called unreadable. Records that reach one file through
    // a linked folder or "." and ".." count once. The links are looked for
    // on the pool, the status of every file being a system call.
    std::vector<const Candidate*> looked;
    for (const auto& bucket : buckets)
        if (bucket.size() >= 2) looked.insert(looked.end(), bucket.begin(), bucket.end());
    if (!looked.empty())
        pool_ = std::make_unique<ReadPool>(
            int(std::min<size_t>(size_t(options_.maxConcurrentReads), looked.size())));
    std::vector<char> isLink(looked.size(), 0);
    if (!looked.empty()) {
        pool_->start(looked.size(), [&](size_t i, std::vector<unsigned char>&) {
            isLink[i] = isSymbolicLink(looked[i]->record->url);
        });
        pool_->wait();
    }
    std::vector<const Candidate*> sizeCandidates;
    PathResolver resolver;
    size_t next = 0;
    for (const auto& bucket : buckets) {
        if (bucket.size() < 2) continue;
        std::vector<const Candidate*> kept;
        std::unordered_set<std::string> seen;
        for (const Candidate* c : bucket) {
            if (isLink[next++]) continue;
            if (!seen.insert(resolver.resolved(c->record->url)).second) {
                ++stats.repeatedPaths;
                continue;
            }
            kept.push_back(c);
        }
        if (kept.size() >= 2) sizeCandidates.insert(sizeCandidates.end(), kept.begin(), kept.end());
    }

    stats.filesConsidered = filesConsidered ? *filesConsidered : int64_t(eligible.size());
    stats.sizeCandidates = int64_t(sizeCandidates.size());
    stats.partialHashed = stats.sizeCandidates;

    announce(Phase::partialHash, 0, stats.sizeCandidates, 0);
    cancel_.throwIfCancelled();

    CancellationRegistration linked = cancel_.onCancel([flag = flag_] { flag.cancel(); });

    using Key = std::pair<int64_t, std::string>;
    std::map<Key, std::vector<const Candidate*>> whole;
    std::map<Key, std::vector<const Candidate*>> partial;
    std::vector<const Candidate*> unreadable;
    std::unordered_map<const Candidate*, DuplicateGroup::FileIdentity> fileOf;

    std::vector<std::optional<Digest>> first =
        hashAll(sizeCandidates, Phase::partialHash, &partialPhaseDigest);
    for (size_t i = 0; i < sizeCandidates.size(); ++i) {
        const Candidate* c = sizeCandidates[i];
        if (!first[i]) {
            unreadable.push_back(c);
        } else {
            if (first[i]->final) fileOf[c] = first[i]->file;
            Key key{c->size, std::move(first[i]->value)};
            (first[i]->final ? whole : partial)[std::move(key)].push_back(c);
        }
    }

    // The digests now live in the keys: the list of them goes, as does
    // every list of candidates no longer needed, before the second pass.
    std::vector<std::optional<Digest>>().swap(first);
    std::vector<const Candidate*>().swap(sizeCandidates);
    std::vector<const Candidate*>().swap(looked);

    std::vector<const Candidate*> fullList;
    for (const auto& [key, list] : partial)
        if (list.size() >= 2) fullList.insert(fullList.end(), list.begin(), list.end());
    stats.fullHashed = int64_t(fullList.size());

    announce(Phase::fullHash, 0, stats.fullHashed, bytesRead_);
    std::vector<std::optional<Digest>> second =
        hashAll(fullList, Phase::fullHash, &fullPhaseDigest);
    for (size_t i = 0; i < fullList.size(); ++i) {
        const Candidate* c = fullList[i];
        if (!second[i])
            unreadable.push_back(c);
        else {
            fileOf[c] = second[i]->file;
            whole[{c->size, std::move(second[i]->value)}].push_back(c);
        }
    }
    std::vector<std::optional<Digest>>().swap(second);
    partial.clear();
    cancel_.throwIfCancelled();

    for (auto& [key, list] : whole) {
        if (list.size() < 2) continue;
        DuplicateGroup group;
        group.digest = key.second;
        group.fileSize = list.front()->size;
        group.members.reserve(list.size());
        for (const Candidate* c : list) {
            std::optional<TimePoint> modified;
            if (std::optional<CellValue> cell = c->record->value(ColumnID::date))
                modified = cell->dateValue();
            group.members.push_back({c->record->id, c->record->url, modified, fileOf.at(c)});
        }
        // Hard links to one file are one file: they are no copies of it.
        if (group.distinctFiles() < 2) continue;
        sortMembersByPath(group.members);
        report.groups.push_back(std::move(group));
    }
    sortAndNumberGroups(report.groups);

    stats.bytesRead = bytesRead_;
    std::vector<std::pair<std::string, FilePath>> keyed;
    for (const Candidate* c : unreadable)
        keyed.emplace_back(pathTextOrderKey(c->record->url), c->record->url);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, path] : keyed) stats.unreadable.push_back(std::move(path));
    stats.seconds = std::chrono::duration<double>(Clock::now() - started).count();

    const int64_t groups = report.groupCount();
    announce(Phase::finished, groups, groups, bytesRead_);
    return report;
}

}  // namespace

DuplicateReport DuplicateFinder::findDuplicates(const std::vector<FileRecord>& records,
                                                const ProgressCallback& progress,
                                                const CancellationToken& cancel) const {
    return findDuplicates(records, std::nullopt, progress, cancel);
}

DuplicateReport DuplicateFinder::findDuplicates(const std::vector<FileRecord>& records,
                                                std::optional<int64_t> filesConsidered,
                                                const ProgressCallback& progress,
                                                const CancellationToken& cancel) const {
    return Run(options_, progress, cancel).run(records, filesConsidered);
}

}  // namespace kel
