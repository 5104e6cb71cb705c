#include "gltf/gltf_animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {

// A track's key ticks as the evaluator orders them: none before the one
// before it.
template <class Track>
std::vector<double> KeyTicks(const Track& track) {
  std::vector<double> ticks;
  for (const auto& key : track.Keys)
    ticks.push_back(ticks.empty() ? double(key.Tick) : std::max(ticks.back(), double(key.Tick)));
  return ticks;
}

struct TTrackPlan {
  bool Present = false;
  TASEKeyKind Kind = TASEKeyKind::Sample;
  std::vector<double> Keys;
};

template <class Track>
TTrackPlan PlanOf(const std::unique_ptr<Track>& track) {
  TTrackPlan plan;
  if (!track || track->Keys.empty()) return plan;
  plan.Present = true;
  plan.Kind = track->Kind;
  plan.Keys = KeyTicks(*track);
  return plan;
}

bool Increasing(const std::vector<double>& ticks) {
  for (size_t i = 1; i < ticks.size(); ++i)
    if (!(ticks[i] > ticks[i - 1])) return false;
  return true;
}

constexpr double kMostFrames = 100000;

// The ticks a LINEAR sampler needs so that straight lines between them are
// what the evaluator plays: the keys; for samples, where a held value
// starts to move (a step before the next key); with `everyFrame`, every
// frame between the first key and the last (at most kMostFrames); before a
// late first key, the start and where the rest pose stops holding (a step
// before a sample, a tick before any other key, which the evaluator
// reaches at once).
std::vector<double> LinearTicks(const TTrackPlan& plan, bool everyFrame, double start, double step,
                                double ticksPerFrame) {
  const std::vector<double>& keys = plan.Keys;
  std::vector<double> ticks = keys;
  const bool sampled = plan.Kind == TASEKeyKind::Sample;
  if (sampled) {
    for (size_t i = 1; i < keys.size(); ++i)
      if (keys[i] - keys[i - 1] > step) ticks.push_back(keys[i] - step);
  }
  if (everyFrame && ticksPerFrame > 0) {
    const double first = std::ceil(keys.front() / ticksPerFrame);
    const double last = std::floor(keys.back() / ticksPerFrame);
    // At most kMostFrames samples between the keys: a longer track (no
    // real one comes near) is sampled every few frames, so that the output
    // stays bounded by the input.
    const double stride = std::max(1.0, std::ceil((last - first) / kMostFrames));
    for (double frame = first; frame <= last; frame += stride)
      ticks.push_back(frame * ticksPerFrame);
  }
  if (keys.front() > start) {
    ticks.push_back(start);
    const double holdsUntil = keys.front() - (sampled ? step : 1);
    if (holdsUntil > start) ticks.push_back(holdsUntil);
  }
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  ticks.erase(ticks.begin(), std::lower_bound(ticks.begin(), ticks.end(), start));
  return ticks;
}

TQuaternion SameSide(TQuaternion q, const std::vector<float>& values) {
  if (values.size() >= 4) {
    const size_t n = values.size();
    const double dot =
        q.X * values[n - 4] + q.Y * values[n - 3] + q.Z * values[n - 2] + q.W * values[n - 1];
    if (dot < 0) q = {-q.X, -q.Y, -q.Z, -q.W};
  }
  return q;
}

void PushRotation(std::vector<float>& values, TQuaternion q) {
  const double n = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
  if (n > 0) q = {q.X / n, q.Y / n, q.Z / n, q.W / n};
  q = SameSide(q, values);
  values.insert(values.end(), {float(q.X), float(q.Y), float(q.Z), float(q.W)});
}

void Push3(std::vector<float>& values, double x, double y, double z) {
  values.insert(values.end(), {float(x), float(y), float(z)});
}

// Seconds as floats, each later than the one before: a tick whose float
// would not be is left out, with its value.
struct TTimeline {
  std::vector<double> Ticks;
  std::vector<float> Times;
};

TTimeline TimelineOf(const std::vector<double>& ticks, double start, double ticksPerSecond) {
  TTimeline line;
  for (const double tick : ticks) {
    const float seconds = float((tick - start) / ticksPerSecond);
    if (!std::isfinite(seconds) || (!line.Times.empty() && !(seconds > line.Times.back())))
      continue;
    line.Ticks.push_back(tick);
    line.Times.push_back(seconds);
  }
  return line;
}

// The TRS of a whole local matrix: the nearest one when it shears.
TTrs SplitMatrix(const TMatrix4& m, const TTrs& fallback) {
  TTrs trs;
  return DecomposeTrs(AffineOf(m), trs) ? trs : fallback;
}

}  // namespace

