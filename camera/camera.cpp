/*
 * Turns a turntable's angles, distance and target into eye axes, a view whose near and far planes
 * hold a box, OpenGL matrices and pixel rays, and applies mouse orbit, pan and zoom to the
 * turntable. The view functions all derive their axes from eye, target and up through the local
 * AxesOf, so matrices and rays agree, while the turntable builds its axes from its angles.
 */
#include "camera/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaly {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

TVector3d Normalized(const TVector3d& v) {
  const double length = Length(v);
  return length > 0 ? v * (1.0 / length) : TVector3d{};
}

// The axes of a view given by its eye, target and up vector, as gluLookAt
// takes them.
TCameraAxes AxesOf(const TCameraView& view) {
  TCameraAxes axes;
  axes.Forward = Normalized(view.Target - view.Eye);
  axes.Right = Normalized(Cross(axes.Forward, view.Up));
  // Up is rebuilt from Right and Forward, so the three are at right angles even when the given up
  // is tilted.
  axes.Up = Cross(axes.Right, axes.Forward);
  return axes;
}

}  // namespace

TVector3d BoxCentre(const TBox& box) {
  if (box.Empty) return {};
  return (ToVector3d(box.Min) + ToVector3d(box.Max)) * 0.5;
}

double BoxDiagonal(const TBox& box) {
  return box.Empty ? 0 : Length(ToVector3d(box.Max) - ToVector3d(box.Min));
}

TCameraAxes AxesOf(const TTurntable& camera) {
  const double a = camera.Azimuth * kRadiansPerDegree;
  const double e = camera.Elevation * kRadiansPerDegree;
  TCameraAxes axes;
  // At azimuth 0 and elevation 0 Forward is (0, 1, 0), Right (1, 0, 0) and Up (0, 0, 1); a
  // positive elevation tilts Forward down, putting the eye above the target.
  axes.Forward = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), -std::sin(e)};
  // Always horizontal: the screen's x axis never leaves the ground plane,
  // so the horizon cannot roll, even looking straight down.
  axes.Right = {std::cos(a), -std::sin(a), 0};
  axes.Up = Cross(axes.Right, axes.Forward);
  return axes;
}

TVector3d EyeOf(const TTurntable& camera) {
  return camera.Target - AxesOf(camera).Forward * camera.Distance;
}

void Orbit(TTurntable& camera, double azimuth, double elevation) {
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return;
  // remainder brings the sum into -180..180, so 170 + 20 becomes -170; -180 becomes 180 so that
  // each direction has one value.
  double turned = std::remainder(camera.Azimuth + azimuth, 360.0);
  if (turned == -180.0) turned = 180.0;
  camera.Azimuth = turned;
  camera.Elevation = std::clamp(camera.Elevation + elevation, -90.0, 90.0);
}

void Pan(TTurntable& camera, double dx, double dy, int viewportHeight, double fovY) {
  if (viewportHeight <= 0 || !std::isfinite(dx) || !std::isfinite(dy)) return;
  const TCameraAxes axes = AxesOf(camera);
  // The model units one pixel spans at the target's depth.
  const double unit = 2 * camera.Distance * std::tan(fovY / 2 * kRadiansPerDegree) / viewportHeight;
  // Distance 10, 60 degrees and 600 pixels give about 0.019 units a pixel. The target moves
  // against dx and, y running down, with dy, so the model follows the cursor.
  camera.Target = camera.Target - axes.Right * (dx * unit) + axes.Up * (dy * unit);
}

void ZoomToward(TTurntable& camera, const TVector3d& point, double factor, double sceneSize) {
  if (!std::isfinite(factor) || factor <= 0) return;
  if (!(sceneSize > 0) || !std::isfinite(sceneSize)) sceneSize = 1;
  const double distance = std::clamp(camera.Distance * factor, sceneSize * kMinDistanceShare,
                                     sceneSize * kMaxDistanceShare);
  // Scaling after the clamp moves target and eye towards point by one ratio, so point keeps its
  // place on the screen: distance 10 and factor 0.5 give distance 5 and a target halfway to point.
  const double scale = distance / camera.Distance;
  camera.Target = point + (camera.Target - point) * scale;
  camera.Distance = distance;
}

