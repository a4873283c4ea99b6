// A regular expression typed by a user, compiled once with ICU (the syntax
// of the platform's regular expressions) and matched from any number of
// threads. Every match runs under a time limit, so a pathological pattern
// such as "(a+)+$" cannot stall a scan or a view: a match that runs out of
// time counts as no match.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "model/Cancellation.h"

U_NAMESPACE_BEGIN
class RegexPattern;
class RegexMatcher;
U_NAMESPACE_END

namespace kel {

class UserRegex {
  public:
    // ICU's match-time unit is roughly a millisecond of matching.
    static constexpr int32_t kDefaultTimeLimit = 250;

    // Nothing when `pattern` is not a valid expression.
    static std::shared_ptr<const UserRegex> compile(std::string_view pattern, bool caseInsensitive,
                                                    int32_t timeLimit = kDefaultTimeLimit);
    ~UserRegex();

    const std::string& pattern() const { return pattern_; }
    bool caseInsensitive() const { return caseInsensitive_; }

    // Whether the expression matches anywhere in `text` (UTF-8; ill-formed
    // bytes count as U+FFFD). False when the time limit runs out.
    bool search(std::string_view text) const;

    // While alive, a match made on this thread also gives up (as no match)
    // within about a millisecond of matching after `token` is cancelled.
    // The caller looks at its token after the match and drops the answer.
    // Scopes nest; the token must outlive the scope.
    class CancellationScope {
      public:
        explicit CancellationScope(const CancellationToken& token);
        ~CancellationScope();
        CancellationScope(const CancellationScope&) = delete;
        CancellationScope& operator=(const CancellationScope&) = delete;

      private:
        const CancellationToken* previous_;
    };

  private:
    UserRegex() = default;

    std::string pattern_;
    bool caseInsensitive_ = false;
    int32_t timeLimit_ = kDefaultTimeLimit;
    std::unique_ptr<icu::RegexPattern> compiled_;
    // Matchers are not thread-safe; idle ones wait here for the next call.
    mutable std::mutex poolLock_;
    mutable std::vector<std::unique_ptr<icu::RegexMatcher>> pool_;
};

}  // namespace kel
