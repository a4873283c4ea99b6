// The stall timer of the window benchmarks: a timer that should fire every
// 5 ms on the main thread; the longest gap between two ticks beyond the
// 5 ms is the longest the event loop was kept from running. Phases name
// the step a gap falls into, so a report can say which step stalled.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kel::bench {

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
    // Gaps from now on count toward `name` as well.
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

}  // namespace kel::bench