bool ScaleAlongAxes(const TNodePose& pose, std::array<double, 3>& scale) {
  const TQuaternion& q = pose.ScaleAxes;
  const double x = q.X, y = q.Y, z = q.Z, w = q.W;
  const double u[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  const double k[3] = {pose.Scale.X, pose.Scale.Y, pose.Scale.Z};
  double s[3][3];
  double largest = 0;
  for (int i = 0; i < 3; ++i) {
    largest = std::max(largest, std::fabs(k[i]));
    for (int j = 0; j < 3; ++j)
      s[i][j] = u[i][0] * k[0] * u[j][0] + u[i][1] * k[1] * u[j][1] + u[i][2] * k[2] * u[j][2];
  }
  if (!(largest > 0) || !std::isfinite(largest)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j && !(std::fabs(s[i][j]) <= 1e-3 * largest)) return false;
  scale = {s[0][0], s[1][1], s[2][2]};
  return true;
}

double AnimationStartTick(const TSceneAnimation& scene) {
  double start = scene.FirstTick();
  for (const TSceneNode& node : scene.Nodes()) {
    if (node.Animation == nullptr) continue;
    const TASEAnimation& a = *node.Animation;
    if (a.Position && !a.Position->Keys.empty())
      start = std::min(start, double(a.Position->Keys.front().Tick));
    if (a.Rotation && !a.Rotation->Keys.empty())
      start = std::min(start, double(a.Rotation->Keys.front().Tick));
    if (a.Scale && !a.Scale->Keys.empty())
      start = std::min(start, double(a.Scale->Keys.front().Tick));
  }
  return start;
}

namespace {

TNodeAnimation Animate(const TSceneAnimation& scene, size_t node, double startTick) {
  TNodeAnimation out;
  const TNodePose rest = scene.RestPose(node);
  std::array<double, 3> restScale{};
  const bool restAlong = ScaleAlongAxes(rest, restScale);
  out.RestAlongAxes = restAlong;
  if (restAlong) {
    out.Rest.Translation = {float(rest.Translation.X), float(rest.Translation.Y),
                            float(rest.Translation.Z)};
    TQuaternion q = rest.Rotation;
    std::vector<float> one;
    PushRotation(one, q);
    out.Rest.Rotation = {one[0], one[1], one[2], one[3]};
    out.Rest.Scale = {float(restScale[0]), float(restScale[1]), float(restScale[2])};
  } else {
    out.Rest = SplitMatrix(rest.Matrix(), {});
  }
  const TASEAnimation* animation = scene.Nodes()[node].Animation;
  if (animation == nullptr) return out;
  const TTrackPlan plans[3] = {PlanOf(animation->Position), PlanOf(animation->Rotation),
                               PlanOf(animation->Scale)};
  if (!plans[0].Present && !plans[1].Present && !plans[2].Present) return out;

  const double step = double(scene.SampleStep());
  const double perFrame = scene.TicksPerFrame();
  const double perSecond = scene.FrameSpeed() * scene.TicksPerFrame();

  // Whether a Bezier track of factors keeps its stretch along the node's
  // axes throughout: then its keys carry over with their tangents.
  const auto scaleKeysAlongAxes = [&] {
    const TASEScaleTrack& track = *animation->Scale;
    for (const TASEScaleKey& key : track.Keys)
      if (key.Angle != 0 && (key.Axis.X != 0 || key.Axis.Y != 0 || key.Axis.Z != 0)) return false;
    return true;
  };
  const auto cubic = [&](size_t which) {
    const TTrackPlan& plan = plans[which];
    // glTF's cubic splines need two keys.
    return plan.Present && plan.Kind == TASEKeyKind::Bezier && which != 1 &&
           plan.Keys.size() >= 2 && Increasing(plan.Keys) && (which == 0 || scaleKeysAlongAxes());
  };
  const auto everyFrame = [&](size_t which) {
    const TASEKeyKind kind = plans[which].Kind;
    return kind == TASEKeyKind::TCB || kind == TASEKeyKind::Bezier;
  };

  // The ticks of each channel; a scale that leaves the node's axes at any
  // of them, or at rest while rotation or scale move, bakes the node.
  std::vector<double> ticks[3];
  for (size_t which = 0; which < 3; ++which)
    if (plans[which].Present)
      ticks[which] = cubic(which)
                         ? plans[which].Keys
                         : LinearTicks(plans[which], everyFrame(which), startTick, step, perFrame);
  bool baked = !restAlong && (plans[1].Present || plans[2].Present);
  std::array<double, 3> scale{};
  for (const double tick : ticks[2])
    if (!ScaleAlongAxes(scene.LocalPose(node, tick), scale)) baked = true;

  if (baked) {
    out.Baked = true;
    TTrackPlan all;
    all.Kind = TASEKeyKind::TCB;  // every frame, a tick's hold before a late first key
    for (const TTrackPlan& plan : plans)
      all.Keys.insert(all.Keys.end(), plan.Keys.begin(), plan.Keys.end());
    std::sort(all.Keys.begin(), all.Keys.end());
    std::vector<double> every = LinearTicks(all, true, startTick, step, perFrame);
    for (const auto& own : ticks)
      every.insert(every.end(), own.begin(), own.end());
    std::sort(every.begin(), every.end());
    every.erase(std::unique(every.begin(), every.end()), every.end());
    const TTimeline line = TimelineOf(every, startTick, perSecond);
    if (line.Times.empty()) return out;
    TAnimationChannel channels[3];
    TTrs last = out.Rest;
    for (const double tick : line.Ticks) {
      last = SplitMatrix(scene.LocalPose(node, tick).Matrix(), last);
      channels[0].Values.insert(channels[0].Values.end(), last.Translation.begin(),
                                last.Translation.end());
      PushRotation(channels[1].Values,
                   {last.Rotation[0], last.Rotation[1], last.Rotation[2], last.Rotation[3]});
      channels[2].Values.insert(channels[2].Values.end(), last.Scale.begin(), last.Scale.end());
    }
    const TChannelPath paths[3] = {TChannelPath::Translation, TChannelPath::Rotation,
                                   TChannelPath::Scale};
    for (size_t which = 0; which < 3; ++which) {
      channels[which].Path = paths[which];
      channels[which].Times = line.Times;
      out.Channels.push_back(std::move(channels[which]));
    }
    return out;
  }

  for (size_t which = 0; which < 3; ++which) {
    if (!plans[which].Present) continue;
    TAnimationChannel channel;
    channel.Path = which == 0   ? TChannelPath::Translation
                   : which == 1 ? TChannelPath::Rotation
                                : TChannelPath::Scale;
    if (cubic(which)) {
      // The evaluator's Bezier segment between keys a and b, dt ticks
      // apart, has control points a + out dt/3 and b + in dt/3; glTF's
      // Hermite form takes the slopes at both ends in value per second
      // (times the segment's seconds): out and -in, per tick made per
      // second.
      channel.CubicSpline = true;
      std::vector<double> keyTicks = plans[which].Keys;
      const bool late = keyTicks.front() > startTick;
      std::vector<double> all = keyTicks;
      if (late) {
        all.insert(all.begin(), startTick);
        if (keyTicks.front() - 1 > startTick) all.insert(all.begin() + 1, keyTicks.front() - 1);
      }
      const TTimeline line = TimelineOf(all, startTick, perSecond);
      const auto restValue = [&] {
        if (which == 0)
          return std::array<double, 3>{rest.Translation.X, rest.Translation.Y, rest.Translation.Z};
        return restScale;
      };
      for (const double tick : line.Ticks) {
        const auto found = std::lower_bound(keyTicks.begin(), keyTicks.end(), tick);
        const bool isKey = found != keyTicks.end() && *found == tick;
        std::array<double, 3> value = restValue(), in{}, out3{};
        if (isKey) {
          const size_t k = size_t(found - keyTicks.begin());
          const TASEVector3* inTangent;
          const TASEVector3* outTangent;
          const TASEVector3* keyValue;
          if (which == 0) {
            const TASEPositionKey& key = animation->Position->Keys[k];
            inTangent = &key.InTangent;
            outTangent = &key.OutTangent;
            keyValue = &key.Value;
          } else {
            const TASEScaleKey& key = animation->Scale->Keys[k];
            inTangent = &key.InTangent;
            outTangent = &key.OutTangent;
            keyValue = &key.Value;
          }
          value = {keyValue->X, keyValue->Y, keyValue->Z};
          if (!(late && k == 0))
            in = {-inTangent->X * perSecond, -inTangent->Y * perSecond, -inTangent->Z * perSecond};
          out3 = {outTangent->X * perSecond, outTangent->Y * perSecond, outTangent->Z * perSecond};
        }
        Push3(channel.Values, in[0], in[1], in[2]);
        Push3(channel.Values, value[0], value[1], value[2]);
        Push3(channel.Values, out3[0], out3[1], out3[2]);
      }
      channel.Times = line.Times;
    } else {
      const TTimeline line = TimelineOf(ticks[which], startTick, perSecond);
      for (const double tick : line.Ticks) {
        const TNodePose pose = scene.LocalPose(node, tick);
        if (which == 0) {
          Push3(channel.Values, pose.Translation.X, pose.Translation.Y, pose.Translation.Z);
        } else if (which == 1) {
          PushRotation(channel.Values, pose.Rotation);
        } else {
          ScaleAlongAxes(pose, scale);
          Push3(channel.Values, scale[0], scale[1], scale[2]);
        }
      }
      channel.Times = line.Times;
    }
    if (!channel.Times.empty()) out.Channels.push_back(std::move(channel));
  }
  return out;
}

}  // namespace

TNodeAnimation AnimateNode(const TSceneAnimation& scene, size_t node, double startTick) {
  TNodeAnimation out = Animate(scene, node, startTick);
  // Values a float cannot hold (keys or tangents near its limits) leave the
  // channels out.
  const auto finite = [](const auto& values) {
    for (const float value : values)
      if (!std::isfinite(value)) return false;
    return true;
  };
  bool fits = finite(out.Rest.Translation) && finite(out.Rest.Rotation) && finite(out.Rest.Scale);
  for (const TAnimationChannel& channel : out.Channels)
    fits = fits && finite(channel.Values);
  if (!fits) {
    out.OutOfRange = !out.Channels.empty();
    out.Channels.clear();
    out.Baked = false;
    out.RestAlongAxes = false;
  }
  return out;
}

}  // namespace tessaly
