// Answers the column alerts from a script, at once, and records what was
// asked and how often it beeped.
#pragma once

#include <deque>

#include "app/list/ColumnPrompts.h"

namespace kel {

class ScriptedColumnPrompts : public ColumnPrompts {
  public:
    void ask(const ColumnAlert& alert, std::function<void(ColumnAlertAnswer)> done) override {
        asked.push_back(alert);
        if (holdAnswers) {
            held.push_back(std::move(done));
            return;
        }
        ColumnAlertAnswer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        done(answer);
    }
    void beep() override { ++beeps; }

    std::deque<ColumnAlertAnswer> answers;
    std::vector<ColumnAlert> asked;
    int beeps = 0;
    // Keeps the completions instead of answering (a dialog left open).
    bool holdAnswers = false;
    std::vector<std::function<void(ColumnAlertAnswer)>> held;
};

}  // namespace kel
