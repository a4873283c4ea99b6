/*
 * Gives a suggestion card its stable text names, its hash and its JSON form. The names tie these
 * together: toJson() writes the kind by name and fromJson() looks it up again, so renaming one
 * makes stored cards unreadable.
 */
#include "analysis/insights/Insight.h"

#include <array>

#include "model/Hasher.h"

namespace kel {
namespace {

// Indexed by the enum's numeric value, so the order must match Insight::ID; a new kind needs its
// name at the same position.
constexpr std::array<std::string_view, 5> kRawValues = {
    "duplicates", "notOpenedInYears", "photosWithoutLocation", "largeFiles", "emptyFiles"};

}  // namespace

std::string_view rawValue(Insight::ID id) {
    return kRawValues[size_t(id)];
}

std::optional<Insight::ID> insightIDFromRawValue(std::string_view text) {
    for (size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == text) return Insight::ID(i);
    return std::nullopt;
}

uint64_t Insight::hash() const {
    Hasher h;
    h.feed(uint64_t(id));
    h.feed(std::string_view(title));
    h.feed(std::string_view(detail));
    h.feed(count);
    h.feed(bytes);
    // Feeding the presence flag first keeps a card without reclaimable bytes distinct from one
    // that frees 0.
    h.feed(reclaimableBytes.has_value());
    if (reclaimableBytes) h.feed(*reclaimableBytes);
    h.feed(query.hash());
    return h.value();
}

Json Insight::toJson() const {
    Json j = Json::object();
    j["id"] = std::string(rawValue(id));
    j["title"] = title;
    j["detail"] = detail;
    j["count"] = count;
    j["bytes"] = bytes;
    if (reclaimableBytes) j["reclaimableBytes"] = *reclaimableBytes;
    j["query"] = query.toJson();
    return j;
}

Insight Insight::fromJson(const Json& value) {
    json::expectObject(value);
    Insight card;
    const std::string id = json::requireString(value, "id");
    std::optional<ID> known = insightIDFromRawValue(id);
    // An unknown kind is refused instead of falling back to the default, which would turn it into
    // a duplicates card.
    if (!known) throw DecodingError::dataCorrupted("Unknown insight \"" + id + "\".");
    card.id = *known;
    card.title = json::requireString(value, "title");
    card.detail = json::requireString(value, "detail");
    card.count = json::requireInt64(value, "count");
    card.bytes = json::requireInt64(value, "bytes");
    if (const Json* reclaimable = json::optional(value, "reclaimableBytes"))
        card.reclaimableBytes = json::asInt64(*reclaimable);
    card.query = FileQuery::fromJson(json::require(value, "query"));
    return card;
}

}  // namespace kel
