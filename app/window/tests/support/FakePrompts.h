// Prompts and desktop fakes for the window's tests: every question is
// recorded and answered from a script at once (no event loop), or kept
// pending for the test to answer later.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/window/Desktop.h"
#include "app/window/Prompts.h"

namespace kel::testing {

// Every method records its question before it answers, so a test can check what was asked even
// while the prompt is pending. A scripted answer reaches the callback before the method returns,
// so code under test must cope with being called back that early.
class FakePrompts : public Prompts {
  public:
    std::vector<Alert> alerts;
    std::vector<Confirmation> confirmations;
    std::vector<OpenPanel> panels;
    std::vector<SavePanel> savePanels;
    int beeps = 0;

    // Scripted answers, used in order; without one a prompt stays pending.
    std::deque<AlertAnswer> alertAnswers;
    std::deque<bool> confirmAnswers;
    std::deque<OpenPanelAnswer> panelAnswers;
    // Without one a save panel answers as cancelled.
    std::deque<SavePanelAnswer> saveAnswers;

    // Prompts waiting for an answer, oldest first.
    std::deque<std::function<void(AlertAnswer)>> pendingAlerts;
    std::deque<std::function<void(OpenPanelAnswer)>> pendingPanels;

    void ask(const Alert& alert, std::function<void(AlertAnswer)> done) override {
        alerts.push_back(alert);
        if (alertAnswers.empty()) {
            pendingAlerts.push_back(std::move(done));
            return;
        }
        // The answer is copied and removed before the callback runs: the callback may ask again,
        // and that nested question has to get the next answer.
        AlertAnswer answer = alertAnswers.front();
        alertAnswers.pop_front();
        done(answer);
    }
    void beep() override { ++beeps; }
    // Unlike ask(), this never stays pending: with no scripted answer it answers false at once.
    void confirm(const Confirmation& question, std::function<void(bool)> done) override {
        confirmations.push_back(question);
        // The check for an empty queue comes first because front() on an empty deque is undefined.
        bool answer = !confirmAnswers.empty() && confirmAnswers.front();
        if (!confirmAnswers.empty()) confirmAnswers.pop_front();
        done(answer);
    }
    void chooseItems(const OpenPanel& panel, std::function<void(OpenPanelAnswer)> done) override {
        panels.push_back(panel);
        if (panelAnswers.empty()) {
            pendingPanels.push_back(std::move(done));
            return;
        }
        OpenPanelAnswer answer = panelAnswers.front();
        panelAnswers.pop_front();
        done(answer);
    }

    void chooseSaveLocation(const SavePanel& panel,
                            std::function<void(SavePanelAnswer)> done) override {
        savePanels.push_back(panel);
        // Stays as constructed when nothing is scripted.
        SavePanelAnswer answer;
        if (!saveAnswers.empty()) {
            answer = saveAnswers.front();
            saveAnswers.pop_front();
        }
        done(answer);
    }

    // Answers the oldest pending alert with its first button.
    void dismissAlert() {
        // Needs at least one pending alert. The callback is moved out and its entry removed before
        // the call, because answering can show the next alert at once, which adds to this same
        // queue.
        auto done = std::move(pendingAlerts.front());
        pendingAlerts.pop_front();
        done(AlertAnswer{AlertAnswer::kFirstButton, {}});
    }
};

// Carries nothing out: each call becomes one line in `calls`, in order, so a test can compare the
// whole sequence, such as "copy text /home/u/reports".
class FakeDesktop : public Desktop {
  public:
    std::vector<std::string> calls;

    bool open(const FilePath& item) override {
        calls.push_back("open " + item.bytes());
        return true;
    }
    bool openLink(const std::string& url) override {
        calls.push_back("open link " + url);
        return true;
    }
    void reveal(const FilePath& item) override { calls.push_back("reveal " + item.bytes()); }
    void revealAll(const std::vector<FilePath>& items) override {
        std::string line = "reveal all";
        for (const FilePath& item : items) line += " " + item.bytes();
        calls.push_back(line);
    }
    FilePath moveToTrash(const FilePath& item) override {
        // Recorded before the refusal, so an attempt that throws still appears in `calls`.
        calls.push_back("trash " + item.bytes());
        if (refuseTrash) throw std::runtime_error("The item couldn\u2019t be moved.");
        // Only the name is kept: /data/a.txt gives /trash/files/a.txt.
        return FilePath("/trash/files/" + std::string(item.lastComponent()));
    }
    void copyText(const std::string& text) override { calls.push_back("copy text " + text); }
    void copyFiles(const std::vector<FilePath>& items) override {
        std::string line = "copy files";
        for (const FilePath& item : items) line += " " + item.bytes();
        calls.push_back(line);
    }

    bool refuseTrash = false;
};

}  // namespace kel::testing
