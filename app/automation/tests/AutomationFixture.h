// A model over a temporary library for the automation's tests: real scans
// of real folders (or scripted ones), fake disks when asked, an English
// locale, and waiting for an action's future while the event loop runs.
#pragma once

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QFuture>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/automation/AppActionHost.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/FakeDisks.h"
#include "app/model/tests/support/ScanFakes.h"
#include "app/values/ValueFormatter.h"
#include "testing/TempTree.h"
#include "usecases/ActionFutures.h"
#include "usecases/Automation.h"

namespace kel::testing {

// What a finished future gave: its value, or its failure's message.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;
    std::exception_ptr failure;
};

// Runs the event loop until `future` has finished; its outcome.
template <class T>
Outcome<T> await(QFuture<T> future) {
    EXPECT_TRUE(pumpUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)))
        << "the action never ended";
    Outcome<T> outcome;
    try {
        outcome.value = actions::outcomeOf(future);
    } catch (const std::exception& e) {
        outcome.error = e.what();
        outcome.failure = std::current_exception();
    }
    return outcome;
}
template <>
struct Outcome<void> {
    bool done = false;
    std::string error;
};
inline Outcome<void> await(QFuture<void> future) {
    EXPECT_TRUE(pumpUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
    Outcome<void> outcome;
    try {
        actions::outcomeOf(future);
        outcome.done = true;
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

// ICU's default locale is en_US while it lives.
class EnglishLocale {
  public:
    EnglishLocale() : previous_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    ~EnglishLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

  private:
    icu::Locale previous_;
};

struct AutomationFixture {
    EnglishLocale locale;
    TemporaryFolder library{"kelautomation"};
    TempTree tree;
    FakeServices fakes;
    std::unique_ptr<FakeDisks> disks;  // the real system when null
    std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
    ValueFormatter formatter{SizeUnit::automatic, "en_US"};
    std::unique_ptr<AppModel> model;

    AppModel& make(ScanSession::EventSource source = {}) {
        AppServices s = fakes.make(library.file("Library.sqlite"));
        if (disks) s.bookmarks = disks.get();
        s.scans.eventSource = std::move(source);
        s.scans.access = access;
        model = readyModel(s);
        return *model;
    }
    // The model as the actions' host, byte counts by the fixture's
    // formatter.
    std::shared_ptr<ActionHost> host() { return appActionHost(*model, &formatter); }
    Automation automation(CancellationToken cancel = {}) {
        Automation::Services services;
        services.calendar = Calendar::utc();
        services.cancel = cancel;
        return Automation(host(), services);
    }
    // A scan of `folder` through the action (with `profile` for a new
    // folder); its list.
    KelvaneInfo scan(const FilePath& folder, std::optional<ScanProfile> profile = {}) {
        Outcome<KelvaneInfo> done = await(automation().scanFolderAndWait(folder, profile));
        EXPECT_TRUE(done.value) << done.error;
        return done.value.value_or(KelvaneInfo());
    }
    // The same with a profile that calculates checksums.
    KelvaneInfo scanWithChecksums(const FilePath& folder) {
        ScanProfile checksums = profileNamed("Audit");
        checksums.calculateChecksums = true;
        return scan(folder, checksums);
    }
};

}  // namespace kel::testing
