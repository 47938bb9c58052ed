// The natural cubic spline: second derivatives from the tridiagonal system, solved by forward
// elimination and back substitution (the system is diagonally dominant, so no pivoting).
#include "compose/curve_spline.h"

#include <algorithm>

namespace imbrel {

NaturalSpline::NaturalSpline(const Curve& curve) noexcept : count_(curve.count), x_(), y_(), m_() {
    for (int i = 0; i < count_; ++i) {
        x_[i] = curve.points[i].input;
        y_[i] = curve.points[i].output;
    }
    // Row i (0 < i < n - 1): h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = r[i]. After
    // elimination, diagonal[i] and m_[i] hold the row's diagonal and right-hand side.
    double diagonal[kMaxCurvePoints] = {};
    for (int i = 1; i < count_ - 1; ++i) {
        const double before = x_[i] - x_[i - 1];
        const double after = x_[i + 1] - x_[i];
        diagonal[i] = 2 * (before + after);
        m_[i] = 6 * ((y_[i + 1] - y_[i]) / after - (y_[i] - y_[i - 1]) / before);
        if (i > 1) {
            const double factor = before / diagonal[i - 1];
            diagonal[i] -= factor * before;  // row i - 1's upper coefficient is h[i-1] too
            m_[i] -= factor * m_[i - 1];
        }
    }
    for (int i = count_ - 2; i >= 1; --i) {
        const double after = x_[i + 1] - x_[i];
        m_[i] = (m_[i] - after * m_[i + 1]) / diagonal[i];
    }
}

double NaturalSpline::At(double u) const noexcept {
    if (u <= x_[0]) return y_[0];
    if (u >= x_[count_ - 1]) return y_[count_ - 1];
    // The segment [x[j], x[j+1]) that holds u.
    const int j = static_cast<int>(std::upper_bound(x_, x_ + count_, u) - x_) - 1;
    const double h = x_[j + 1] - x_[j];
    const double a = (x_[j + 1] - u) / h;
    const double b = (u - x_[j]) / h;
    return a * y_[j] + b * y_[j + 1] + ((a * a * a - a) * m_[j] + (b * b * b - b) * m_[j + 1]) * (h * h) / 6;
}

}  // namespace imbrel
