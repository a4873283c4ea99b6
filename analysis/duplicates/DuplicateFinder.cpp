#include "analysis/duplicates/DuplicateFinder.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// What lstat says of a candidate's name now: whether it is a link, and
// the file, size and modification time it names.
struct NameStatus {
    bool known = false;  // lstat answered
    bool link = false;
    DuplicateGroup::FileIdentity file;
    int64_t size = 0;
    timespec modified{};
};

NameStatus statusOf(const FilePath& path) {
    NameStatus s;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.known = true;
    s.link = S_ISLNK(st.st_mode);
    s.file = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    s.size = int64_t(st.st_size);
    s.modified = st.st_mtim;
    return s;
}

bool isHexDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char ch : text)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

// The SHA-256 the scan stored for a file that still has the size and
// modification time the list gives it; nothing otherwise. A file written
// since the scan may keep its size, rarely its modification time.
std::optional<std::string> storedDigest(const Candidate& c, const NameStatus& now) {
    if (!now.known || now.link || now.size != c.size) return std::nullopt;
    std::optional<CellValue> sha = c.record->value(ColumnID::sha256);
    std::optional<CellValue> date = c.record->value(ColumnID::date);
    if (!sha || !date) return std::nullopt;
    std::optional<std::string_view> text = sha->stringValue();
    std::optional<TimePoint> recorded = date->dateValue();
    if (!text || !recorded || !isHexDigest(*text)) return std::nullopt;
    const double seconds = double(now.modified.tv_sec) + double(now.modified.tv_nsec) / 1e9;
    if (std::fabs(TimePoint::fromUnixSeconds(seconds).secondsSince(*recorded)) >= 1e-6)
        return std::nullopt;
    return std::string(*text);
}

