// Whether "Check for Updates…" can run, and running it. The check itself
// comes from an update source; this desktop has no update service, so the
// program's source never can check and the menu item stays disabled. The
// source is an interface so that a fake shows the item following it.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace kel {

class UpdateSource {
  public:
    virtual ~UpdateSource() = default;
    virtual bool canCheck() const = 0;
    // Starts a check the user asked for; the source shows its own progress.
    virtual void checkNow() = 0;
    // Called by the source whenever canCheck() may have changed.
    std::function<void()> changed;
};

// The source of a system without an update service.
class NoUpdateService : public UpdateSource {
  public:
    bool canCheck() const override { return false; }
    void checkNow() override {}
};

class Updater : public QObject {
    Q_OBJECT

  public:
    // Over `source`; none: NoUpdateService.
    explicit Updater(std::unique_ptr<UpdateSource> source = nullptr, QObject* parent = nullptr);
    ~Updater() override;

    // The program's one updater, made on first use.
    static Updater& shared();

    bool canCheckForUpdates() const { return canCheck_; }
    // Starts a check when one can start; otherwise nothing.
    void checkNow();

  signals:
    void canCheckForUpdatesChanged(bool canCheck);

  private:
    void follow();

    std::unique_ptr<UpdateSource> source_;
    bool canCheck_ = false;
};

}  // namespace kel
