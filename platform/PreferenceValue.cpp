/*
 * Converts a preference value leniently to a number or truth value, and to and from JSON. JSON has
 * no type for bytes, so these travel as an object with a single tag key, and a dictionary that
 * could be mistaken for a tagged object is wrapped in a tag of its own. Reading undoes both and
 * drops what has no counterpart, while excessive nesting voids the whole value.
 */
#include "platform/PreferenceValue.h"

#include <cmath>
#include <limits>

#include "model/Text.h"
#include "platform/Base64.h"

namespace kel {
namespace {

constexpr const char* kDataTag = "$data";
constexpr const char* kDictionaryTag = "$dict";

std::optional<double> numericText(const std::string& text) {
    if (auto i = parseInt64(text)) return static_cast<double>(*i);
    return parseCLocaleDouble(text);
}

int64_t clampedInteger(double d) {
    if (std::isnan(d)) return 0;
    // The bound is 2^63, the nearest double to the largest int64_t, which has no exact double.
    // Casting a value at or beyond it would be undefined, so it is clamped first.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);  // toward zero
}

}  // namespace

int64_t PreferenceValue::integerValue() const {
    switch (type()) {
        case Type::integer:
            return std::get<int64_t>(value_);
        case Type::real:
            return clampedInteger(std::get<double>(value_));
        case Type::boolean:
            return std::get<bool>(value_) ? 1 : 0;
        case Type::string: {
            const std::string& t = std::get<std::string>(value_);
            // Whole numbers are tried first because a double would round large ones:
            // 9007199254740993 would become 9007199254740992. Other numbers are cut toward zero,
            // so "3.9" gives 3.
            if (auto i = parseInt64(t)) return *i;
            if (auto d = parseCLocaleDouble(t)) return clampedInteger(*d);
            return 0;
        }
        default:
            return 0;
    }
}

double PreferenceValue::doubleValue() const {
    switch (type()) {
        case Type::integer:
            return static_cast<double>(std::get<int64_t>(value_));
        case Type::real:
            return std::get<double>(value_);
        case Type::boolean:
            return std::get<bool>(value_) ? 1 : 0;
        case Type::string:
            return numericText(std::get<std::string>(value_)).value_or(0);
        default:
            return 0;
    }
}

bool PreferenceValue::boolValue() const {
    switch (type()) {
        case Type::integer:
            return std::get<int64_t>(value_) != 0;
        case Type::real:
            return std::get<double>(value_) != 0;
        case Type::boolean:
            return std::get<bool>(value_);
        case Type::string: {
            const std::string& t = std::get<std::string>(value_);
            std::string lower = asciiLowercased(t);
            if (lower == "true" || lower == "yes") return true;
            // Any number other than zero is true, so "0.5" is true although its integer value is
            // 0. Text that is no number is false.
            auto d = numericText(t);
            return d && *d != 0;
        }
        default:
            return false;
    }
}

bool PreferenceValue::isEmpty() const {
    switch (type()) {
        case Type::string:
            return std::get<std::string>(value_).empty();
        case Type::data:
            return std::get<Data>(value_).bytes.empty();
        case Type::array:
            return std::get<Array>(value_).empty();
        case Type::dictionary:
            return std::get<Dictionary>(value_).empty();
        // Numbers and booleans are never empty, not even 0 or false.
        default:
            return false;
    }
}

Json PreferenceValue::toJson() const {
    switch (type()) {
        case Type::string:
            return std::get<std::string>(value_);
        case Type::integer:
            return std::get<int64_t>(value_);
        case Type::real:
            return std::get<double>(value_);
        case Type::boolean:
            return std::get<bool>(value_);
        case Type::data: {
            Json tagged = Json::object();
            tagged[kDataTag] = base64Encoded(std::get<Data>(value_).bytes);
            return tagged;
        }
        case Type::array: {
            Json out = Json::array();
            for (const PreferenceValue& v : std::get<Array>(value_)) out.push_back(v.toJson());
            return out;
        }
        case Type::dictionary: {
            const Dictionary& d = std::get<Dictionary>(value_);
            Json out = Json::object();
            for (const auto& [key, v] : d) out[key] = v.toJson();
            // A lone key starting with "$" could be read back as a tag: {"$data": "x"} would turn
            // into bytes. It is written as {"$dict": {"$data": "x"}} instead. Larger dictionaries
            // need no wrapping, since the reader looks for tags only in objects with one member.
            if (d.size() == 1 && !d.begin()->first.empty() && d.begin()->first[0] == '$') {
                Json wrapped = Json::object();
                wrapped[kDictionaryTag] = std::move(out);
                return wrapped;
            }
            return out;
        }
    }
    return Json();
}

namespace {

// Recursion is bounded by kMaxJsonDepth: a value nested deeper (a file from
// outside) gives nothing at all instead of exhausting the stack.
std::optional<PreferenceValue> boundedFromJson(const Json& json, int depth, bool& tooDeep) {
    using Array = PreferenceValue::Array;
    using Dictionary = PreferenceValue::Dictionary;
    // The flag is shared by the whole recursion: once set, every further call returns at once, and
    // fromJson() discards the partly built result. A value at exactly kMaxJsonDepth is still
    // accepted.
    if (depth > kMaxJsonDepth) tooDeep = true;
    if (tooDeep) return std::nullopt;
    switch (json.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return std::nullopt;
        case Json::value_t::string:
            return PreferenceValue(json.get<std::string>());
        case Json::value_t::boolean:
            return PreferenceValue(json.get<bool>());
        case Json::value_t::number_integer:
            return PreferenceValue(json.get<int64_t>());
        case Json::value_t::number_unsigned: {
            uint64_t u = json.get<uint64_t>();
            // Beyond the int64_t range the value becomes a real and may lose its low digits:
            // 18446744073709551615 is kept as about 1.8446744073709552e19.
            if (u > uint64_t(std::numeric_limits<int64_t>::max()))
                return PreferenceValue(static_cast<double>(u));
            return PreferenceValue(static_cast<int64_t>(u));
        }
        case Json::value_t::number_float:
            return PreferenceValue(json.get<double>());
        case Json::value_t::binary:
            return PreferenceValue::data(
                std::string(json.get_binary().begin(), json.get_binary().end()));
        case Json::value_t::array: {
            Array out;
            // Elements that give nothing are left out and later ones move up, so [1, null, 2]
            // becomes an array of two.
            for (const Json& element : json)
                if (auto v = boundedFromJson(element, depth + 1, tooDeep))
                    out.push_back(std::move(*v));
            return PreferenceValue(std::move(out));
        }
        case Json::value_t::object: {
            if (json.size() == 1) {
                auto it = json.begin();
                if (it.key() == kDataTag && it.value().is_string()) {
                    if (auto bytes = base64Decoded(it.value().get<std::string>()))
                        return PreferenceValue::data(std::move(*bytes));
                    // A data tag with bad base64 gives nothing, rather than a dictionary with a
                    // "$data" key.
                    return std::nullopt;
                }
                // Members are read straight from the inner object, which is not itself checked for
                // tags; that is how a wrapped "$data" key stays an ordinary key. The wrapper adds
                // no level to the depth.
                if (it.key() == kDictionaryTag && it.value().is_object()) {
                    Dictionary out;
                    for (auto member = it.value().begin(); member != it.value().end(); ++member)
                        if (auto v = boundedFromJson(member.value(), depth + 1, tooDeep))
                            out[member.key()] = std::move(*v);
                    return PreferenceValue(std::move(out));
                }
            }
            // An object with one member also ends up here when its tag has the wrong kind of
            // value, such as {"$data": 5}, and is kept as a plain dictionary.
            Dictionary out;
            for (auto member = json.begin(); member != json.end(); ++member)
                if (auto v = boundedFromJson(member.value(), depth + 1, tooDeep))
                    out[member.key()] = std::move(*v);
            return PreferenceValue(std::move(out));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<PreferenceValue> PreferenceValue::fromJson(const Json& json) {
    bool tooDeep = false;
    auto value = boundedFromJson(json, 0, tooDeep);
    // The outer containers still return a value after the limit was hit inside them, so the flag
    // has to be checked here.
    if (tooDeep) return std::nullopt;
    return value;
}

}  // namespace kel
