/*
 * Turns a keyed archive's flat object table into one nested PreferenceValue. open() keeps the
 * decoded property list only once "$objects" and "$top" have the right types, and decode() relies
 * on that when it follows those members without testing them. Each decode() starts a fresh
 * ArchiveResolver, whose resolve() and resolveObject() call each other down the graph and share
 * one path and one set of budgets. A failure anywhere below makes the whole result empty; no
 * partial container comes out.
 */
#include "app/onboarding/KeyedArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kel {
namespace {

constexpr int kMaxArchiveDepth = 256;
constexpr uint64_t kMaxArchiveValues = 100'000;
constexpr uint64_t kMaxArchiveTextBytes = uint64_t{16} << 20;

enum class ArchiveClass : uint8_t { array, dictionary, string };

// A reference: the binary form's UID, or the XML form's {"CF$UID": n}.
std::optional<uint64_t> referenceIn(const PropertyList& value) {
    if (const PropertyListUID* uid = value.uid()) return uid->index;
    // A dictionary with a second key is not a reference, and a negative number is refused before
    // the cast, which would turn -1 into a huge index.
    if (const PropertyList::Dictionary* d = value.dictionary();
        d && d->size() == 1 && d->front().key == "CF$UID")
        if (const int64_t* n = std::get_if<int64_t>(&d->front().value.value); n && *n >= 0)
            return static_cast<uint64_t>(*n);
    return std::nullopt;
}

std::optional<ArchiveClass> classNamed(std::string_view name) {
    if (name == "NSArray" || name == "NSMutableArray") return ArchiveClass::array;
    if (name == "NSDictionary" || name == "NSMutableDictionary") return ArchiveClass::dictionary;
    if (name == "NSString" || name == "NSMutableString") return ArchiveClass::string;
    return std::nullopt;
}

// One walk over the graph: the path for cycles, the budget for sharing.
class ArchiveResolver {
  public:
    explicit ArchiveResolver(const PropertyList::Array& objects)
        : objects_(objects), onPath_(objects.size(), false) {}

    // Marks cover only the path from the root and are cleared on the way back, so two members may
    // share an object but none may contain itself. An array at 1 that lists a text at 2 twice
    // resolves 2 twice and spends 3 values; if 2 were an array referring back to 1, the result
    // would be nothing.
    std::optional<PreferenceValue> resolve(uint64_t index, int depth) {
        // The range test has to come first, as onPath_ is indexed with the same number. Depth
        // starts at 0, so 256 still passes and 257 doesn't; the 100,000th value passes and the
        // next one fails.
        if (index >= objects_.size() || onPath_[index] || depth > kMaxArchiveDepth ||
            ++values_ > kMaxArchiveValues)
            return std::nullopt;
        onPath_[index] = true;
        auto value = resolveObject(objects_[index], index, depth);
        onPath_[index] = false;
        return value;
    }

