// Whether the user asked the desktop for less motion, which the intro tour
// and its pictures follow (they then show their end states at once and
// change pages with a fade). The desktop's answer comes from
// platform/dbus/PortalMotionSetting.h; tests use a fixed one.
//
// Threading: main thread.
#pragma once

namespace kel {

class MotionSetting {
  public:
    virtual ~MotionSetting() = default;
    virtual bool reduceMotion() const = 0;
};

class FixedMotionSetting : public MotionSetting {
  public:
    explicit FixedMotionSetting(bool reduceMotion = false) : reduce_(reduceMotion) {}
    bool reduceMotion() const override { return reduce_; }
    void set(bool reduceMotion) { reduce_ = reduceMotion; }

  private:
    bool reduce_;
};

}  // namespace kel
