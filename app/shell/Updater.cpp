/*
 * Mirrors the source's canCheck() in canCheck_ and signals changes; the source reports through its
 * callback, which runs follow().
 */
#include "app/shell/Updater.h"

#include <QCoreApplication>

namespace kel {

Updater::Updater(std::unique_ptr<UpdateSource> source, QObject* parent)
    : QObject(parent), source_(source ? std::move(source) : std::make_unique<NoUpdateService>()) {
    source_->changed = [this] { follow(); };
    follow();
}

Updater::~Updater() {
    // The callback captures this, and the source is destroyed after this body, so it is cleared
    // first.
    source_->changed = nullptr;
}

Updater& Updater::shared() {
    static Updater* updater = new Updater(nullptr, QCoreApplication::instance());
    return *updater;
}

void Updater::checkNow() {
    if (canCheck_) source_->checkNow();
}

void Updater::follow() {
    const bool canCheck = source_->canCheck();
    if (canCheck == canCheck_) return;
    canCheck_ = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

}  // namespace kel
