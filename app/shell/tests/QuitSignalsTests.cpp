/*
 * Raises three signals whose default action would end the process, then runs the Qt event loop
 * until the watcher has reported them in the order raised, or ten seconds have passed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <signal.h>

#include <vector>

#include "app/shell/QuitSignals.h"

namespace kel {
namespace {

TEST(QuitSignals, EachSignalArrivesOnTheMainThreadInsteadOfEndingTheProcess) {
    std::vector<int> received;
    {
        // Lives in an inner block, so the watcher is gone before the results are compared.
        QuitSignals watcher([&](int signal) { received.push_back(signal); });
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::raise(signal);
        QElapsedTimer clock;
        clock.start();
        while (received.size() < 3 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
}

}  // namespace
}  // namespace kel