  private:
    std::optional<PreferenceValue> resolveObject(const PropertyList& object, uint64_t index,
                                                 int depth) {
        if (const std::string* text = object.string()) {
            // Index 0 is the archiver's nil.
            if (index == 0 && *text == "$null") return std::nullopt;
            // The same text at another index is ordinary text. A shared text is charged again at
            // each use, since each use makes a copy.
            return spend(text->size()) ? std::optional<PreferenceValue>(*text) : std::nullopt;
        }
        if (const int64_t* n = std::get_if<int64_t>(&object.value)) return PreferenceValue(*n);
        if (const double* d = std::get_if<double>(&object.value)) return PreferenceValue(*d);
        if (const bool* b = std::get_if<bool>(&object.value)) return PreferenceValue(*b);
        if (!object.dictionary()) return std::nullopt;
        const PropertyList* classRef = object.member("$class");
        auto kind = classRef ? classOf(*classRef) : std::nullopt;
        if (!kind) return std::nullopt;
        switch (*kind) {
            case ArchiveClass::string: {
                const PropertyList* text = object.member("NS.string");
                if (!text || !text->string() || !spend(text->string()->size())) return std::nullopt;
                return PreferenceValue(*text->string());
            }
            case ArchiveClass::array: {
                const PropertyList* members = object.member("NS.objects");
                if (!members || !members->array()) return std::nullopt;
                PreferenceValue::Array out;
                for (const PropertyList& member : *members->array()) {
                    auto ref = referenceIn(member);
                    auto value = ref ? resolve(*ref, depth + 1) : std::nullopt;
                    // One member that gives nothing, nil included, drops the whole array; leaving
                    // it out would shift the later members.
                    if (!value) return std::nullopt;
                    out.push_back(std::move(*value));
                }
                return PreferenceValue(std::move(out));
            }
            case ArchiveClass::dictionary: {
                const PropertyList* keys = object.member("NS.keys");
                const PropertyList* values = object.member("NS.objects");
                if (!keys || !values || !keys->array() || !values->array() ||
                    keys->array()->size() != values->array()->size())
                    return std::nullopt;
                PreferenceValue::Dictionary out;
                // Key i belongs to value i, which is why unequal lengths are refused above. Keys
                // resolve through the same budgets as values, so their text counts too. When two
                // keys have equal text, the later pair wins.
                for (size_t i = 0; i < keys->array()->size(); ++i) {
                    auto keyRef = referenceIn((*keys->array())[i]);
                    auto valueRef = referenceIn((*values->array())[i]);
                    auto key = keyRef ? resolve(*keyRef, depth + 1) : std::nullopt;
                    auto value = valueRef ? resolve(*valueRef, depth + 1) : std::nullopt;
                    if (!key || !key->text() || !value) return std::nullopt;
                    out.insert_or_assign(*key->text(), std::move(*value));
                }
                return PreferenceValue(std::move(out));
            }
        }
        return std::nullopt;
    }

    // The class a "$class" reference names: {"$classname": text, "$classes":
    // [text, ...]} holding the name, which must be one of the allowed ones.
    std::optional<ArchiveClass> classOf(const PropertyList& classRef) const {
        auto ref = referenceIn(classRef);
        if (!ref || *ref >= objects_.size()) return std::nullopt;
        const PropertyList& description = objects_[*ref];
        const PropertyList* name = description.member("$classname");
        const PropertyList* chain = description.member("$classes");
        if (!name || !name->string() || !chain || !chain->array()) return std::nullopt;
        bool listed = false;
        for (const PropertyList& entry : *chain->array()) {
            if (!entry.string()) return std::nullopt;
            listed = listed || *entry.string() == *name->string();
        }
        if (!listed) return std::nullopt;
        return classNamed(*name->string());
    }

    // Adds before comparing: a total of exactly 16 MiB passes and one byte more fails. The total
    // never goes down, so it holds for the whole walk.
    bool spend(uint64_t bytes) {
        textBytes_ += bytes;
        return textBytes_ <= kMaxArchiveTextBytes;
    }

    // Borrowed from the archive's root_, which has to outlive the resolver; decode() makes one for
    // a single call.
    const PropertyList::Array& objects_;
    std::vector<bool> onPath_;
    uint64_t values_ = 0;
    uint64_t textBytes_ = 0;
};

}  // namespace

std::optional<KeyedArchive> KeyedArchive::open(std::string_view bytes) {
    auto root = decodePropertyList(bytes);
    if (!root) return std::nullopt;
    const PropertyList* objects = root->member("$objects");
    const PropertyList* top = root->member("$top");
    if (!objects || !objects->array() || !top || !top->dictionary()) return std::nullopt;
    return KeyedArchive(std::move(*root));
}

std::optional<PreferenceValue> KeyedArchive::decode(std::string_view key) const {
    const PropertyList* entry = root_.member("$top")->member(key);
    auto ref = entry ? referenceIn(*entry) : std::nullopt;
    if (!ref) return std::nullopt;
    return ArchiveResolver(*root_.member("$objects")->array()).resolve(*ref, 0);
}

}  // namespace kel
