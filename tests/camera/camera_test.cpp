// The turntable and the view it gives, checked where it matters: on the
// screen, through the view's own matrices.
#include "camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera_test_util.h"

namespace tessaly {
namespace {

using test::MakeBox;
using test::Project;

// Project offsets by half a pixel, so the target seen dead ahead lands at (399.5, 299.5) in this
// 800 by 600 window.
constexpr int kWidth = 800, kHeight = 600;

// The angles are added to a fresh turntable's through Orbit, the same path the tests then
// exercise, so the expected eye positions only hold if a fresh turntable starts at zero turn and
// tilt.
TTurntable Camera(double azimuth, double elevation, double distance = 10,
                  TVector3d target = {1, 2, 3}) {
  TTurntable camera;
  camera.Target = target;
  camera.Distance = distance;
  Orbit(camera, azimuth, elevation);
  return camera;
}

// Planes are set from a cube 100 units across around the origin, wide enough that every point the
// tests project lies between them.
TCameraView View(const TTurntable& camera) {
  return ViewOf(camera, MakeBox({-50, -50, -50}, {50, 50, 50}));
}

// Compares component by component, labelled with `what`, so a failure names the vector that went
// wrong.
void ExpectNear(const TVector3d& a, const TVector3d& b, double tolerance, const char* what) {
  EXPECT_NEAR(a.X, b.X, tolerance) << what;
  EXPECT_NEAR(a.Y, b.Y, tolerance) << what;
  EXPECT_NEAR(a.Z, b.Z, tolerance) << what;
}

TEST(TurntableTest, AnglesPlaceTheEyeAroundTheTarget) {
  struct Case {
    double azimuth, elevation;
    TVector3d eyeFromTarget, right;  // unit length
  } const cases[] = {
      {0, 0, {0, -1, 0}, {1, 0, 0}},    // the front: from -Y, +X to the right
      {90, 0, {-1, 0, 0}, {0, -1, 0}},  // turned a quarter counter-clockwise
      {180, 0, {0, 1, 0}, {-1, 0, 0}},  // from behind
      {-90, 0, {1, 0, 0}, {0, 1, 0}},   // from +X
      {0, 90, {0, 0, 1}, {1, 0, 0}},    // from straight above
      {0, -90, {0, 0, -1}, {1, 0, 0}},  // from straight below
      {0, 45, {0, -std::sqrt(0.5), std::sqrt(0.5)}, {1, 0, 0}},
  };
  // Each eye sits Distance along the unit offset from the target; with azimuth 90 and the target
  // (1, 2, 3), that is (-9, 2, 3).
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << ", elevation " << c.elevation);
    const TTurntable camera = Camera(c.azimuth, c.elevation, 10);
    ExpectNear(EyeOf(camera), camera.Target + c.eyeFromTarget * 10, 1e-12, "eye");
    ExpectNear(AxesOf(camera).Right, c.right, 1e-12, "right");
  }
}

TEST(TurntableTest, HorizonStaysLevelThroughAFullTurnAtAnyTilt) {
  // The model's vertical through the target stays the screen's vertical
  // centre line whatever the turn and the tilt: the view never rolls. A
  // tilt first and turns after keep the tilt.
  for (double elevation : {-90.0, -60.0, -25.0, 0.0, 25.0, 60.0, 89.0, 90.0}) {
    // Twenty-four turns of 15 degrees make 360, so the azimuth checked after the loop must come
    // back to 0.
    TTurntable camera = Camera(0, elevation);
    for (int step = 0; step < 24; ++step) {
      SCOPED_TRACE(testing::Message() << "elevation " << elevation << ", step " << step);
      Orbit(camera, 15, 0);
      // Exact equality: turning must not touch the tilt, not even at straight up or down.
      EXPECT_EQ(camera.Elevation, elevation);
      const TCameraAxes axes = AxesOf(camera);
      // A right axis with no vertical part is what keeps the horizon level.
      EXPECT_EQ(axes.Right.Z, 0);
      EXPECT_NEAR(Dot(axes.Right, axes.Up), 0, 1e-12);
      EXPECT_NEAR(Dot(axes.Forward, axes.Up), 0, 1e-12);
      EXPECT_NEAR(Length(axes.Up), 1, 1e-12);
      // Even looking straight down or up, the up axis must not flip below the horizontal.
      EXPECT_GE(axes.Up.Z, -1e-12) << "upside down";
      const TCameraView view = View(camera);
      // Points 4 units above and below the target must both land on the centre column, 399.5.
      for (double height : {-4.0, 4.0}) {
        const test::TScreenPoint p =
            Project(view, camera.Target + TVector3d{0, 0, height}, kWidth, kHeight);
        EXPECT_NEAR(p.X, (kWidth - 1) / 2.0, 1e-6);
      }
    }
    EXPECT_NEAR(camera.Azimuth, 0, 1e-9) << "24 turns of 15 degrees";
  }
}

