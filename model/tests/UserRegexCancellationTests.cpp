// A match of a user's regular expression stops soon after the caller's
// token is cancelled, even with a time limit far away.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "model/UserRegex.h"

namespace kel {
namespace {

using namespace std::chrono_literals;

TEST(UserRegexCancellation, AMatchStopsWhenTheScopesTokenIsCancelled) {
    // A limit of minutes: only the cancellation can end this match soon.
    auto regex = UserRegex::compile("(a+)+$", false, 10'000'000);
    ASSERT_TRUE(regex);
    const std::string text = std::string(60, 'a') + "!";
    CancellationSource source;
    const CancellationToken token = source.token();
    auto canceller = std::async(std::launch::async, [source] {
        std::this_thread::sleep_for(100ms);
        source.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    {
        UserRegex::CancellationScope scope(token);
        EXPECT_FALSE(regex->search(text));
    }
    canceller.wait();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // Outside the scope the pooled matcher answers as before.
    EXPECT_TRUE(regex->search("aaa"));
}

TEST(UserRegexCancellation, ATokenThatIsNeverCancelledChangesNothing) {
    auto regex = UserRegex::compile("^b.n", true);
    ASSERT_TRUE(regex);
    CancellationSource source;
    const CancellationToken token = source.token();
    UserRegex::CancellationScope scope(token);
    EXPECT_TRUE(regex->search("Banana"));
    EXPECT_FALSE(regex->search("apple"));
}

}  // namespace
}  // namespace kel
