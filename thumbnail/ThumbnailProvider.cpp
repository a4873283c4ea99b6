/*
 * Serves thumbnails from a least-recently-used cache in memory and renders the missing ones on the
 * calling thread. Requests for the same key share one render through inFlight_, while
 * renderBounded limits how many different renders run at once. mutex_ guards the cache and the
 * in-flight map, and renderMutex_ guards the slot count; neither is held while the renderer runs,
 * so cache hits do not wait for a slow picture.
 */
#include "thumbnail/ThumbnailProvider.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <thread>  // hardware_concurrency

#include "model/CellValue.h"
#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

// Paths compare by canonical equivalence, so hash() must use the canonical hash as well, or equal
// keys could land in different buckets.
bool ThumbnailKey::operator==(const ThumbnailKey& o) const {
    return width == o.width && height == o.height && scale == o.scale && format == o.format &&
           modified == o.modified && canonicallyEqual(path, o.path);
}

uint64_t ThumbnailKey::hash() const {
    Hasher h;
    h.feed(canonicalHash(path));
    h.feed(width);
    h.feed(height);
    h.feed(scale);
    h.feed(static_cast<uint64_t>(format.type));
    if (format.type == ThumbnailFormat::Type::jpeg) h.feed(format.quality);
    h.feed(modified);
    return h.value();
}

std::optional<ThumbnailKey> ThumbnailKey::make(const FilePath& file, double width, double height,
                                               double scale, ThumbnailFormat format) {
    // Rounding makes nearly equal requests share an entry; the scale is kept in hundredths, so
    // 1.25 becomes 125. A value that does not round to an integer gives no key, and so no
    // thumbnail.
    auto w = roundedInt64(width), h = roundedInt64(height), s = roundedInt64(scale * 100);
    if (!w || !h || !s) return std::nullopt;
    ThumbnailKey key{file.text(), *w, *h, *s, format, 0};
    struct stat st;
    // The modification time is part of the key, so a changed file misses the cache and its old
    // entry ages out. A file that cannot be examined keeps 0.
    if (::stat(file.c_str(), &st) == 0) key.modified = st.st_mtim.tv_sec + st.st_mtim.tv_nsec / 1e9;
    return key;
}

// Capacity is at least 1. A concurrency limit of 0 means one render per hardware thread, or one
// when that number is unknown.
ThumbnailProvider::ThumbnailProvider(int64_t capacity, ThumbnailRenderer renderer,
                                     unsigned maxConcurrentRenders)
    : capacity_(std::max<int64_t>(1, capacity)),
      renderer_(renderer ? std::move(renderer) : ThumbnailRenderer(renderThumbnail)),
      maxRenders_(maxConcurrentRenders ? maxConcurrentRenders
                                       : std::max(1u, std::thread::hardware_concurrency())) {}

std::shared_ptr<ThumbnailProvider> ThumbnailProvider::make(int64_t capacity,
                                                           ThumbnailRenderer renderer,
                                                           unsigned maxConcurrentRenders) {
    return std::make_shared<ThumbnailProvider>(capacity, std::move(renderer), maxConcurrentRenders);
}

std::shared_ptr<ThumbnailProvider> ThumbnailProvider::shared() {
    static const std::shared_ptr<ThumbnailProvider> instance = make(512);
    return instance;
}

ThumbnailBytes ThumbnailProvider::thumbnail(const FilePath& file, double width, double height,
                                            double scale, ThumbnailFormat format) {
    std::optional<ThumbnailKey> key = ThumbnailKey::make(file, width, height, scale, format);
    if (!key) return std::nullopt;

    std::shared_ptr<Generation> generation;
    {
        std::unique_lock lock(mutex_);
        if (auto it = entries_.find(*key); it != entries_.end()) {
            touch(*key);
            return it->second;
        }
        if (auto it = inFlight_.find(*key); it != inFlight_.end()) {
            // Someone is already making this picture: share its result.
            std::shared_ptr<Generation> running = it->second;
            running->finished.wait(lock, [&] { return running->done; });
            return running->result;
        }
        generation = std::make_shared<Generation>();
        inFlight_.emplace(*key, generation);
    }

    // The first requester makes the picture on its own thread; a blocking
    // call cannot be abandoned by its caller, so the render always completes
    // and stores its result. (Rendering on a detached thread would let Qt's
    // per-thread data outlive the process's static destructors.)
    ThumbnailBytes bytes = renderBounded(file, width, height, scale, format);
    // Removing the in-flight entry and storing the picture under one lock leaves no gap in which
    // another request would find neither. A failed render is not stored, so its waiters get
    // nothing and a later request tries again.
    std::lock_guard lock(mutex_);
    inFlight_.erase(*key);
    if (bytes) store(*bytes, *key);
    generation->result = bytes;
    generation->done = true;
    generation->finished.notify_all();
    return bytes;
}

ThumbnailBytes ThumbnailProvider::renderBounded(const FilePath& file, double width, double height,
                                                double scale, ThumbnailFormat format) {
    {
        std::unique_lock lock(renderMutex_);
        renderSlot_.wait(lock, [&] { return rendersRunning_ < maxRenders_; });
        ++rendersRunning_;
    }
    ThumbnailBytes bytes;
    try {
        bytes = renderer_(file, width, height, scale, format);
    } catch (...) {
        bytes.reset();
    }
    {
        std::lock_guard lock(renderMutex_);
        --rendersRunning_;
    }
    // One slot was freed, so waking one waiter is enough.
    renderSlot_.notify_one();
    return bytes;
}

std::function<ThumbnailBytes(const FilePath&, double, double)> ThumbnailProvider::loader(
    double scale, ThumbnailFormat format) {
    // The returned function shares ownership, so the provider lives as long as its loader does.
    // This needs a provider already held by a shared_ptr, as make() gives.
    std::shared_ptr<ThumbnailProvider> self = shared_from_this();
    return [self, scale, format](const FilePath& file, double width, double height) {
        return self->thumbnail(file, width, height, scale, format);
    };
}

// Renders in progress are not cancelled and still store their pictures afterwards.
void ThumbnailProvider::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    order_.clear();
}

int64_t ThumbnailProvider::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(entries_.size());
}

// Moves the key to the back, the most recently used end, and keeps it there once, so order_
// matches entries_ in size. The caller holds mutex_. The search is linear in the number of
// entries.
void ThumbnailProvider::touch(const ThumbnailKey& key) {
    auto it = std::find(order_.begin(), order_.end(), key);
    if (it != order_.end()) order_.erase(it);
    order_.push_back(key);
}

void ThumbnailProvider::store(std::string bytes, const ThumbnailKey& key) {
    entries_.insert_or_assign(key, std::move(bytes));
    touch(key);
    // With capacity 2, storing A and B, reading A and then storing C evicts B. The map entry goes
    // first, because its key is read from the front of order_.
    while (static_cast<int64_t>(order_.size()) > capacity_) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

}  // namespace kel