TEST(TurntableTest, TiltIsHeldWithinStraightUpAndDownAndTheTurnWraps) {
  // A turn of 170 + 20 = 190 wraps to -170, and a tilt of 80 + 30 = 110 is held at 90.
  TTurntable camera = Camera(170, 80);
  Orbit(camera, 20, 30);
  EXPECT_DOUBLE_EQ(camera.Azimuth, -170);
  EXPECT_EQ(camera.Elevation, 90);
  // -170 - 10 = -180 is reported as 180, and a tilt of 90 - 500 is held at -90.
  Orbit(camera, -10, -500);
  EXPECT_DOUBLE_EQ(camera.Azimuth, 180);
  EXPECT_EQ(camera.Elevation, -90);
  // A turn that is not a number leaves both angles as they were; the tilt of 5 is not applied
  // either.
  Orbit(camera, std::numeric_limits<double>::quiet_NaN(), 5);
  EXPECT_DOUBLE_EQ(camera.Azimuth, 180);
  EXPECT_EQ(camera.Elevation, -90);
}

TEST(TurntableTest, PanMovesTheModelWithTheCursor) {
  for (double elevation : {0.0, 25.0, 90.0}) {
    SCOPED_TRACE(testing::Message() << "elevation " << elevation);
    TTurntable camera = Camera(-30, elevation);
    const TVector3d target = camera.Target;
    const test::TScreenPoint before = Project(View(camera), target, kWidth, kHeight);
    EXPECT_NEAR(before.X, 399.5, 1e-9);
    EXPECT_NEAR(before.Y, 299.5, 1e-9);
    EXPECT_NEAR(before.Depth, camera.Distance, 1e-9);
    // Moving 40 pixels right and 25 up must carry the target the same pixels on screen, at any
    // tilt, without changing the distance.
    Pan(camera, 40, -25, kHeight);
    const test::TScreenPoint after = Project(View(camera), target, kWidth, kHeight);
    EXPECT_NEAR(after.X, before.X + 40, 1e-6);
    EXPECT_NEAR(after.Y, before.Y - 25, 1e-6);
    EXPECT_EQ(camera.Distance, 10);
  }
}

