// The order and visibility of the insight screen's sections, kept in the
// preferences. Made over the standard preferences and owned by the
// application model; the sections arrive with the insights screen.
//
// Threading: a QObject of the main thread.
#pragma once

#include <QObject>

#include <memory>

#include "platform/Preferences.h"

namespace kel {

class InsightSectionStore : public QObject {
    Q_OBJECT

  public:
    explicit InsightSectionStore(std::shared_ptr<Preferences> preferences,
                                 QObject* parent = nullptr)
        : QObject(parent), preferences_(std::move(preferences)) {}

    Preferences& preferences() const { return *preferences_; }

  private:
    std::shared_ptr<Preferences> preferences_;
};

}  // namespace kel
