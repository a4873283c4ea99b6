#include "app/onboarding/Motion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kel {
namespace {

// The standard curves of the desktop's animation toolkits: ease-out is the
// cubic Bézier (0, 0, 0.58, 1), ease-in-out (0.42, 0, 0.58, 1).
const QEasingCurve& bezierCurve(bool easeIn) {
    static const QEasingCurve out = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    static const QEasingCurve inOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    return easeIn ? inOut : out;
}

// A spring released at rest one unit from its end: the distance covered
// after `t` seconds, with undamped angular frequency `w0` and damping
// fraction `zeta`.
double springCovered(double t, double w0, double zeta) {
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return 1 -
               std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    }
    if (zeta == 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w0 * (zeta - root);
    const double r2 = -w0 * (zeta + root);
    // x(t) = c1 e^{r1 t} + c2 e^{r2 t} with x(0) = 1, x'(0) = 0.
    const double c1 = r2 / (r2 - r1);
    const double c2 = 1 - c1;
    return 1 - (c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t));
}

constexpr double kSpringRest = 1e-3;

}  // namespace

double Motion::progress(double elapsed) const {
    if (elapsed < 0) return 0;
    // A hair's breadth short still counts as arrived: an end computed as
    // start + duration comes back as elapsed time a rounding error short.
    if (elapsed >= duration() - 1e-9) return 1;
    switch (kind_) {
        case Kind::immediate:
            return 1;
        case Kind::easeOut:
        case Kind::easeInOut:
            return bezierCurve(kind_ == Kind::easeInOut).valueForProgress(elapsed / a_);
        case Kind::spring:
            return springCovered(elapsed, 2 * std::numbers::pi / a_, b_);
    }
    return 1;
}

double Motion::duration() const {
    switch (kind_) {
        case Kind::immediate:
            return 0;
        case Kind::easeOut:
        case Kind::easeInOut:
            return std::max(a_, 0.0);
        case Kind::spring: {
            const double w0 = 2 * std::numbers::pi / a_;
            const double zeta = b_;
            if (zeta < 1) {
                // The swing stays under its envelope e^{-ζω₀t}·√(1 + (ζω₀/ω_d)²).
                const double wd = w0 * std::sqrt(1 - zeta * zeta);
                const double amplitude = std::sqrt(1 + std::pow(zeta * w0 / wd, 2));
                return std::log(amplitude / kSpringRest) / (zeta * w0);
            }
            // No swing: the slower root decides; step until it is at rest.
            double t = 0;
            while (1 - springCovered(t, w0, zeta) > kSpringRest) t += 0.01;
            return t;
        }
    }
    return 0;
}

}  // namespace kel
