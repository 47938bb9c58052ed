// The natural cubic spline through a curve's points, on the 0..255 scale.
#pragma once

#include "compose/adjustment_settings.h"

namespace imbrel {

class NaturalSpline {
public:
    // `curve` holds at least 2 points, sorted by input, no two with one input.
    explicit NaturalSpline(const Curve& curve) noexcept;

    // S(u); below the first input and above the last the end outputs.
    double At(double u) const noexcept;

private:
    int count_;
    double x_[kMaxCurvePoints];
    double y_[kMaxCurvePoints];
    double m_[kMaxCurvePoints];  // second derivatives, 0 at both ends
};

}  // namespace imbrel
