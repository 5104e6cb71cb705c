// The few transcendental functions whose results reach written files, built
// from + - * / and sqrt only. The C library's sin, cos, atan2 and pow may differ in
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

namespace exact_detail {

// atan(z) for z >= 0 (infinity included) as a sum High + Rest: z is taken
// to within 7/16 of one of 0, 0.5, 1, 1.5 and infinity by atan's addition
// formula, where the arc tangent of the rest is its Taylor series (terms
// left out below 1e-17). High is that point's arc tangent, Rest the low
// part of it plus the series, so that callers can subtract with little
// rounding.
struct TAngleParts {
  double High = 0, Rest = 0;
};

inline constexpr double kHalfPiHi = 1.57079632679489655800e+00;
inline constexpr double kHalfPiLo = 6.12323399573676603587e-17;
inline constexpr double kPiHi = 3.14159265358979311600e+00;
inline constexpr double kPiLo = 1.22464679914735317720e-16;

inline TAngleParts AtanPositive(double z) {
  double hi = 0, lo = 0, t = z;
  if (z > 2.4375) {
    hi = kHalfPiHi;  // atan(infinity)
    lo = kHalfPiLo;
    t = -1 / z;
  } else if (z >= 1.1875) {
    hi = 9.82793723247329054082e-01;  // atan(1.5)
    lo = 1.39033110312309984516e-17;
    t = (z - 1.5) / (1 + 1.5 * z);
  } else if (z >= 0.6875) {
    hi = 7.85398163397448278999e-01;  // atan(1)
    lo = 3.06161699786838301793e-17;
    t = (z - 1) / (z + 1);
  } else if (z >= 0.4375) {
    hi = 4.63647609000806093515e-01;  // atan(0.5)
    lo = 2.26987774529616870924e-17;
    t = (2 * z - 1) / (2 + z);
  }
  const double t2 = t * t;
  // t - t^3/3 + t^5/5 - ... up to t^51.
  double sum = 0;
  for (int n = 25; n >= 1; --n)
    sum = (n % 2 == 1 ? -1.0 : 1.0) / (2 * n + 1) + sum * t2;
  return {hi, lo + t * t2 * sum + t};
}

}  // namespace exact_detail

// The angle of the point (x, y) from the X axis, in [-pi, pi], as the C
// library's atan2 gives it, zeros' signs and infinities included; NaN
// when either is NaN. Accurate to a few units in the last place.
inline double ExactAtan2(double y, double x) {
  using namespace exact_detail;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const double a = std::fabs(y), b = std::fabs(x);
  TAngleParts angle;  // in [0, pi / 2]: the angle of (b, a)
  if (a == 0) {
    angle = {};
  } else if (std::isinf(a) && std::isinf(b)) {
    angle = {7.85398163397448278999e-01, 3.06161699786838301793e-17};
  } else if (a > b) {
    // pi / 2 less the angle of the ratio the other way round, below 1.
    const TAngleParts other = AtanPositive(b / a);
    angle = {kHalfPiHi - other.High, kHalfPiLo - other.Rest};
  } else {
    angle = AtanPositive(a / b);
  }
  // The left half (x = -0 included): pi less the angle.
  if (std::signbit(x)) angle = {kPiHi - angle.High, kPiLo - angle.Rest};
  const double result = angle.High + angle.Rest;
  return std::signbit(y) ? -result : result;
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
