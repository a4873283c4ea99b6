// Read access to the payloads of filter nodes, for code that has already
// checked a node's case.
#pragma once

#include <vector>

#include "model/FileQuery.h"

namespace kel::filterparts {

inline bool isAndOrOr(const QueryFilter& f) {
    return f.nodeCase() == QueryFilter::Case::and_ || f.nodeCase() == QueryFilter::Case::or_;
}

// The members of an `and` or `or` node; empty for any other node.
inline const std::vector<QueryFilter>& members(const QueryFilter& f) {
    static const std::vector<QueryFilter> none;
    if (auto a = f.as<QueryFilter::And>()) return a->members;
    if (auto o = f.as<QueryFilter::Or>()) return o->members;
    return none;
}

// The inner filter of a `not` node.
inline const QueryFilter& inner(const QueryFilter& f) {
    return *f.as<QueryFilter::Not>()->inner;
}

inline const std::vector<FileKind>& kinds(const QueryFilter& f) {
    return f.as<QueryFilter::Kind>()->kinds;
}

inline const std::vector<std::string>& extensions(const QueryFilter& f) {
    return f.as<QueryFilter::Extensions>()->extensions;
}

inline const ColumnPredicate& predicate(const QueryFilter& f) {
    return *f.as<ColumnPredicate>();
}

}  // namespace kel::filterparts
