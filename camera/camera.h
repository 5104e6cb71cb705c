// The camera of file mode as plain numbers: a turntable about the model's
// up axis (its +Z), the view it gives (eye, target, up, field of view, near
// and far planes) and the rays through the window's pixels. No OpenGL and
// no window: the viewer draws with it, and a web page can compute the same
// view from the same code.
#pragma once

#include <array>
#include <cstddef>

#include "mesh/mesh_model.h"
#include "transform/transform.h"

namespace tessaly {

// Points and matrices are the transform unit's (transform/transform.h),
// shared with the scene's nodes and the objects they move.
TVector3d BoxCentre(const TBox& box);
double BoxDiagonal(const TBox& box);  // 0 for an empty box

// The vertical field of view, in degrees: that of the viewer's projection.
inline constexpr double kViewFieldOfView = 60.0;

// What a camera shows, in the model's own coordinates (Z up): OpenGL's
// gluLookAt(Eye, Target, Up) with gluPerspective(FovY, aspect, Near, Far),
// or a three.js PerspectiveCamera(FovY, aspect, Near, Far) at Eye with that
// up vector looking at Target.
struct TCameraView {
  TVector3d Eye, Target, Up;
  double FovY = kViewFieldOfView;  // degrees, vertical
  double Near = 1, Far = 2;
};

// A turntable: the eye looks at Target from Distance away, turned about the
// vertical line through Target by Azimuth and raised above the horizontal
// plane through it by Elevation. The horizon stays level however it turns.
//
// Azimuth is how far the model appears turned counter-clockwise seen from
// above (the direction the viewer's spin turns it): at 0 the eye looks from
// -Y towards +Y with +X to the right; at 90 it looks from -X. Elevation is in
// -90..90, positive from above.
struct TTurntable {
  TVector3d Target;
  double Azimuth = 0;    // degrees
  double Elevation = 0;  // degrees
  double Distance = 1;   // model units, > 0
};

// The eye's axes: Forward from the eye towards the target, Right and Up of
// the screen; unit length and at right angles.
struct TCameraAxes {
  TVector3d Forward, Right, Up;
};
TCameraAxes AxesOf(const TTurntable& camera);
TVector3d EyeOf(const TTurntable& camera);

// How the mouse moves the camera.
inline constexpr double kOrbitDegreesPerPixel = 1.0;
// The wheel's distance factor per notch (120 units of WM_MOUSEWHEEL) turned
// away from the user; towards the user it is the inverse.
inline constexpr double kWheelZoomPerNotch = 0.8;
// A right drag of this many pixels downwards halves the distance; upwards
// doubles it.
inline constexpr double kDragZoomPixelsPerHalving = 100.0;

// Turns the model by `azimuth` degrees about the vertical through the
// target and raises the eye by `elevation` degrees, held within -90..90.
// The azimuth is kept within -180..180.
void Orbit(TTurntable& camera, double azimuth, double elevation);

// Moves the target in the screen's plane so that the model follows a drag
// of (dx, dy) pixels (x right, y down) in a view `viewportHeight` pixels
// high: a point at the target's depth stays under the cursor.
void Pan(TTurntable& camera, double dx, double dy, int viewportHeight,
         double fovY = kViewFieldOfView);

// Moves the eye and the target towards `point` (away from it for a factor
// above 1), so that the distance becomes `factor` times what it was and
// `point` stays where it is on the screen. The distance is kept within
// kMinDistanceShare..kMaxDistanceShare of `sceneSize` (the model's extent;
// any positive value for a model that has none).
void ZoomToward(TTurntable& camera, const TVector3d& point, double factor, double sceneSize);
inline constexpr double kMinDistanceShare = 1e-7;
inline constexpr double kMaxDistanceShare = 1e5;

// The distance factor of a right drag of `dy` pixels (down positive) and of
// `delta` wheel units (120 a notch, away from the user positive).
double DragZoomFactor(double dy);
double WheelZoomFactor(double delta);

// The view of the camera with planes that hold the box (the whole model):
// the far plane just past its farthest corner, the near plane just before
// its nearest, but never nearer than kNearShareOfFar of the far distance,
// so that the depth buffer keeps its precision. An empty box gives planes
// around the target.
TCameraView ViewOf(const TTurntable& camera, const TBox& bounds, double fovY = kViewFieldOfView);
inline constexpr double kNearShareOfFar = 1e-5;

// OpenGL matrices, column by column: the view's look-at matrix and its
// perspective projection for an aspect of width / height.
TMatrix4 LookAtMatrix(const TCameraView& view);
TMatrix4 PerspectiveMatrix(const TCameraView& view, double aspect);

// A ray from Origin along Direction (unit length).
struct TRay {
  TVector3d Origin, Direction;
};

// The ray from the eye through the middle of pixel (x, y) of a window
// `width` by `height` pixels, x from the left, y from the top.
TRay PixelRay(const TCameraView& view, double x, double y, int width, int height);

// Where the ray meets the plane through the target at right angles to the
// line of sight; the target itself when the ray runs along that plane or
// away from it.
TVector3d TargetPlanePoint(const TCameraView& view, const TRay& ray);

}  // namespace tessaly
