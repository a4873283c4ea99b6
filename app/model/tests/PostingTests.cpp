/*
 * Runs jobs on a thread pool through runInBackground and checks what reaches the callback: a
 * value, a thrown exception carried as an error, or nothing when the result is stale or its
 * receiver is gone. Results arrive through the main event loop, so the test pumps it after the
 * pool has finished.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QThreadPool>

#include <stdexcept>

#include "app/model/Posting.h"
#include "app/model/tests/support/AppHarness.h"

namespace kel {
namespace {

using namespace kel::testing;

TEST(Posting, AppliesOnTheMainThreadWhileTheReceiverLivesAndIsCurrent) {
    QThreadPool pool;
    auto receiver = std::make_unique<QObject>();
    int serial = 1;
    std::vector<std::string> applied;
    auto record = [&](const char* name) {
        return [&applied, name](BackgroundResult<int> result) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            if (result.error) {
                try {
                    std::rethrow_exception(result.error);
                } catch (const std::exception& e) {
                    applied.push_back(std::string(name) + " " + e.what());
                }
                return;
            }
            applied.push_back(std::string(name) + " " + std::to_string(*result.value));
        };
    };
    runInBackground(
        pool, receiver.get(), [] { return 7; }, record("value"));
    runInBackground(
        pool, receiver.get(), []() -> int { throw std::runtime_error("failed"); }, record("error"));
    // A result whose key is no longer current is dropped.
    const int mine = serial;
    runInBackground(
        pool, receiver.get(), [] { return 8; }, record("stale"),
        [&serial, mine] { return serial == mine; });
    // The loop has not been pumped yet, so the 8 is still undelivered; its check then compares 2
    // with 1 and drops it.
    serial = 2;
    pool.waitForDone();
    ASSERT_TRUE(pumpUntil([&] { return applied.size() == 2; }));
    pumpFor(std::chrono::milliseconds(20));
    // The two jobs may finish in either order, so the texts are sorted first.
    std::sort(applied.begin(), applied.end());
    EXPECT_EQ(applied, (std::vector<std::string>{"error failed", "value 7"}));

    // A receiver gone before the result arrives: nothing runs.
    runInBackground(
        pool, receiver.get(), [] { return 9; }, record("late"));
    pool.waitForDone();
    // The job is done but its result still waits for the loop, so this tests the delivery.
    receiver.reset();
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(applied.size(), 2u);
}

}  // namespace
}  // namespace kel