double DragZoomFactor(double dy) {
  return std::exp2(-dy / kDragZoomPixelsPerHalving);
}

double WheelZoomFactor(double delta) {
  return std::pow(kWheelZoomPerNotch, delta / 120.0);
}

TCameraView ViewOf(const TTurntable& camera, const TBox& bounds, double fovY) {
  const TCameraAxes axes = AxesOf(camera);
  TCameraView view;
  view.Target = camera.Target;
  view.Eye = camera.Target - axes.Forward * camera.Distance;
  view.Up = axes.Up;
  view.FovY = fovY;
  double nearest = camera.Distance, farthest = camera.Distance;
  if (!bounds.Empty) {
    const TVector3d lo = ToVector3d(bounds.Min), hi = ToVector3d(bounds.Max);
    nearest = farthest = Dot(lo - view.Eye, axes.Forward);
    for (int corner = 1; corner < 8; ++corner) {
      const TVector3d p{(corner & 1) ? hi.X : lo.X, (corner & 2) ? hi.Y : lo.Y,
                        (corner & 4) ? hi.Z : lo.Z};
      const double depth = Dot(p - view.Eye, axes.Forward);
      nearest = std::min(nearest, depth);
      farthest = std::max(farthest, depth);
    }
  }
  // Nothing in front: any planes do.
  if (!(farthest > 0)) farthest = camera.Distance;
  // The planes sit 0.1 % outside the box; a corner behind the eye drops the near plane to far *
  // 1e-5, so farthest 200 and nearest -5 give far 200.2 and near about 0.002.
  view.Far = farthest * (1 + 1e-3);
  view.Near = std::max(nearest * (1 - 1e-3), view.Far * kNearShareOfFar);
  return view;
}

TMatrix4 LookAtMatrix(const TCameraView& view) {
  const TCameraAxes axes = AxesOf(view);
  const TVector3d& s = axes.Right;
  const TVector3d& u = axes.Up;
  const TVector3d& f = axes.Forward;
  // Column-major, as gluLookAt builds it: the rows are Right, Up and -Forward, and the last column
  // moves the eye to the origin.
  return {s.X,
          u.X,
          -f.X,
          0,
          s.Y,
          u.Y,
          -f.Y,
          0,
          s.Z,
          u.Z,
          -f.Z,
          0,
          -Dot(s, view.Eye),
          -Dot(u, view.Eye),
          Dot(f, view.Eye),
          1};
}

TMatrix4 PerspectiveMatrix(const TCameraView& view, double aspect) {
  const double f = 1 / std::tan(view.FovY / 2 * kRadiansPerDegree);
  const double n = view.Near, r = view.Far;
  TMatrix4 m{};
  m[0] = f / aspect;
  m[5] = f;
  // After the divide by w, which m[11] sets to -z, depth -Near maps to -1 and -Far to 1.
  m[10] = (r + n) / (n - r);
  m[11] = -1;
  m[14] = 2 * r * n / (n - r);
  return m;
}

TRay PixelRay(const TCameraView& view, double x, double y, int width, int height) {
  const TCameraAxes axes = AxesOf(view);
  TRay ray{view.Eye, axes.Forward};
  if (width <= 0 || height <= 0) return ray;
  const double t = std::tan(view.FovY / 2 * kRadiansPerDegree);
  const double aspect = static_cast<double>(width) / height;
  // The + 0.5 aims at pixel centres: x 399.5 in an 800-pixel window lies on the axis; y is flipped
  // because it counts from the top.
  const double sx = (2 * (x + 0.5) / width - 1) * t * aspect;
  const double sy = (1 - 2 * (y + 0.5) / height) * t;
  ray.Direction = Normalized(axes.Forward + axes.Right * sx + axes.Up * sy);
  return ray;
}

TVector3d TargetPlanePoint(const TCameraView& view, const TRay& ray) {
  const TVector3d forward = Normalized(view.Target - view.Eye);
  const double along = Dot(ray.Direction, forward);
  // A ray parallel to the plane, running away from it or NaN gets the target instead.
  if (!(along > 1e-9)) return view.Target;
  return ray.Origin + ray.Direction * (Dot(view.Target - ray.Origin, forward) / along);
}

}  // namespace tessaly
