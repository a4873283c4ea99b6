/*
 * Turns property values into display text or JSON by trying each kind in turn and recursing into
 * nested values, and finds dictionary entries without copying them.
 */
#include "metadata/ImageProperties.h"

namespace kel {

std::string PropertyValue::description() const {
    if (const NumberValue* n = number()) return n->description();
    if (const std::string* t = text()) return *t;
    if (const List* l = list()) {
        std::string joined;
        for (size_t i = 0; i < l->size(); ++i) {
            if (i > 0) joined += ", ";
            // Nested lists lose their grouping: 1 followed by the list 2, 3 reads "1, 2, 3".
            joined += (*l)[i].description();
        }
        return joined;
    }
    return "{…}";
}

Json PropertyValue::toJson() const {
    if (const NumberValue* n = number()) {
        if (n->isInteger()) return Json(n->int64Value());
        return Json(n->doubleValue());
    }
    if (const std::string* t = text()) return Json(*t);
    if (const List* l = list()) {
        Json out = Json::array();
        for (const PropertyValue& v : *l) out.push_back(v.toJson());
        return out;
    }
    Json out = Json::object();
    // The dereference needs no check because the other three kinds have already returned.
    for (const auto& [key, v] : *dictionary()) out[key] = v.toJson();
    return out;
}

const PropertyValue* lookup(const PropertyDictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    // The pointer refers into the dictionary itself, so it must not outlive that entry.
    return it == dictionary.end() ? nullptr : &it->second;
}

const PropertyDictionary* lookupDictionary(const PropertyDictionary& dictionary,
                                           std::string_view key) {
    const PropertyValue* v = lookup(dictionary, key);
    return v ? v->dictionary() : nullptr;
}

}  // namespace kel
