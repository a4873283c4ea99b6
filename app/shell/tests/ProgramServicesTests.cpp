/*
 * Checks the services the real program is built with, without touching the user's configuration.
 * servicesIn builds them while XDG_CONFIG_HOME points to a temporary folder; the tests then call
 * the migration on preferences held in memory, or put the real export factory among otherwise fake
 * services and build a model from them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/export/ExportController.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/shell/ProgramServices.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::FakeServices;
using testing::readyModel;
using testing::TemporaryFolder;

// The program's services, read with the configuration in a folder of its own.
AppServices servicesIn(const TemporaryFolder& config) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // A copy, since the setenv below may overwrite or free the text that saved points to. After
    // that saved only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    AppServices services = programServices();
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    return services;
}

TEST(ProgramServices, TheLegacyMigrationLeavesItsMark) {
    TemporaryFolder config;
    AppServices services = servicesIn(config);
    ASSERT_TRUE(services.migrate);
    EXPECT_TRUE(services.restoreSession);
    auto prefs = Preferences::inMemory();
    services.migrate(*prefs);
    EXPECT_EQ(prefs->integer("Migrated3xVersion"), 1);
    EXPECT_TRUE(prefs->data("Migrated3xReport"));
}

TEST(ProgramServices, TheModelOwnsAnExportControllerThatTellsItWhenAJobRuns) {
    TemporaryFolder config;
    TemporaryFolder folder;
    FakeServices fakes;
    AppServices services = fakes.make(folder.file("Library.sqlite"));
    // Only the export factory is the real one. It's called after servicesIn has already put the
    // environment back.
    services.makeExports = servicesIn(config).makeExports;
    ASSERT_TRUE(services.makeExports);
    auto model = readyModel(std::move(services));
    ExportController& exports = model->exports();
    EXPECT_EQ(exports.app(), model.get());
    EXPECT_FALSE(exports.job());
    EXPECT_FALSE(model->isExportRunning());

    // While a job runs the library isn't compacted.
    exports.setJob(ExportController::Job{"Export", 0, 1});
    EXPECT_TRUE(model->isExportRunning());
    // With a job set this call must return without starting to compact, so the check below sees no
    // compaction under way.
    model->compactLibrary();
    EXPECT_FALSE(model->isCompacting());
    exports.setJob(std::nullopt);
    EXPECT_FALSE(model->isExportRunning());
}

}  // namespace
}  // namespace kel
