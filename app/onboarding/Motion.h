// How an animated value travels from where it was to where it is sent: at
// once, along an ease curve of a given length, or like a damped spring
// given by its response (the period of the undamped spring, in seconds)
// and its damping fraction (1 is critically damped; below 1 it overshoots a
// little before it settles). Every spring of the intro tour and its
// pictures is this one easing.
//
// Threading: any thread; plain values.
#pragma once

namespace kel {

class Motion {
  public:
    enum class Kind { immediate, easeOut, easeInOut, spring };

    static Motion immediate() { return Motion(Kind::immediate, 0, 0); }
    static Motion easeOut(double seconds) { return Motion(Kind::easeOut, seconds, 0); }
    static Motion easeInOut(double seconds) { return Motion(Kind::easeInOut, seconds, 0); }
    static Motion spring(double response, double dampingFraction) {
        return Motion(Kind::spring, response, dampingFraction);
    }

    Kind kind() const { return kind_; }

    // The share of the way covered `elapsed` seconds after the start: 0
    // before it, exactly 1 from duration() on. A spring below critical
    // damping passes 1 on the way and comes back.
    double progress(double elapsed) const;

    // Seconds until the value is where it was sent and stays there; for a
    // spring, until it is within a thousandth of the way of its end.
    double duration() const;

    bool operator==(const Motion&) const = default;

  private:
    Motion(Kind kind, double a, double b) : kind_(kind), a_(a), b_(b) {}

    Kind kind_;
    double a_;  // seconds of an ease; a spring's response
    double b_;  // a spring's damping fraction
};

}  // namespace kel
