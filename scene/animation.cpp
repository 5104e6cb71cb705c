#include "scene/animation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/exact_math.h"

namespace tessaly {

namespace {

// ---------------------------------------------------------------- numbers

// The evaluator's only transcendental functions, the sine, cosine and arc
// tangent, come from base/exact_math.h: built from + - * / and square
// roots, they give the same bits on every platform, which the C library's
// do not promise.

using V3 = TVector3d;
using Q = TQuaternion;

// a * b: b's turn, then a's.
Q operator*(Q a, Q b) {
  return {
      a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
      a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}
Q Conjugate(Q q) {
  return {-q.X, -q.Y, -q.Z, q.W};
}
Q Normalized(Q q) {
  const double n = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
  if (!(n > 0)) return Q{};
  return {q.X / n, q.Y / n, q.Z / n, q.W / n};
}

// exp of a rotation vector written as half the angle times the axis (the
// logarithm below is its inverse).
Q Exp(V3 v) {
  const double half = Length(v);
  if (!(half > 0)) return Q{};
  const TSinCos turn = ExactSinCos(half);
  const double s = turn.Sin / half;
  return {s * v.X, s * v.Y, s * v.Z, turn.Cos};
}

// The logarithm of a unit quaternion nearest to `near`: of the vectors that
// Exp takes to the same turn (q or -q), the closest one, so that a path
// through several half turns keeps going the way the keys go.
V3 LogNear(Q q, V3 near) {
  const V3 v{q.X, q.Y, q.Z};
  const double s = Length(v);
  V3 axis;
  double half;
  if (s > 0) {
    axis = (1 / s) * v;
    half = ExactAtan2(s, q.W);
  } else {
    const double n = Length(near);
    if (!(n > 0)) return {};
    axis = (1 / n) * near;
    half = q.W < 0 ? 3.141592653589793 : 0;
  }
  // The branches are half + k pi along the axis.
  const double k = std::nearbyint((Dot(near, axis) - half) / 3.141592653589793);
  return (half + k * 3.141592653589793) * axis;
}

// The shortest turn from a to b, a fraction h of the way.
Q Slerp(Q a, Q b, double h) {
  if (a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W < 0) b = {-b.X, -b.Y, -b.Z, -b.W};
  return Normalized(Exp(h * LogNear(b * Conjugate(a), {})) * a);
}

// A turn as TM_ROTAXIS and TM_ROTANGLE write it (and the rotation and scale
// keys): the file's matrices turn the other way round the axis than points
// written as columns do, so Angle about Axis is -Angle here. The rotation
// vector of Exp: half the angle times the unit axis; none for a zero axis.
V3 TurnOf(const TASEVector3& axis, float angle) {
  const V3 a = ToVector3d(axis);
  const double n = Length(a);
  if (!(n > 0)) return {};
  return (-0.5 * static_cast<double>(angle) / n) * a;
}

// The unit quaternion of a rotation matrix (its columns are the turned
// axes), by the largest of its four candidates.
Q QuaternionOf(const double m[3][3]) {
  const double trace = m[0][0] + m[1][1] + m[2][2];
  Q q;
  if (trace >= m[0][0] && trace >= m[1][1] && trace >= m[2][2]) {
    const double r = std::sqrt(1 + trace);
    q = {(m[2][1] - m[1][2]) / (2 * r), (m[0][2] - m[2][0]) / (2 * r),
         (m[1][0] - m[0][1]) / (2 * r), r / 2};
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const double r = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
    q = {r / 2, (m[0][1] + m[1][0]) / (2 * r), (m[0][2] + m[2][0]) / (2 * r),
         (m[2][1] - m[1][2]) / (2 * r)};
  } else if (m[1][1] >= m[2][2]) {
    const double r = std::sqrt(1 - m[0][0] + m[1][1] - m[2][2]);
    q = {(m[0][1] + m[1][0]) / (2 * r), r / 2, (m[1][2] + m[2][1]) / (2 * r),
         (m[0][2] - m[2][0]) / (2 * r)};
  } else {
    const double r = std::sqrt(1 - m[0][0] - m[1][1] + m[2][2]);
    q = {(m[0][2] + m[2][0]) / (2 * r), (m[1][2] + m[2][1]) / (2 * r), r / 2,
         (m[1][0] - m[0][1]) / (2 * r)};
  }
  return Normalized(q);
}

// The same turn the shorter way round: written as half its angle, within a
// quarter turn of zero.
V3 Shortest(V3 turn) {
  const double half = Length(turn);
  if (!(half > 1.5707963267948966)) return turn;
  const double k = std::nearbyint(half / 3.141592653589793);
  return ((half - k * 3.141592653589793) / half) * turn;
}

// The rotation matrix of a unit quaternion, m[row][column].
void RotationOf(Q q, double m[3][3]) {
  const double x = q.X, y = q.Y, z = q.Z, w = q.W;
  m[0][0] = 1 - 2 * (y * y + z * z);
  m[0][1] = 2 * (x * y - z * w);
  m[0][2] = 2 * (x * z + y * w);
  m[1][0] = 2 * (x * y + z * w);
  m[1][1] = 1 - 2 * (x * x + z * z);
  m[1][2] = 2 * (y * z - x * w);
  m[2][0] = 2 * (x * z - y * w);
  m[2][1] = 2 * (y * z + x * w);
  m[2][2] = 1 - 2 * (x * x + y * y);
}

using M3 = std::array<std::array<double, 3>, 3>;

M3 Mul(const M3& a, const M3& b) {
  M3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}
M3 Transposed(const M3& a) {
  M3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[i][j] = a[j][i];
  return t;
}
double Determinant(const M3& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}
// The inverse's transpose (the cofactors over the determinant).
M3 InverseTransposed(const M3& a, double det) {
  M3 c{};
  c[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  c[0][1] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  c[0][2] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  c[1][0] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  c[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  c[1][2] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  c[2][0] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  c[2][1] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  c[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  return c;
}
double Norm(const M3& a) {
  double s = 0;
  for (const auto& row : a)
    for (const double v : row)
      s += v * v;
  return std::sqrt(s);
}

M3 Linear(const TMatrix4& m) {
  return {{{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}}};
}

// The parts of a node's rest transform: A = R S with R a rotation and S
// symmetric (the polar decomposition, which is how the file's TM_ROTAXIS and
// TM_SCALE split a transform), S then as factors along turned axes.
struct Parts {
  V3 translation;
  Q rotation;
  V3 scale{1, 1, 1};
  Q scaleAxes;
};

Parts Decompose(const TMatrix4& m) {
  Parts parts;
  parts.translation = {m[12], m[13], m[14]};
  const M3 a = Linear(m);
  const double det = Determinant(a);
  if (!(std::abs(det) > 1e-300) || !std::isfinite(det)) {
    // No turn can be told apart: the factors are the axes' lengths.
    parts.scale = {Length({a[0][0], a[1][0], a[2][0]}), Length({a[0][1], a[1][1], a[2][1]}),
                   Length({a[0][2], a[1][2], a[2][2]})};
    return parts;
  }
  // Newton's iteration for the rotation nearest to +-A, scaled for speed.
  const double sign = det < 0 ? -1 : 1;
  M3 x = a;
  for (auto& row : x)
    for (double& v : row)
      v *= sign;
  for (int i = 0; i < 30; ++i) {
    const M3 y = InverseTransposed(x, Determinant(x));
    const double gamma = std::sqrt(Norm(y) / Norm(x));
    M3 next{};
    double change = 0;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        next[r][c] = 0.5 * (gamma * x[r][c] + y[r][c] / gamma);
        change = std::max(change, std::abs(next[r][c] - x[r][c]));
      }
    }
    x = next;
    if (!(change > 1e-15)) break;
  }
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = x[i][j];
  parts.rotation = QuaternionOf(r);
  // S = R^T A, made exactly symmetric, then turned to its own axes by Jacobi
  // rotations.
  M3 s = Mul(Transposed(x), a);
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      s[i][j] = s[j][i] = 0.5 * (s[i][j] + s[j][i]);
  M3 u{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int sweep = 0; sweep < 20; ++sweep) {
    const double off = s[0][1] * s[0][1] + s[0][2] * s[0][2] + s[1][2] * s[1][2];
    const double diag = s[0][0] * s[0][0] + s[1][1] * s[1][1] + s[2][2] * s[2][2];
    if (!(off > 1e-30 * diag)) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (s[p][q] == 0) continue;
        const double theta = (s[q][q] - s[p][p]) / (2 * s[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
        M3 j{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        j[p][p] = c;
        j[q][q] = c;
        j[p][q] = sn;
        j[q][p] = -sn;
        s = Mul(Transposed(j), Mul(s, j));
        u = Mul(u, j);
      }
    }
  }
  if (Determinant(u) < 0) {
    for (auto& row : u)
      row[2] = -row[2];
  }
  double um[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      um[i][j] = u[i][j];
  parts.scale = {s[0][0], s[1][1], s[2][2]};
  parts.scaleAxes = QuaternionOf(um);
  return parts;
}

// The inverse of a parent's rest matrix; the identity for one that is
// singular, or so nearly that no turn can be told apart (as Decompose).
TMatrix4 Inverse(const TMatrix4& m) {
  const double det = Determinant3(m);
  if (!(std::abs(det) > 1e-300) || !std::isfinite(det)) return kIdentity4;
  return AdjugateInverse(m, det);
}

// -------------------------------------------------------------- easing

// The TCB ease: the motion speeds up over the first `from` of a segment,
// keeps its speed, and slows down over the last `to` (fractions of the
// segment; together at most all of it).
double Ease(double u, double from, double to) {
  from = std::clamp(from, 0.0, 1.0);
  to = std::clamp(to, 0.0, 1.0);
  const double sum = from + to;
  if (!(sum > 0)) return u;
  if (sum > 1) {
    from /= sum;
    to /= sum;
  }
  const double k = 1 / (2 - from - to);
  if (u < from) return k / from * u * u;
  if (u < 1 - to) return k * (2 * u - from);
  const double v = 1 - u;
  return 1 - k / to * v * v;
}

struct TCBWeights {
  double inFromBefore, inFromAfter;    // the incoming tangent's weights
  double outFromBefore, outFromAfter;  // the outgoing tangent's
};

// Kochanek-Bartels: how a key's tangents mix the steps before and after it.
TCBWeights Weights(const TASETCBParams& p) {
  const double t = p.Tension, c = p.Continuity, b = p.Bias;
  return {(1 - t) * (1 - c) * (1 + b) / 2, (1 - t) * (1 + c) * (1 - b) / 2,
          (1 - t) * (1 + c) * (1 + b) / 2, (1 - t) * (1 - c) * (1 - b) / 2};
}

// --------------------------------------------------------------- curves

// Where a tick falls among a track's keys.
struct Place {
  enum { Before, On, Between, After } where;
  size_t key;  // On: the key; Between: the key before; Before, After: 0, last
  double u;    // Between: the fraction of the way to the next key
};

// Keys hold their values between samples that repeat them, which the
// exporter leaves out: a sampled track moves only during the step before
// each of its keys. Before the first key the rest value holds in the same
// way.
Place Find(const std::vector<double>& ticks, double tick, bool sampled, double step) {
  const size_t n = ticks.size();
  const auto next = std::upper_bound(ticks.begin(), ticks.end(), tick);
  if (next == ticks.end()) {
    return tick == ticks[n - 1] ? Place{Place::On, n - 1, 0} : Place{Place::After, n - 1, 0};
  }
  const size_t k = static_cast<size_t>(next - ticks.begin());
  if (k == 0) {
    if (!sampled || !(tick > ticks[0] - step)) return {Place::Before, 0, 0};
    return {Place::Before, 0, (tick - (ticks[0] - step)) / step};
  }
  if (tick == ticks[k - 1]) return {Place::On, k - 1, 0};
  const double start = sampled ? std::max(ticks[k - 1], ticks[k] - step) : ticks[k - 1];
  if (!(tick > start)) return {Place::On, k - 1, 0};
  return {Place::Between, k - 1, (tick - start) / (ticks[k] - start)};
}

// The value at a place that is not between two keys: the rest value, on
// the way to the first key, or a key's own; nullopt between keys.
template <class T, class Blend>
std::optional<T> Outside(const Place& p, const std::vector<T>& keys, const T& rest, Blend blend) {
  switch (p.where) {
    case Place::Before:
      return p.u > 0 ? blend(rest, keys[0], p.u) : rest;
    case Place::On:
    case Place::After:
      return keys[p.key];
    case Place::Between:
      break;
  }
  return std::nullopt;
}

V3 Lerp(V3 a, V3 b, double u) {
  return a + u * (b - a);
}

// Key ticks in the order of the file, none before the one before it.
std::vector<double> TicksOf(const auto& keys) {
  std::vector<double> ticks;
  ticks.reserve(keys.size());
  for (const auto& key : keys) {
    const double tick = key.Tick;
    ticks.push_back(ticks.empty() ? tick : std::max(ticks.back(), tick));
  }
  return ticks;
}

// A track of vectors: positions, or the factors of scale keys.
struct VectorCurve {
  TASEKeyKind kind = TASEKeyKind::Sample;
  std::vector<double> ticks;
  std::vector<V3> values;
  // Bezier: the file's tangents (value per tick). TCB: the Hermite
  // tangents of each key, for the segment before it (in) and after it
  // (out), per segment.
  std::vector<V3> in, out;
  std::vector<double> easeIn, easeOut;

  bool Empty() const { return ticks.empty(); }

  template <class Key>
  void Build(TASEKeyKind trackKind, const std::vector<Key>& keys) {
    kind = trackKind;
    ticks = TicksOf(keys);
    const size_t n = keys.size();
    values.resize(n);
    for (size_t i = 0; i < n; ++i)
      values[i] = ToVector3d(keys[i].Value);
    if (kind == TASEKeyKind::Bezier) {
      in.resize(n);
      out.resize(n);
      for (size_t i = 0; i < n; ++i) {
        in[i] = ToVector3d(keys[i].InTangent);
        out[i] = ToVector3d(keys[i].OutTangent);
      }
    } else if (kind == TASEKeyKind::TCB) {
      BuildTCB(keys);
    }
  }

  template <class Key>
  void BuildTCB(const std::vector<Key>& keys) {
    const size_t n = keys.size();
    in.assign(n, {});
    out.assign(n, {});
    easeIn.resize(n);
    easeOut.resize(n);
    for (size_t i = 0; i < n; ++i) {
      easeIn[i] = keys[i].TCB.EaseIn;
      easeOut[i] = keys[i].TCB.EaseOut;
    }
    if (n < 2) return;
    for (size_t i = 1; i + 1 < n; ++i) {
      const TCBWeights w = Weights(keys[i].TCB);
      const V3 before = values[i] - values[i - 1], after = values[i + 1] - values[i];
      const double d0 = ticks[i] - ticks[i - 1], d1 = ticks[i + 1] - ticks[i];
      const double sum = d0 + d1;
      // Scaled to the segment each tangent serves, as the keys' spacing
      // asks.
      const double inScale = sum > 0 ? 2 * d0 / sum : 1, outScale = sum > 0 ? 2 * d1 / sum : 1;
      in[i] = inScale * (w.inFromBefore * before + w.inFromAfter * after);
      out[i] = outScale * (w.outFromBefore * before + w.outFromAfter * after);
    }
    // The ends: the tangent that leaves the curve without bending there.
    const V3 first = values[1] - values[0], last = values[n - 1] - values[n - 2];
    const double t0 = 1 - keys[0].TCB.Tension, tn = 1 - keys[n - 1].TCB.Tension;
    if (n == 2) {
      out[0] = t0 * first;
      in[1] = tn * last;
    } else {
      out[0] = (t0 / 2) * (3 * first - in[1]);
      in[n - 1] = (tn / 2) * (3 * last - out[n - 2]);
    }
  }

  V3 At(double tick, const V3& rest, double step) const {
    const Place p = Find(ticks, tick, kind == TASEKeyKind::Sample, step);
    if (const auto value = Outside(p, values, rest, Lerp)) return *value;
    const size_t k = p.key;
    const V3 a = values[k], b = values[k + 1];
    double u = p.u;
    if (kind == TASEKeyKind::Bezier) {
      const double third = (ticks[k + 1] - ticks[k]) / 3;
      const V3 c1 = a + third * out[k], c2 = b + third * in[k + 1];
      const double v = 1 - u;
      return (v * v * v) * a + (3 * v * v * u) * c1 + (3 * v * u * u) * c2 + (u * u * u) * b;
    }
    if (kind == TASEKeyKind::TCB) {
      u = Ease(u, easeOut[k], easeIn[k + 1]);
      const double u2 = u * u, u3 = u2 * u;
      return (2 * u3 - 3 * u2 + 1) * a + (u3 - 2 * u2 + u) * out[k] + (-2 * u3 + 3 * u2) * b +
             (u3 - u2) * in[k + 1];
    }
    return Lerp(a, b, u);
  }
};

// A track of turns. Every key turns the rotation of the key before it (the
// first key turns no rotation), after it and in the parent's frame: the
// rotation at key k is turn k * rotation at key k - 1. Samples, linear and
// Bezier keys turn the shorter way round (the exporter writes a small turn
// one way as nearly a whole turn the other way); a TCB key turns by its
// angle as written, whole turns included.

struct RotationCurve {
  TASEKeyKind kind = TASEKeyKind::Sample;
  std::vector<double> ticks;
  std::vector<V3> turns;     // each key's turn, as Exp's vector, unreduced
  std::vector<Q> rotations;  // the rotation at each key
  // Bezier and TCB: the inner points of the spherical spline between keys,
  // and about the turn from the one after a key to the one before the next.
  std::vector<Q> outer, inner;
  std::vector<V3> reach;
  std::vector<double> easeIn, easeOut;

  bool Empty() const { return ticks.empty(); }

  void Build(const TASERotationTrack& track) {
    kind = track.Kind;
    ticks = TicksOf(track.Keys);
    const size_t n = track.Keys.size();
    turns.resize(n);
    rotations.resize(n);
    Q rotation;
    for (size_t i = 0; i < n; ++i) {
      turns[i] = TurnOf(track.Keys[i].Axis, track.Keys[i].Angle);
      if (kind != TASEKeyKind::TCB) turns[i] = Shortest(turns[i]);
      rotation = Normalized(Exp(turns[i]) * rotation);
      rotations[i] = rotation;
    }
    if (kind != TASEKeyKind::Bezier && kind != TASEKeyKind::TCB) return;
    // Bezier rotation keys carry no tangents: they are played as TCB keys
    // with every parameter 0.
    std::vector<TASETCBParams> params(n);
    if (kind == TASEKeyKind::TCB) {
      for (size_t i = 0; i < n; ++i)
        params[i] = track.Keys[i].TCB;
    }
    easeIn.resize(n);
    easeOut.resize(n);
    for (size_t i = 0; i < n; ++i) {
      easeIn[i] = params[i].EaseIn;
      easeOut[i] = params[i].EaseOut;
    }
    // The tangents, in the logarithms of the turns (the turn into key i is
    // turns[i], the one out of it turns[i + 1]), as VectorCurve's.
    std::vector<V3> in(n), out(n);
    if (n >= 2) {
      for (size_t i = 1; i + 1 < n; ++i) {
        const TCBWeights w = Weights(params[i]);
        const double d0 = ticks[i] - ticks[i - 1], d1 = ticks[i + 1] - ticks[i];
        const double sum = d0 + d1;
        const double inScale = sum > 0 ? 2 * d0 / sum : 1, outScale = sum > 0 ? 2 * d1 / sum : 1;
        in[i] = inScale * (w.inFromBefore * turns[i] + w.inFromAfter * turns[i + 1]);
        out[i] = outScale * (w.outFromBefore * turns[i] + w.outFromAfter * turns[i + 1]);
      }
      const double t0 = 1 - params[0].Tension, tn = 1 - params[n - 1].Tension;
      if (n == 2) {
        out[0] = t0 * turns[1];
        in[1] = tn * turns[1];
      } else {
        out[0] = (t0 / 2) * (3 * turns[1] - in[1]);
        in[n - 1] = (tn / 2) * (3 * turns[n - 1] - out[n - 2]);
      }
    }
    outer.resize(n);
    inner.resize(n);
    reach.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const V3 after = i + 1 < n ? turns[i + 1] : V3{};
      outer[i] = Normalized(Exp(0.5 * (out[i] - after)) * rotations[i]);
      inner[i] = Normalized(Exp(0.5 * (turns[i] - in[i])) * rotations[i]);
      if (i + 1 < n) reach[i] = 2 * after - 0.5 * (in[i + 1] + out[i]);
    }
  }

  Q At(double tick, const Q& rest, double step) const {
    const Place p = Find(ticks, tick, kind == TASEKeyKind::Sample, step);
    if (const auto rotation = Outside(p, rotations, rest, Slerp)) return *rotation;
    const size_t k = p.key;
    const V3 turn = turns[k + 1];
    if (kind != TASEKeyKind::Bezier && kind != TASEKeyKind::TCB) {
      return Normalized(Exp(p.u * turn) * rotations[k]);
    }
    const double u = Ease(p.u, easeOut[k], easeIn[k + 1]);
    // The spline: along the turn, drawn towards the path between the inner
    // points, most at the middle. Both paths keep the turn's way round.
    const Q along = Normalized(Exp(u * turn) * rotations[k]);
    const Q from = outer[k], to = inner[k + 1];
    const V3 between = LogNear(Normalized(to * Conjugate(from)), reach[k]);
    const Q across = Normalized(Exp(u * between) * from);
    return Slerp(along, across, 2 * u * (1 - u));
  }
};

// A track of scales: the factors as a vector track, the axes turned along
// the shortest way between keys.
struct ScaleCurve {
  VectorCurve factors;
  std::vector<Q> axes;

  bool Empty() const { return factors.Empty(); }

  void Build(const TASEScaleTrack& track) {
    factors.Build(track.Kind, track.Keys);
    axes.resize(track.Keys.size());
    for (size_t i = 0; i < axes.size(); ++i)
      axes[i] = Exp(TurnOf(track.Keys[i].Axis, track.Keys[i].Angle));
  }

  Q AxesAt(double tick, const Q& rest, double step) const {
    const Place p = Find(factors.ticks, tick, factors.kind == TASEKeyKind::Sample, step);
    if (const auto turned = Outside(p, axes, rest, Slerp)) return *turned;
    return Slerp(axes[p.key], axes[p.key + 1], p.u);
  }
};

}  // namespace

// --------------------------------------------------------------- public

TMatrix4 TNodePose::Matrix() const {
  double r[3][3], u[3][3];
  RotationOf(Rotation, r);
  RotationOf(ScaleAxes, u);
  // S = U diag(Scale) U^T, then R S, then the translation.
  const double k[3] = {Scale.X, Scale.Y, Scale.Z};
  double s[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      s[i][j] = u[i][0] * k[0] * u[j][0] + u[i][1] * k[1] * u[j][1] + u[i][2] * k[2] * u[j][2];
  TMatrix4 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[4 * j + i] = r[i][0] * s[0][j] + r[i][1] * s[1][j] + r[i][2] * s[2][j];
  m[12] = Translation.X;
  m[13] = Translation.Y;
  m[14] = Translation.Z;
  m[15] = 1;
  return m;
}

struct TSceneAnimation::Tracks {
  Parts rest;
  VectorCurve position;
  RotationCurve rotation;
  ScaleCurve scale;
};

TSceneAnimation::~TSceneAnimation() = default;
TSceneAnimation::TSceneAnimation(TSceneAnimation&&) noexcept = default;
TSceneAnimation& TSceneAnimation::operator=(TSceneAnimation&&) noexcept = default;

namespace {

// The first animation of a node, or of its target.
const TASEAnimation* AnimationOf(const std::vector<std::unique_ptr<TASEAnimation>>& animations,
                                 const std::string* target, bool forTarget) {
  for (const auto& a : animations) {
    const bool namesTarget = target && a->NodeName == *target;
    if (namesTarget == forTarget) return a.get();
  }
  return nullptr;
}

}  // namespace

TSceneAnimation::TSceneAnimation(const TASEFile& document) {
  if (document.Scene) {
    firstFrame_ = document.Scene->FirstFrame;
    lastFrame_ = document.Scene->LastFrame;
    if (document.Scene->FrameSpeed > 0) frameSpeed_ = document.Scene->FrameSpeed;
    if (document.Scene->TicksPerFrame > 0) ticksPerFrame_ = document.Scene->TicksPerFrame;
  }

  std::vector<std::string> parents;  // by node, the name in *NODE_PARENT
  const auto add = [&](TSceneNode node, const std::string& parent) {
    nodes_.push_back(std::move(node));
    parents.push_back(parent);
  };
  // Cameras and lights: the node, then its target when it has one.
  const auto addWithTarget = [&](const auto& object, TSceneNode node, TNodeKind targetKind) {
    std::string target;
    if (object.TargetNodeTM) {
      target = object.TargetNodeTM->NodeName.empty() ? object.NodeName + ".Target"
                                                     : object.TargetNodeTM->NodeName;
    }
    const std::string* targetName = object.TargetNodeTM ? &target : nullptr;
    node.Name = object.NodeName;
    node.NodeTM = object.NodeTM.get();
    node.Animation = AnimationOf(object.Animations, targetName, false);
    add(node, object.NodeParent);
    if (object.TargetNodeTM) {
      node.Name = target;
      node.Kind = targetKind;
      node.NodeTM = object.TargetNodeTM.get();
      node.Animation = AnimationOf(object.Animations, targetName, true);
      add(node, std::string());
    }
  };
  const auto addObjects = [&](const auto& list) {
    for (const auto& g : list)
      add({.Name = g->NodeName,
           .NodeTM = g->NodeTM.get(),
           .Animation = AnimationOf(g->Animations, nullptr, false),
           .Object = g.get()},
          g->NodeParent);
  };
  const auto addOthers = [&](const auto& holder, int which) {
    if (which == 0) {
      for (const auto& h : holder.HelperObjects)
        add({.Name = h->NodeName,
             .Kind = TNodeKind::Helper,
             .NodeTM = h->NodeTM.get(),
             .Animation = AnimationOf(h->Animations, nullptr, false),
             .Helper = h.get()},
            h->NodeParent);
    } else if (which == 1) {
      for (const auto& c : holder.CameraObjects)
        addWithTarget(*c, {.Name = {}, .Kind = TNodeKind::Camera, .Camera = c.get()},
                      TNodeKind::CameraTarget);
    } else {
      for (const auto& l : holder.LightObjects)
        addWithTarget(*l, {.Name = {}, .Kind = TNodeKind::Light, .Light = l.get()},
                      TNodeKind::LightTarget);
    }
  };
  addObjects(document.GeomObjects);
  for (const auto& group : document.Groups)
    addObjects(group->GeomObjects);
  for (int which = 0; which < 3; ++which) {
    addOthers(document, which);
    for (const auto& group : document.Groups)
      addOthers(*group, which);
  }

  // Parents by name: the first node of that name.
  const size_t n = nodes_.size();
  std::unordered_map<std::string, int32_t> byName;
  for (size_t i = 0; i < n; ++i)
    byName.emplace(nodes_[i].Name, static_cast<int32_t>(i));
  for (size_t i = 0; i < n; ++i) {
    if (parents[i].empty()) continue;
    const auto found = byName.find(parents[i]);
    if (found != byName.end() && found->second != static_cast<int32_t>(i)) {
      nodes_[i].Parent = found->second;
    }
  }
  // No loops: walking up from each node, a parent met on the same walk cuts
  // the link to it. Then every node comes after its parent in order_.
  std::vector<uint8_t> state(n, 0);  // 0 new, 1 on the walk, 2 placed
  std::vector<uint32_t> walk;
  order_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    walk.clear();
    for (int32_t at = static_cast<int32_t>(i); at >= 0 && state[static_cast<size_t>(at)] != 2;) {
      state[static_cast<size_t>(at)] = 1;
      walk.push_back(static_cast<uint32_t>(at));
      const int32_t up = nodes_[static_cast<size_t>(at)].Parent;
      if (up >= 0 && state[static_cast<size_t>(up)] == 1) {
        nodes_[static_cast<size_t>(at)].Parent = -1;
        break;
      }
      at = up;
    }
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      state[*it] = 2;
      order_.push_back(*it);
    }
  }

  // The sampling step: the largest that divides every gap of every sampled
  // track.
  int64_t step = 0;
  const auto gaps = [&step](const auto* track) {
    if (!track || track->Kind != TASEKeyKind::Sample) return;
    for (size_t i = 1; i < track->Keys.size(); ++i) {
      const int64_t gap = int64_t{track->Keys[i].Tick} - track->Keys[i - 1].Tick;
      if (gap > 0) step = std::gcd(step, gap);
    }
  };
  for (const TSceneNode& node : nodes_) {
    if (!node.Animation) continue;
    gaps(node.Animation->Position.get());
    gaps(node.Animation->Rotation.get());
    gaps(node.Animation->Scale.get());
  }
  sampleStep_ = step > 0 ? step : std::max<int64_t>(1, static_cast<int64_t>(ticksPerFrame_));

  // Each node's rest transform relative to its parent, from the two
  // *NODE_TM, and its tracks.
  tracks_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const TSceneNode& node = nodes_[i];
    const TMatrix4 world = node.NodeTM ? MatrixOfNodeTM(*node.NodeTM) : kIdentity4;
    TMatrix4 local = world;
    if (node.Parent >= 0) {
      const TSceneNode& parent = nodes_[static_cast<size_t>(node.Parent)];
      if (parent.NodeTM) local = Multiply(Inverse(MatrixOfNodeTM(*parent.NodeTM)), world);
    }
    Tracks& t = tracks_[i];
    t.rest = Decompose(local);
    if (const TASEAnimation* a = node.Animation) {
      if (a->Position) t.position.Build(a->Position->Kind, a->Position->Keys);
      if (a->Rotation) t.rotation.Build(*a->Rotation);
      if (a->Scale) t.scale.Build(*a->Scale);
    }
  }
}

bool TSceneAnimation::IsAnimated() const {
  for (const Tracks& t : tracks_) {
    if (!t.position.Empty() || !t.rotation.Empty() || !t.scale.Empty()) return true;
  }
  return false;
}

TNodePose TSceneAnimation::LocalPose(size_t node, double tick) const {
  const Tracks& t = tracks_.at(node);
  const double step = static_cast<double>(sampleStep_);
  TNodePose pose;
  pose.Translation =
      t.position.Empty() ? t.rest.translation : t.position.At(tick, t.rest.translation, step);
  pose.Rotation = t.rotation.Empty() ? t.rest.rotation : t.rotation.At(tick, t.rest.rotation, step);
  if (t.scale.Empty()) {
    pose.Scale = t.rest.scale;
    pose.ScaleAxes = t.rest.scaleAxes;
  } else {
    pose.Scale = t.scale.factors.At(tick, t.rest.scale, step);
    pose.ScaleAxes = t.scale.AxesAt(tick, t.rest.scaleAxes, step);
  }
  return pose;
}

TNodePose TSceneAnimation::RestPose(size_t node) const {
  const Parts& rest = tracks_.at(node).rest;
  return {rest.translation, rest.rotation, rest.scale, rest.scaleAxes};
}

TMatrix4 TSceneAnimation::World(size_t node, double tick) const {
  std::vector<size_t> chain;
  for (int32_t at = static_cast<int32_t>(node); at >= 0;
       at = nodes_.at(static_cast<size_t>(at)).Parent)
    chain.push_back(static_cast<size_t>(at));
  // From the root down, as WorldAll goes, so that both give the same bits.
  TMatrix4 world = Local(chain.back(), tick);
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
    world = Multiply(world, Local(*it, tick));
  return world;
}

void TSceneAnimation::WorldAll(double tick, std::vector<TMatrix4>& out) const {
  out.resize(nodes_.size());
  for (const uint32_t i : order_) {
    const TMatrix4 local = Local(i, tick);
    const int32_t parent = nodes_[i].Parent;
    out[i] = parent < 0 ? local : Multiply(out[static_cast<size_t>(parent)], local);
  }
}

}  // namespace tessaly
