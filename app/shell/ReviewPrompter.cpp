/*
 * Counts successful exports in the preferences and, from the fifth on, notes the version that
 * became due. Recording an export leaves wantsReview_ alone; that flag changes through its setter.
 */
#include "app/shell/ReviewPrompter.h"

#include <QCoreApplication>

#include "app/model/AppModel.h"
#include "app/shell/WhatsNew.h"

namespace kel {

ReviewPrompter::ReviewPrompter(std::function<Preferences*()> store, std::string version,
                               QObject* parent)
    : QObject(parent), store_(std::move(store)), version_(std::move(version)) {}

ReviewPrompter& ReviewPrompter::shared() {
    // Parented to the application object, which deletes it if there is one, so don't call shared()
    // after that.
    static ReviewPrompter* prompter = new ReviewPrompter(
        [] {
            AppModel* model = AppModel::shared();
            return model ? &model->preferences() : nullptr;
        },
        WhatsNew::currentVersion(), QCoreApplication::instance());
    return *prompter;
}

void ReviewPrompter::recordSuccessfulExport() {
    Preferences* preferences = store_ ? store_() : nullptr;
    if (!preferences) return;
    const int64_t count =
        (preferences->contains(kCountKey) ? preferences->integer(kCountKey) : 0) + 1;
    preferences->set(kCountKey, PreferenceValue(count));
    // Due from the fifth success on, once per version. (An empty version
    // is an empty text, which the preferences keep as no value.)
    if (count <= 4) return;
    // On 4.0.0 the fifth export stores "4.0.0" and the sixth stops here.
    if (preferences->string(kVersionKey) == version_) return;
    preferences->set(kVersionKey, PreferenceValue(version_));
}

void ReviewPrompter::setWantsReview(bool wants) {
    // Setting the same value emits nothing, so a slot can set it back without looping.
    if (wants == wantsReview_) return;
    wantsReview_ = wants;
    emit wantsReviewChanged(wants);
}

}  // namespace kel
