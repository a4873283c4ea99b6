// Counts the user's successful exports and notes the version for which a
// review request became due (from the fifth success on). Nothing on this
// desktop asks for reviews: only the counters are kept, and the launch
// extras set `wantsReview` back to false whenever it turns true.
//
// Preferences: "KelReviewSuccessfulExports" (integer, 0 when absent),
// "KelReviewPromptedVersion" (text).
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "platform/Preferences.h"

namespace kel {

class ReviewPrompter : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kCountKey = "KelReviewSuccessfulExports";
    static constexpr const char* kVersionKey = "KelReviewPromptedVersion";

    // `store` gives the preferences at each use (none: nothing is kept).
    ReviewPrompter(std::function<Preferences*()> store, std::string version,
                   QObject* parent = nullptr);

    // The one prompter, over the preferences of the application model of
    // the moment and the program's version; made on first use.
    static ReviewPrompter& shared();

    // Called once after every export that succeeded (never after a failure
    // or a cancel).
    void recordSuccessfulExport();

    bool wantsReview() const { return wantsReview_; }
    void setWantsReview(bool wants);
    const std::string& version() const { return version_; }

  signals:
    void wantsReviewChanged(bool wants);

  private:
    std::function<Preferences*()> store_;
    std::string version_;
    bool wantsReview_ = false;
};

}  // namespace kel
