// What the programs that measure the event loop share: a meter of the
// main thread's longest stall, loops that turn the event loop, and the
// process's memory figures.
#pragma once

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kel::bench {

// The longest gap between ticks of a 5 ms timer, beyond the 5 ms.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) {
                const double gap = double(now - last_) / 1e6 - kTickMs;
                worst_ = std::max(worst_, gap);
                double& phaseWorst = phases_[phase_];
                phaseWorst = std::max(phaseWorst, gap);
            }
            last_ = now;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        timer_.start(int(kTickMs));
    }
    void stop() { timer_.stop(); }
    double worstMs() const { return std::max(0.0, worst_); }
    // Gaps from now on count toward `name` as well, so the report can say
    // which step stalled.
    void setPhase(std::string name) {
        phase_ = std::move(name);
        phaseOrder_.push_back(phase_);
    }
    double phaseMs(const std::string& name) const {
        auto it = phases_.find(name);
        return it == phases_.end() ? 0.0 : std::max(0.0, it->second);
    }
    const std::vector<std::string>& phases() const { return phaseOrder_; }
    void printPhases() const {
        for (const std::string& name : phaseOrder_)
            std::printf("  %-12s %.1f ms\n", name.c_str(), phaseMs(name));
    }

  private:
    static constexpr double kTickMs = 5;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double worst_ = 0;
    std::string phase_;
    std::vector<std::string> phaseOrder_;
    std::map<std::string, double> phases_;
};

inline void pumpUntil(const std::function<bool()>& done, int timeoutMs = 600000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline void pumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The resident memory of the process's own (anonymous) pages now, without
// the mapped library's pages that the page cache can take back.
inline double anonymousRssMB() {
    double kb = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "RssAnon: %lf kB", &kb) == 1) break;
        std::fclose(status);
    }
    return kb / 1024.0;
}

// The largest anonymous resident memory seen every 50 ms while it runs
// (the kernel keeps a peak of the total only, mapped files included).
class AnonymousRssPeak {
  public:
    AnonymousRssPeak() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { sample(); });
        timer_.start(50);
        sample();
    }
    void sample() { peak_ = std::max(peak_, anonymousRssMB()); }
    double peakMB() {
        sample();
        return peak_;
    }

  private:
    QTimer timer_;
    double peak_ = 0;
};

inline double peakRssMB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace kel::bench
