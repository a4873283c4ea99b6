// The one way the extractor makes a blocking read (attributes, image
// properties, page counts): under the scan's blocking-call gate when there
// is one, so that a read that hangs costs the item its value and a flag
// instead of stalling the scan; directly on the calling thread otherwise.
#pragma once

#include <functional>
#include <optional>

#include "metadata/ExtractionScope.h"
#include "metadata/MediaGate.h"
#include "model/FileRecord.h"

namespace kel {

// The body is copied and may outlive the call when the gate abandons it:
// it must own what it uses. It runs in the caller's extraction scope, so
// that it reuses what the extraction knows of its item. The body's result,
// or nothing when the gate gave up (time-out or skip: metadataTimedOut is
// added to `issues`) or the caller was cancelled (no flag). Without a gate
// no flag is ever set.
template <typename T>
std::optional<T> callBlocking(std::function<std::optional<T>()> body, MediaGate* gate,
                              RecordIssues& issues, const CancellationToken& cancel = {}) {
    if (!gate) return body();
    auto inScope = [facts = ExtractionScope::current(),
                    body = std::move(body)](const CancellationToken&) {
        ExtractionScope scope(facts);
        return body();
    };
    auto outcome = gate->run<std::optional<T>>(std::move(inScope), cancel);
    switch (outcome.kind) {
        case MediaGate::OutcomeCase::done:
            return std::move(*outcome.value);
        case MediaGate::OutcomeCase::timedOut:
        case MediaGate::OutcomeCase::skipped:
            issues.insert(RecordIssues::metadataTimedOut());
            return std::nullopt;
        case MediaGate::OutcomeCase::cancelled:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kel
