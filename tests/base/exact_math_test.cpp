// The deterministic sine, cosine and sRGB conversion against the C library's,
// to a tolerance: they must agree in value, while their bits may differ.
#include "base/exact_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaly {
namespace {

TEST(ExactMathTest, SinCosAgreeWithTheLibrary) {
  // Every quadrant, the points where the reduction switches, small and
  // large angles of both signs.
  for (double angle = -50; angle <= 50; angle += 0.0137) {
    const TSinCos sc = ExactSinCos(angle);
    EXPECT_NEAR(sc.Sin, std::sin(angle), 4e-16) << angle;
    EXPECT_NEAR(sc.Cos, std::cos(angle), 4e-16) << angle;
  }
  const double kPi = 3.141592653589793;
  for (int k = -8; k <= 8; ++k)
    for (double nudge : {-1e-9, 0.0, 1e-9}) {
      const double angle = k * kPi / 4 + nudge;
      EXPECT_NEAR(ExactSinCos(angle).Sin, std::sin(angle), 4e-16) << angle;
      EXPECT_NEAR(ExactSinCos(angle).Cos, std::cos(angle), 4e-16) << angle;
    }
  // Far out the remainder keeps the result near the library's, and very far
  // out still on the unit circle.
  for (double angle : {1e6, -123456.789}) {
    EXPECT_NEAR(ExactSinCos(angle).Sin, std::sin(angle), 1e-9) << angle;
    EXPECT_NEAR(ExactSinCos(angle).Cos, std::cos(angle), 1e-9) << angle;
  }
  const TSinCos far = ExactSinCos(-3e300);
  EXPECT_NEAR(far.Sin * far.Sin + far.Cos * far.Cos, 1, 1e-15);
  // Exact where it matters for a map without an angle.
  EXPECT_EQ(ExactSinCos(0).Sin, 0);
  EXPECT_EQ(ExactSinCos(0).Cos, 1);
  for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_EQ(ExactSinCos(bad).Sin, 0);
    EXPECT_EQ(ExactSinCos(bad).Cos, 1);
  }
}

TEST(ExactMathTest, SrgbToLinearAgreesWithTheLibrary) {
  for (int i = 0; i <= 1000; ++i) {
    const double value = i / 1000.0;
    const double expected =
        value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(SrgbToLinear(value), expected, 1e-15) << value;
  }
  EXPECT_EQ(SrgbToLinear(0), 0);
  EXPECT_EQ(SrgbToLinear(1), 1);
  // Outside the range, clamped; not finite, 0.
  EXPECT_EQ(SrgbToLinear(-0.5), 0);
  EXPECT_EQ(SrgbToLinear(7), 1);
  EXPECT_EQ(SrgbToLinear(std::nan("")), 0);
  for (double x = 0.05; x < 1; x += 0.0173)
    EXPECT_NEAR(ExactPow24(x), std::pow(x, 2.4), 1e-15) << x;
}

TEST(ExactMathTest, Atan2AgreesWithTheLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  // Within a few units in the last place of the library's result.
  const auto expectClose = [](double y, double x) {
    const double got = ExactAtan2(y, x), want = std::atan2(y, x);
    EXPECT_LE(std::fabs(got - want), 4 * std::numeric_limits<double>::epsilon() * std::fabs(want))
        << y << ", " << x << ": " << got << " against " << want;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << y << ", " << x;
  };
  // Every quadrant at many angles, and the points where the reduction
  // switches (ratios 7/16, 11/16, 19/16, 39/16 and 1).
  for (double angle = -3.14; angle <= 3.14; angle += 0.00371)
    for (double radius : {1e-300, 0.5, 3.0, 1e300})
      expectClose(radius * std::sin(angle), radius * std::cos(angle));
  for (double ratio : {0.4375, 0.6875, 1.0, 1.1875, 2.4375, 1e-20, 1e20})
    for (double nudge : {-1e-12, 0.0, 1e-12})
      for (double sy : {1.0, -1.0})
        for (double sx : {1.0, -1.0})
          expectClose(sy * (ratio + nudge), sx * 1.0);
  // Zeros with their signs, infinities, a ratio that under- or overflows.
  const struct {
    double y, x;
  } kEdges[] = {{0.0, 0.0},      {-0.0, 0.0},     {0.0, -0.0},  {-0.0, -0.0}, {0.0, 2.0},
                {-0.0, 2.0},     {0.0, -2.0},     {-0.0, -2.0}, {2.0, 0.0},   {-2.0, -0.0},
                {inf, inf},      {-inf, inf},     {inf, -inf},  {-inf, -inf}, {inf, 3.0},
                {-inf, -3.0},    {3.0, inf},      {-3.0, inf},  {3.0, -inf},  {-3.0, -inf},
                {1e-300, 1e300}, {1e300, -1e-300}};
  for (const auto& edge : kEdges) {
    EXPECT_EQ(ExactAtan2(edge.y, edge.x), std::atan2(edge.y, edge.x)) << edge.y << ", " << edge.x;
    EXPECT_EQ(std::signbit(ExactAtan2(edge.y, edge.x)), std::signbit(std::atan2(edge.y, edge.x)))
        << edge.y << ", " << edge.x;
  }
  EXPECT_TRUE(std::isnan(ExactAtan2(std::nan(""), 1)));
  EXPECT_TRUE(std::isnan(ExactAtan2(1, std::nan(""))));
}

}  // namespace
}  // namespace tessaly
