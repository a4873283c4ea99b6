/*
 * Compiles a user's pattern once and runs searches with matchers borrowed from a mutex-guarded
 * pool. A search takes an idle matcher or makes one, points it at the text, and detaches it from
 * text and token before giving it back. Cancellation arrives through a thread-local pointer set by
 * CancellationScope, which ICU's callback polls during the match.
 */
#include "model/UserRegex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "model/Text.h"

namespace kel {

namespace {
// Limits the idle matchers kept, not the searches running at once.
constexpr size_t kMaxPooledMatchers = 64;

// The token of this thread's innermost CancellationScope.
thread_local const CancellationToken* scopeToken = nullptr;

// ICU calls this every time unit of matching; false stops the match.
UBool keepMatching(const void* token, int32_t) {
    return !static_cast<const CancellationToken*>(token)->isCancelled();
}
}  // namespace

UserRegex::CancellationScope::CancellationScope(const CancellationToken& token)
    : previous_(scopeToken) {
    scopeToken = &token;
}

UserRegex::CancellationScope::~CancellationScope() {
    // Restoring the saved token makes nesting work, provided scopes end in reverse order on the
    // thread that opened them.
    scopeToken = previous_;
}

std::shared_ptr<const UserRegex> UserRegex::compile(std::string_view pattern, bool caseInsensitive,
                                                    int32_t timeLimit) {
    std::shared_ptr<UserRegex> regex(new UserRegex());
    regex->pattern_ = std::string(pattern);
    regex->caseInsensitive_ = caseInsensitive;
    regex->timeLimit_ = timeLimit;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(lossyUtf8(pattern));
    regex->compiled_.reset(icu::RegexPattern::compile(
        source, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !regex->compiled_) return nullptr;
    return regex;
}

// Defined here because the header only forward-declares the ICU classes, and unique_ptr needs them
// complete to delete them.
UserRegex::~UserRegex() = default;

bool UserRegex::search(std::string_view text) const {
    std::unique_ptr<icu::RegexMatcher> matcher;
    {
        // The lock covers only the pool access, so matches on different threads run in parallel.
        std::lock_guard<std::mutex> guard(poolLock_);
        if (!pool_.empty()) {
            matcher = std::move(pool_.back());
            pool_.pop_back();
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher) {
        // The matcher refers to compiled_, so it must not outlive this object.
        matcher.reset(compiled_->matcher(status));
        if (U_FAILURE(status) || !matcher) return false;
        // Set once per matcher; a pooled one keeps its limit, as timeLimit_ does not change after
        // compile.
        matcher->setTimeLimit(timeLimit_, status);
        if (U_FAILURE(status)) return false;
    }
    // The UText reads the bytes in place, so the repaired copy must live until the matcher is
    // detached.
    std::string valid;
    std::string_view input = text;
    if (!isValidUtf8(text)) {
        valid = lossyUtf8(text);
        input = valid;
    }
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, input.data(), static_cast<int64_t>(input.size()), &status);
    bool found = false;
    const CancellationToken* token = scopeToken;
    if (token && token->canBeCancelled()) matcher->setMatchCallback(keepMatching, token, status);
    // status also carries a failure to open the text or set the callback; the match is then
    // skipped and the result is false.
    if (U_SUCCESS(status)) {
        matcher->reset(&utext);
        found = matcher->find(0, status);
        // The time limit, the stack limit or the caller's cancellation.
        if (U_FAILURE(status)) found = false;
    }
    if (token && token->canBeCancelled()) {
        // A pooled matcher keeps no pointer to this caller's token.
        UErrorCode callbackStatus = U_ZERO_ERROR;
        matcher->setMatchCallback(nullptr, nullptr, callbackStatus);
    }
    // The pooled matcher must not keep pointing at the caller's text.
    UErrorCode emptyStatus = U_ZERO_ERROR;
    UText empty = UTEXT_INITIALIZER;
    utext_openUTF8(&empty, "", 0, &emptyStatus);
    matcher->reset(&empty);
    utext_close(&empty);
    utext_close(&utext);
    std::lock_guard<std::mutex> guard(poolLock_);
    // With the pool full, the matcher is destroyed on return.
    if (pool_.size() < kMaxPooledMatchers) pool_.push_back(std::move(matcher));
    return found;
}

}  // namespace kel