// One file of a size bucket under every name the list gives it (hard
// links): its contents are read, or taken from the list, once.
struct DistinctFile {
    const Candidate* first = nullptr;     // the name that is read
    std::vector<const Candidate*> names;  // every name, the first included
    DuplicateGroup::FileIdentity file;    // from lstat; a whole read replaces it
    std::optional<std::string> stored;    // a digest of the list that still holds
};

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
    // a linked folder or "." and ".." count once. The names are looked at
    // on the pool, the status of every file being a system call.
    std::vector<const Candidate*> looked;
    for (const auto& bucket : buckets)
        if (bucket.size() >= 2) looked.insert(looked.end(), bucket.begin(), bucket.end());
    if (!looked.empty())
        pool_ = std::make_unique<ReadPool>(
            int(std::min<size_t>(size_t(options_.maxConcurrentReads), looked.size())));
    std::vector<NameStatus> status(looked.size());
    if (!looked.empty()) {
        pool_->start(looked.size(), [&](size_t i, std::vector<unsigned char>&) {
            status[i] = statusOf(looked[i]->record->url);
        });
        pool_->wait();
    }

    // Hard links are one file: each is read under one of its names, and a
    // size shared by names of a single file only needs no read at all. A
    // name lstat can't see is a file of its own (its read will fail).
    std::deque<DistinctFile> files;
    std::vector<DistinctFile*> toRead;       // partial digests first
    std::vector<DistinctFile*> toReadWhole;  // beside a file whose digest is known
    std::vector<DistinctFile*> known;
    PathResolver resolver;
    size_t next = 0;
    for (const auto& bucket : buckets) {
        if (bucket.size() < 2) continue;
        const size_t begin = files.size();
        std::unordered_map<uint64_t, std::unordered_map<uint64_t, size_t>> fileOfInode;
        std::unordered_set<std::string> seen;
        for (const Candidate* c : bucket) {
            const NameStatus& now = status[next++];
            if (now.link) continue;
            if (!seen.insert(resolver.resolved(c->record->url)).second) {
                ++stats.repeatedPaths;
                continue;
            }
            size_t index = files.size();
            if (now.known) {
                auto [it, added] = fileOfInode[now.file.device].emplace(now.file.inode, index);
                index = it->second;
            }
            if (index == files.size()) files.push_back({c, {}, now.file, std::nullopt});
            DistinctFile& file = files[index];
            file.names.push_back(c);
            if (!file.stored) file.stored = storedDigest(*c, now);
        }
        if (files.size() - begin < 2) {
            files.resize(begin);
            continue;
        }
        bool anyKnown = false;
        for (size_t i = begin; i < files.size(); ++i) anyKnown |= files[i].stored.has_value();
        for (size_t i = begin; i < files.size(); ++i) {
            DistinctFile& file = files[i];
            stats.sizeCandidates += int64_t(file.names.size());
            // Partial digests can't be compared with a whole one: beside a
            // known digest the others are read whole.
            if (file.stored)
                known.push_back(&file);
            else
                (anyKnown ? toReadWhole : toRead).push_back(&file);
        }
    }
    std::vector<NameStatus>().swap(status);
    std::vector<const Candidate*>().swap(looked);

    stats.filesConsidered = filesConsidered ? *filesConsidered : int64_t(eligible.size());
    stats.partialHashed = int64_t(toRead.size());

    announce(Phase::partialHash, 0, stats.partialHashed, 0);
    cancel_.throwIfCancelled();

    CancellationRegistration linked = cancel_.onCancel([flag = flag_] { flag.cancel(); });

    using Key = std::pair<int64_t, std::string>;
    std::map<Key, std::vector<DistinctFile*>> whole;
    std::map<Key, std::vector<DistinctFile*>> partial;
    std::vector<DistinctFile*> unreadable;

    for (DistinctFile* file : known) whole[{file->first->size, *file->stored}].push_back(file);

    auto firstNames = [](const std::vector<DistinctFile*>& list) {
        std::vector<const Candidate*> names;
        names.reserve(list.size());
        for (const DistinctFile* file : list) names.push_back(file->first);
        return names;
    };

    std::vector<std::optional<Digest>> first =
        hashAll(firstNames(toRead), Phase::partialHash, &partialPhaseDigest);
    for (size_t i = 0; i < toRead.size(); ++i) {
        DistinctFile* file = toRead[i];
        if (!first[i]) {
            unreadable.push_back(file);
        } else {
            if (first[i]->final) file->file = first[i]->file;
            Key key{file->first->size, std::move(first[i]->value)};
            (first[i]->final ? whole : partial)[std::move(key)].push_back(file);
        }
    }

    // The digests now live in the keys: the list of them goes before the
    // second pass.
    std::vector<std::optional<Digest>>().swap(first);

    std::vector<DistinctFile*> fullList = std::move(toReadWhole);
    for (const auto& [key, list] : partial)
        if (list.size() >= 2) fullList.insert(fullList.end(), list.begin(), list.end());
    stats.fullHashed = int64_t(fullList.size());

    announce(Phase::fullHash, 0, stats.fullHashed, bytesRead_);
    std::vector<std::optional<Digest>> second =
        hashAll(firstNames(fullList), Phase::fullHash, &fullPhaseDigest);
    for (size_t i = 0; i < fullList.size(); ++i) {
        DistinctFile* file = fullList[i];
        if (!second[i])
            unreadable.push_back(file);
        else {
            file->file = second[i]->file;
            whole[{file->first->size, std::move(second[i]->value)}].push_back(file);
        }
    }
    std::vector<std::optional<Digest>>().swap(second);
    partial.clear();
    cancel_.throwIfCancelled();

    for (auto& [key, list] : whole) {
        if (list.size() < 2) continue;
        DuplicateGroup group;
        group.digest = key.second;
        group.fileSize = list.front()->first->size;
        for (const DistinctFile* file : list) {
            for (const Candidate* c : file->names) {
                std::optional<TimePoint> modified;
                if (std::optional<CellValue> cell = c->record->value(ColumnID::date))
                    modified = cell->dateValue();
                group.members.push_back({c->record->id, c->record->url, modified, file->file});
            }
        }
        // Hard links to one file are one file: they are no copies of it.
        if (group.distinctFiles() < 2) continue;
        sortMembersByPath(group.members);
        report.groups.push_back(std::move(group));
    }
    sortAndNumberGroups(report.groups);

    stats.bytesRead = bytesRead_;
    std::vector<std::pair<std::string, FilePath>> keyed;
    for (const DistinctFile* file : unreadable)
        for (const Candidate* c : file->names)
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
