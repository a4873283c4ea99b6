/*
 * Hashes an AVInfo by feeding its fields in turn to one Hasher.
 */
#include "metadata/AVInfo.h"

#include "model/Hasher.h"

namespace kel {

namespace {

template <typename T>
void feedOptional(Hasher& h, const std::optional<T>& v) {
    // Presence goes in first, so that an absent value differs from a present zero or empty string.
    h.feed(v.has_value());
    if (!v) return;
    if constexpr (std::is_same_v<T, std::string>)
        h.feed(std::string_view(*v));
    else if constexpr (std::is_same_v<T, double>)
        h.feed(*v);
    else
        h.feed(static_cast<int64_t>(*v));
}

}  // namespace

uint64_t AVInfo::hash() const {
    Hasher h;
    // These are the fields operator== compares; one added there belongs here too.
    feedOptional(h, durationSeconds);
    feedOptional(h, dimensions);
    feedOptional(h, pixelWidth);
    feedOptional(h, pixelHeight);
    feedOptional(h, artist);
    feedOptional(h, album);
    feedOptional(h, title);
    feedOptional(h, trackNumber);
    feedOptional(h, year);
    feedOptional(h, genre);
    feedOptional(h, audioChannels);
    feedOptional(h, audioSampleRate);
    feedOptional(h, audioBitDepth);
    return h.value();
}

}  // namespace kel
