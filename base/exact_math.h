// The few transcendental functions whose results reach written files, built
// from + - * / and sqrt only. The C library's sin, cos and pow may differ in
// their last bits between glibc, MinGW-w64 and the WebAssembly build's libc;
// these give the same bits everywhere, since IEEE 754 fixes the result of
// each of those operations (and of fmod, which is exact). They are accurate
// to a few units in the last place of a double.
#pragma once

#include <cmath>

namespace tessaly {

namespace exact_detail {

// pi / 2 in three parts of 33 bits each: k times the first two is exact for
// every k of up to 20 bits.
inline constexpr double kHalfPi1 = 1.57079632673412561417e+00;
inline constexpr double kHalfPi2 = 6.07710050630396597660e-11;
inline constexpr double kHalfPi3 = 2.02226624879595063154e-21;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kTwoOverPi = 0.6366197723675814;

// Taylor series of sin and cos on [-pi/4, pi/4], where the terms left out
// stay below 1e-17.
inline double SinKernel(double x) {
  const double x2 = x * x;
  double sum = 1.0 / 1307674368000.0;  // 1/15!
  sum = sum * -x2 + 1.0 / 6227020800.0;
  sum = sum * -x2 + 1.0 / 39916800.0;
  sum = sum * -x2 + 1.0 / 362880.0;
  sum = sum * -x2 + 1.0 / 5040.0;
  sum = sum * -x2 + 1.0 / 120.0;
  sum = sum * -x2 + 1.0 / 6.0;
  return x - x * x2 * sum;
}

inline double CosKernel(double x) {
  const double x2 = x * x;
  double sum = 1.0 / 20922789888000.0;  // 1/16!
  sum = sum * -x2 + 1.0 / 87178291200.0;
  sum = sum * -x2 + 1.0 / 479001600.0;
  sum = sum * -x2 + 1.0 / 3628800.0;
  sum = sum * -x2 + 1.0 / 40320.0;
  sum = sum * -x2 + 1.0 / 720.0;
  sum = sum * -x2 + 1.0 / 24.0;
  sum = sum * -x2 + 0.5;
  return 1.0 - x2 * sum;
}

}  // namespace exact_detail

struct TSinCos {
  double Sin = 0, Cos = 1;
};

// The sine and cosine of an angle in radians; (0, 1) for an angle that is
// not finite. The angle less the nearest multiple of pi / 2 is taken in
// three steps (Cody and Waite); angles beyond 100000 are first brought into
// (-2 pi, 2 pi) by an exact remainder, so that they lose precision (as they
// do everywhere) but never sameness.
inline TSinCos ExactSinCos(double angle) {
  using namespace exact_detail;
  if (!std::isfinite(angle)) return {};
  const double x = std::fabs(angle) > 1e5 ? std::fmod(angle, kTwoPi) : angle;
  // The nearest multiple of pi / 2, without the rounding mode's help.
  const double scaled = x * kTwoOverPi;
  const double k = scaled >= 0 ? std::floor(scaled + 0.5) : -std::floor(-scaled + 0.5);
  const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  const double s = SinKernel(r), c = CosKernel(r);
  switch (static_cast<int>(k) & 3) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

// x to the power 2.4 for x in [0, 1] (clamped there): x^2 times the square of
// x's fifth root, which Newton's method finds from above.
inline double ExactPow24(double x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  double root = 1;  // falls towards x^(1/5) without overshooting
  for (int i = 0; i < 64; ++i) {
    const double r2 = root * root;
    const double next = (4 * root + x / (r2 * r2)) / 5;
    if (!(next < root)) break;
    root = next;
  }
  return x * x * (root * root);
}

// A colour channel as displayed (sRGB, 0 to 1) to the linear value glTF and
// renderers compute with; clamped to [0, 1], and 0 when not finite.
inline double SrgbToLinear(double value) {
  if (!(value > 0)) return 0;
  if (value >= 1) return 1;
  if (value <= 0.04045) return value / 12.92;
  return ExactPow24((value + 0.055) / 1.055);
}

}  // namespace tessaly
