// One typed value of the preferences: text, integer, double, Boolean, data
// (raw bytes), array or dictionary. The types stay distinct through a write
// and a read: an integer does not come back as a double, data does not come
// back as text. Dictionaries keep their keys in byte order, so every walk
// over one is deterministic. A plain value, safe to copy between threads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/Json.h"

namespace kel {

class PreferenceValue {
  public:
    enum class Type : uint8_t { string, integer, real, boolean, data, array, dictionary };

    // Raw bytes, kept apart from text.
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    using Array = std::vector<PreferenceValue>;
    using Dictionary = std::map<std::string, PreferenceValue>;

    PreferenceValue() : value_(std::string()) {}
    PreferenceValue(std::string text) : value_(std::move(text)) {}
    PreferenceValue(const char* text) : value_(std::string(text)) {}
    PreferenceValue(int64_t number) : value_(number) {}
    PreferenceValue(int number) : value_(int64_t(number)) {}
    PreferenceValue(double number) : value_(number) {}
    PreferenceValue(bool flag) : value_(flag) {}
    PreferenceValue(Data data) : value_(std::move(data)) {}
    PreferenceValue(Array array) : value_(std::move(array)) {}
    PreferenceValue(Dictionary dictionary) : value_(std::move(dictionary)) {}

    static PreferenceValue data(std::string bytes) {
        return PreferenceValue(Data{std::move(bytes)});
    }

    Type type() const { return static_cast<Type>(value_.index()); }
    // An integer, a double or a Boolean: what files written by other
    // systems' number objects hold.
    bool isNumber() const {
        return type() == Type::integer || type() == Type::real || type() == Type::boolean;
    }

    // The value of its own type, else nothing.
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const Data* dataValue() const { return std::get_if<Data>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    // Numeric reads convert a number, a Boolean or numeric text (C locale);
    // anything else reads as 0 or false.
    int64_t integerValue() const;
    double doubleValue() const;
    bool boolValue() const;

    // Empty text, data, array or dictionary: a preference holding it is
    // removed instead.
    bool isEmpty() const;

    // The file form: data as {"$data": base64}; a dictionary whose only key
    // starts with "$" is wrapped as {"$dict": {...}} so it can't be taken
    // for a tagged value.
    Json toJson() const;
    // Nothing for JSON null and for a value nested deeper than
    // kMaxJsonDepth (model/Json.h); every other JSON value has a preference
    // form.
    static std::optional<PreferenceValue> fromJson(const Json& json);

    bool operator==(const PreferenceValue&) const = default;

  private:
    std::variant<std::string, int64_t, double, bool, Data, Array, Dictionary> value_;
};

}  // namespace kel
