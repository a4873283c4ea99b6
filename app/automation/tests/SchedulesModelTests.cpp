/*
 * Exercises the model behind the schedules window without showing a window: its rows, selection,
 * adding and deleting. The fixture supplies the store, the runner and the library list; a test
 * fills the store, builds a model with `window()`, drives it and reads back both model and store.
 * In the fixture's library folder 1 is "Photos" and folder 2 is "Work", while folder 9 is not in
 * it and so stands for a folder that has gone. Model and tests share the store and runner, so a
 * change made through either shows up in the model.
 */
#include <gtest/gtest.h>

#include "app/automation/SchedulesModel.h"
#include "app/automation/tests/ScheduleModelsFixture.h"

namespace kel {
namespace {

using testing::ScheduleModelsFixture;

class SchedulesModelTest : public ::testing::Test, public ScheduleModelsFixture {
  protected:
    // Without a selection the choice is left to `appear()`, which a test must call itself; with
    // one, the model holds that schedule from the start.
    std::unique_ptr<SchedulesModel> window(std::optional<Uuid> selection = std::nullopt) {
        return std::make_unique<SchedulesModel>(*runner, folders(), selection, LoginItemControl{});
    }
};

TEST_F(SchedulesModelTest, AnEmptyStoreShowsTheEmptyStateWithNothingToDelete) {
    auto model = window();
    model->appear();
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->selectedSchedule());
    EXPECT_FALSE(model->canDelete());
    EXPECT_TRUE(model->canAddSchedules());
    EXPECT_EQ(model->libraryFolders(), library);
}

TEST_F(SchedulesModelTest, WithoutFoldersOnlyChooseAFolderIsOffered) {
    library.clear();
    auto model = window();
    EXPECT_TRUE(model->libraryFolders().empty());
}

TEST_F(SchedulesModelTest, RowsShowTheFolderTheTimingAndWhetherItIsOnOrRunning) {
    Schedule photos = store().add(1);
    Schedule gone = store().add(9);
    // `photos` is a local copy, so switching it on counts only once `update()` has written it
    // back. `gone` stays as `add()` made it, which is off.
    photos.isEnabled = true;
    store().update(photos);
    auto model = window();
    const std::vector<SchedulesModel::Row> rows = model->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, "Photos");
    EXPECT_TRUE(rows[0].accent);
    EXPECT_EQ(rows[0].symbol, SchedulesModel::kScheduleSymbol);
    EXPECT_EQ(rows[0].caption, timingText(Calendar::utc(), photos));
    // A folder that left the library, and off.
    EXPECT_EQ(rows[1].title, "A folder");
    EXPECT_FALSE(rows[1].accent);
    EXPECT_EQ(rows[1].caption, "Off (" + timingText(Calendar::utc(), gone) + ")");
}

TEST_F(SchedulesModelTest, AppearingSelectsTheRequestOrElseTheFirstSchedule) {
    const Schedule first = store().add(1);
    const Schedule second = store().add(2);
    {
        // The inner scope ends this model before the next request is made. An open model takes a
        // request and clears it, as the end of this test shows, so a surviving one could consume
        // the request meant for the second.
        auto model = window();
        model->appear();
        EXPECT_EQ(model->selection(), first.id);
    }
    {
        runner->setRequestedSelection(second.id);
        auto model = window(second.id);
        model->appear();
        EXPECT_EQ(model->selection(), second.id);
        EXPECT_FALSE(runner->requestedSelection());
        // An open window follows a later request.
        runner->setRequestedSelection(first.id);
        EXPECT_EQ(model->selection(), first.id);
        EXPECT_FALSE(runner->requestedSelection());
    }
}

TEST_F(SchedulesModelTest, ALibraryFolderSelectsItsScheduleOrAddsOne) {
    const Schedule photos = store().add(1);
    auto model = window();
    model->chooseLibraryFolder(1);
    EXPECT_EQ(model->selection(), photos.id);
    EXPECT_EQ(store().schedules().size(), 1u);

    // Folder 2 has no schedule yet, so choosing it appends one, switched off, and selects it.
    // Folder 1 above only moved the selection and left the count at 1.
    model->chooseLibraryFolder(2);
    ASSERT_EQ(store().schedules().size(), 2u);
    const Schedule added = store().schedules().back();
    EXPECT_EQ(added.folderID, 2);
    EXPECT_FALSE(added.isEnabled);
    EXPECT_EQ(model->selection(), added.id);

    // A first scan of a folder that already has a schedule adds none.
    model->folderScanned(1);
    EXPECT_EQ(model->selection(), photos.id);
    // A scan that yields no folder changes neither the selection nor the store.
    model->folderScanned(std::nullopt);
    EXPECT_EQ(model->selection(), photos.id);
    EXPECT_EQ(store().schedules().size(), 2u);
}

TEST_F(SchedulesModelTest, DeletingSelectsTheFirstLeftAndTheLastLeavesTheEmptyState) {
    const Schedule photos = store().add(1);
    const Schedule work = store().add(2);
    auto model = window(work.id);
    const auto confirmation = model->deleteConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->title, "Delete the schedule for \u201CWork\u201D?");
    EXPECT_EQ(confirmation->button, "Delete Schedule");
    EXPECT_EQ(confirmation->message, "The folder and the reports it saved stay.");
    // Deleting the selected schedule moves the selection to the first one left; deleting that one
    // too leaves no selection, which in turn makes `canDelete()` false.
    model->confirmDelete(work.id);
    EXPECT_EQ(model->selection(), photos.id);
    model->confirmDelete(photos.id);
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->canDelete());
    EXPECT_TRUE(store().schedules().empty());
}

TEST_F(SchedulesModelTest, AGoneFolderIsAFolderAndAGoneScheduleAsksNothing) {
    const Schedule gone = store().add(9);
    auto model = window(gone.id);
    ASSERT_TRUE(model->deleteConfirmation());
    EXPECT_EQ(model->deleteConfirmation()->title, "Delete the schedule for \u201CA folder\u201D?");
    int selectionChanges = 0;
    QObject::connect(model.get(), &SchedulesModel::selectionChanged, [&] { ++selectionChanges; });
    store().deleteSchedule(gone.id);
    // The selection stays, shows the empty state, and the button asks nothing.
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(model->selection(), gone.id);
    EXPECT_FALSE(model->selectedSchedule());
    // `canDelete()` stays true while an id is selected, even if its schedule is gone.
    // `deleteConfirmation()` looks for the schedule itself, so callers must handle an empty
    // answer.
    EXPECT_TRUE(model->canDelete());
    EXPECT_FALSE(model->deleteConfirmation());
}

}  // namespace
}  // namespace kel
