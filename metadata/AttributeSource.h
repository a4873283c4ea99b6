// Attributes of an item for the document, audio, image and general
// columns, by the names the extractor looks up ("kMDItemTitle", ...). Linux
// has no system metadata index, so the built-in source reads them from the
// item itself: its extended attributes (comment, tags, origin), PDF
// information, media tags and stream formats, and image headers. What no
// Linux source provides (the date added, the other system's last-used date,
// executable architectures) stays absent.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "metadata/MetadataValue.h"
#include "model/Cancellation.h"
#include "model/FileKind.h"
#include "model/FilePath.h"

namespace kel {

// One attribute value: a text, a number, a date or a list of such values.
struct AttributeValue {
    using List = std::vector<AttributeValue>;
    std::variant<std::string, NumberValue, TimePoint, List> value;

    const std::string* text() const { return std::get_if<std::string>(&value); }
    const NumberValue* number() const { return std::get_if<NumberValue>(&value); }
    const TimePoint* date() const { return std::get_if<TimePoint>(&value); }
    const List* list() const { return std::get_if<List>(&value); }
    // Texts as they are, numbers in decimal, dates in UTC, lists joined.
    std::string description() const;

    bool operator==(const AttributeValue&) const = default;
};

using AttributeMap = std::map<std::string, AttributeValue, std::less<>>;

// The 35 attribute names the extractor reads; no other name is looked up.
const std::vector<std::string_view>& wantedAttributes();
bool isWantedAttribute(std::string_view name);

class AttributeSource {
  public:
    virtual ~AttributeSource() = default;

    // The wanted attributes the source knows for `item`: nothing when it
    // knows nothing of the item, an empty map when it knows the item but
    // none of the wanted attributes. `kind` says which readers apply.
    // Blocking; `cancel` asks a long read to stop early.
    virtual std::optional<AttributeMap> attributes(const FilePath& item, FileKind kind,
                                                   const CancellationToken& cancel = {}) = 0;
};

// The built-in source. At most one content read per processor (and no fewer
// than four) runs at once in the whole process; a read that holds its slot longer than `slotLease`
// seconds (hung on a dead mount, say) no longer counts, so it cannot starve later reads, and a
// caller that waits longer than that for a slot gives up with nothing.
class ContentAttributeSource : public AttributeSource {
  public:
    static constexpr int kMinConcurrentReads = 4;
    static int maxConcurrentReads();

    explicit ContentAttributeSource(double slotLease = 15.0) : slotLease_(slotLease) {}

    std::optional<AttributeMap> attributes(const FilePath& item, FileKind kind,
                                           const CancellationToken& cancel = {}) override;

    // True when the answer for `item` needs no read at all: the item is in
    // the extraction's scope, its kind has no content reader, and it has
    // none of the extended attributes the source reads. Such an answer
    // cannot hang, so it needs no time-out.
    static bool answersWithoutReading(const FilePath& item, FileKind kind);

  private:
    double slotLease_;
};

// A source with fixed answers by path, for tests of the extractor. It
// counts its calls and runs `onRead` (when set) before answering.
class FakeAttributeSource : public AttributeSource {
  public:
    std::map<FilePath, std::optional<AttributeMap>> answers;  // a path not listed gives nothing
    std::function<void(const FilePath&)> onRead;

    std::optional<AttributeMap> attributes(const FilePath& item, FileKind kind,
                                           const CancellationToken& cancel = {}) override;
    int callCount() const { return calls_.load(); }

  private:
    std::atomic<int> calls_{0};
};

}  // namespace kel