TEST(TurntableTest, ZoomTowardAPointKeepsItUnderTheCursor) {
  struct Case {
    const char* name;
    double factor;
    // One wheel notch away gives 8 from 10, a factor of 0.8; two notches back divide by 0.8 twice,
    // 10 / 0.64 = 15.625. A drag of 100 pixels down halves the distance and one up doubles it.
    double distance;  // expected, from 10 in a scene of size 100
  } const cases[] = {
      {"wheel one notch away from the user", WheelZoomFactor(120), 8},
      {"wheel two notches towards the user", WheelZoomFactor(-240), 10 / 0.64},
      {"right drag 100 pixels down", DragZoomFactor(100), 5},
      {"right drag 100 pixels up", DragZoomFactor(-100), 20},
      {"far in, held at the smallest distance", 1e-12, 100 * kMinDistanceShare},
      {"far out, held at the largest distance", 1e12, 100 * kMaxDistanceShare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTurntable camera = Camera(-30, 25);
    const TCameraView view = View(camera);
    // A point off the centre, nearer than the target.
    const TRay ray = PixelRay(view, 620, 130, kWidth, kHeight);
    const TVector3d point = ray.Origin + ray.Direction * 6;
    ZoomToward(camera, point, c.factor, 100);
    EXPECT_NEAR(camera.Distance, c.distance, 1e-9 * c.distance);
    EXPECT_EQ(camera.Elevation, 25);
    const test::TScreenPoint p = Project(View(camera), point, kWidth, kHeight);
    EXPECT_NEAR(p.X, 620, 1e-5);
    EXPECT_NEAR(p.Y, 130, 1e-5);
  }
}

// Each case's expected depths follow from the eye 20 (or 1) units before the origin along -Y: a
// box from -2 to 2 in Y spans depths 18 to 22.
TEST(ViewTest, PlanesHoldTheModelAndKeepTheDepthPrecision) {
  struct Case {
    const char* name;
    TTurntable camera;
    TBox bounds;
    double nearest, farthest;  // depths of the box's nearest and farthest corners
  } const cases[] = {
      {"outside the box, looking along +Y", Camera(0, 0, 20, {0, 0, 0}),
       MakeBox({-1, -2, -1}, {1, 2, 1}), 18, 22},
      {"a huge ribbon through the target, along the line of sight", Camera(0, 0, 20, {0, 0, 0}),
       MakeBox({-1, -10000, -1}, {1, 10000, 1}), -9980, 10020},
      {"inside the box", Camera(0, 0, 1, {0, 0, 0}), MakeBox({-5, -5, -5}, {5, 5, 5}), -4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCameraView view = ViewOf(c.camera, c.bounds);
    EXPECT_GT(view.Far, c.farthest);
    EXPECT_LT(view.Far, c.farthest * 1.01);
    EXPECT_GE(view.Near, view.Far * kNearShareOfFar);
    // When part of the box lies at or behind the eye, the near plane falls back to exactly its
    // share of the far plane rather than following the box.
    if (c.nearest > 0) {
      EXPECT_LT(view.Near, c.nearest);
      EXPECT_GT(view.Near, c.nearest * 0.99);
    } else {
      EXPECT_EQ(view.Near, view.Far * kNearShareOfFar);
    }
  }
  // No box: planes around the target, in order.
  const TCameraView empty = ViewOf(Camera(0, 0, 7), TBox{});
  EXPECT_GT(empty.Far, 7);
  EXPECT_LT(empty.Near, 7);
  EXPECT_GT(empty.Near, 0);
}

TEST(ViewTest, PixelRaysGoThroughTheirPixels) {
  const TTurntable camera = Camera(-30, 25);
  const TCameraView view = View(camera);
  struct Case {
    int width, height;
    double x, y;
  } const cases[] = {{800, 600, 0, 0},
                     {800, 600, 799, 599},
                     {800, 600, 123.5, 456},
                     {300, 700, 10, 690},
                     {300, 700, 149.5, 349.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << ", " << c.y);
    // Fractional pixels are allowed; (149.5, 349.5) is the centre of a 300 by 700 window.
    const TRay ray = PixelRay(view, c.x, c.y, c.width, c.height);
    EXPECT_NEAR(Length(ray.Direction), 1, 1e-12);
    const test::TScreenPoint p = Project(view, ray.Origin + ray.Direction * 5, c.width, c.height);
    EXPECT_NEAR(p.X, c.x, 1e-6);
    EXPECT_NEAR(p.Y, c.y, 1e-6);
    // The plane through the target: on the ray, at the target's depth.
    const TVector3d onPlane = TargetPlanePoint(view, ray);
    EXPECT_NEAR(Project(view, onPlane, c.width, c.height).Depth, camera.Distance, 1e-9);
    EXPECT_NEAR(Length(Cross(onPlane - ray.Origin, ray.Direction)), 0, 1e-9);
  }
  // A ray that never meets that plane gives the target.
  const TRay away{view.Eye, AxesOf(camera).Forward * -1};
  ExpectNear(TargetPlanePoint(view, away), view.Target, 0, "target");
}

}  // namespace
}  // namespace tessaly
