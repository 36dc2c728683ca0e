/*
 * Turns clip text into keyed tracks and plays the clips on a tree of scene objects, blending
 * several at once. Text is parsed lazily into a shared clip list, which clips added from code can
 * override by name. Starting a clip creates a layer holding its clip, time, weight and target
 * weight; each update moves the layers' times and weights, drops those faded out, then writes the
 * blended pose to the objects. Layers share ownership of their clips, so rebuilding the list does
 * not pull a clip from under a running layer.
 */
#include "platform/render/animation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/core/scene_object.h"

namespace gy {

namespace {

size_t key_index(const std::vector<float>& times, float t) {
  // The last key at or before t.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  // A time before the first key gives index 0 instead of wrapping below zero. With keys at 0, 1, 1
  // and 2, time 1 gives index 2, the later of the equal keys.
  return it == times.begin() ? 0 : static_cast<size_t>(it - times.begin() - 1);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The loop runs one step past the end so the last piece is emitted too. Empty pieces are kept: "a;
// b;" gives "a", "b" and "", and empty text gives one empty piece, so the result has at least one
// element. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      out.push_back(trim(s.substr(start, i - start)));
      start = i + 1;
    }
  return out;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be a finite number: "1.5x", "inf" and "nan" all fail. On failure the output
// may already have been written, so callers must go by the result.
bool parse_float(std::string_view s, float& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

// Times outside the keys clamp to the first or last value, which also guarantees that key i + 1
// exists below. Between keys the blend is linear: with keys at 1 and 3, time 1.5 gives a fraction
// of 0.25.
Vec3 AnimationTrack::sample_vector(float t) const {
  if (values.empty()) return Vec3(0);
  if (values.size() == 1 || t <= times.front()) return values.front();
  if (t >= times.back()) return values.back();
  const size_t i = key_index(times, t);
  const float span = times[i + 1] - times[i];
  const float f = span > 0 ? (t - times[i]) / span : 1;
  return glm::mix(values[i], values[i + 1], f);
}

// Same clamping and fraction as for vectors, but interpolated along the arc between two unit
// rotations. A track without rotation keys yields the identity.
Quat AnimationTrack::sample_rotation(float t) const {
  if (rotations.empty()) return identity_quat();
  if (rotations.size() == 1 || t <= times.front()) return rotations.front();
  if (t >= times.back()) return rotations.back();
  const size_t i = key_index(times, t);
  const float span = times[i + 1] - times[i];
  const float f = span > 0 ? (t - times[i]) / span : 1;
  return glm::slerp(rotations[i], rotations[i + 1], f);
}

// Finds or creates the track for this path and property, then inserts the key in time order, so
// keys may arrive in any order. The time and value lists must stay the same size, and for rotation
// tracks the quaternion list as well, since sampling uses one index for all of them.
void AnimationClip::add_key(const std::string& path, AnimProperty prop, float time, Vec3 value) {
  auto it = std::find_if(tracks.begin(), tracks.end(), [&](auto& t) { return t.path == path && t.property == prop; });
  if (it == tracks.end()) {
    tracks.push_back({path, prop, {}, {}, {}});
    it = tracks.end() - 1;
  }
  // A key with a time already present goes after the existing ones: adding 1 to 0, 1, 2 gives
  // position 2. Two keys at one time therefore make a jump from the first value to the second.
  const auto pos = std::upper_bound(it->times.begin(), it->times.end(), time) - it->times.begin();
  it->times.insert(it->times.begin() + pos, time);
  it->values.insert(it->values.begin() + pos, value);
  if (prop == AnimProperty::Rotation) {
    Quat q = euler(value);
    // Keep neighbouring keys in one hemisphere so slerp takes the short way.
    if (pos > 0 && glm::dot(it->rotations[static_cast<size_t>(pos - 1)], q) < 0) q = -q;
    it->rotations.insert(it->rotations.begin() + pos, q);
  }
  length = std::max(length, time);
}

// Reads the name and options before the first colon, then tracks separated by semicolons and keys
// separated by commas, for example "open loop: door rot 0 0 0 0, 1 0 90 0". The first error ends
// the parse with a message and no clip, so a half-read clip is not returned.
ClipParseResult parse_clip(std::string_view text) {
  ClipParseResult r;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    r.error = "an animation clip needs 'NAME: tracks'";
    return r;
  }
  AnimationClip clip;
  // Stays negative unless the text gives a length, which is how the end of the function tells the
  // two cases apart.
  float length = -1;
  std::string_view head_text = text.substr(0, colon);
  while (!head_text.empty() && (head_text.front() == ' ' || head_text.front() == '\t')) head_text.remove_prefix(1);
  // A name with spaces is written in double quotes: "idle basic" loop: ...
  std::string quoted;
  bool has_quoted = false;
  if (!head_text.empty() && head_text.front() == '"') {
    const size_t close = head_text.find('"', 1);
    if (close == std::string_view::npos) {
      r.error = "an animation clip's quoted name has no closing quote";
      return r;
    }
    quoted = std::string(head_text.substr(1, close - 1));
    has_quoted = true;
    head_text = head_text.substr(close + 1);
  }
  const auto head = words(head_text);
  if ((!has_quoted && head.empty()) || (has_quoted && quoted.empty())) {
    r.error = "an animation clip has no name";
    return r;
  }
  clip.name = has_quoted ? quoted : std::string(head[0]);
  for (size_t i = has_quoted ? 0 : 1; i < head.size(); ++i) {
    if (head[i] == "loop") {
      // A malformed or negative length fails this condition and is reported as an unknown option
      // by the branch below.
      clip.loop = true;
    } else if (head[i].starts_with("length=") && parse_float(head[i].substr(7), length) && length >= 0) {
    } else {
      r.error = "clip '" + clip.name + "': unknown option '" + std::string(head[i]) + "'";
      return r;
    }
  }
  for (std::string_view track : split(text.substr(colon + 1), ';')) {
    if (track.empty()) continue;
    const auto keys = split(track, ',');
    auto first = words(keys[0]);
    if (first.size() < 2) {
      r.error = "clip '" + clip.name + "': a track needs a path and a property";
      return r;
    }
    // A lone dot stands for the animated object itself, stored as the empty path that the pose
    // step resolves to the component's own object.
    std::string path(first[0] == "." ? "" : first[0]);
    AnimProperty prop;
    if (first[1] == "pos" || first[1] == "position")
      prop = AnimProperty::Position;
    else if (first[1] == "rot" || first[1] == "rotation")
      prop = AnimProperty::Rotation;
    else if (first[1] == "scale")
      prop = AnimProperty::Scale;
    else {
      r.error = "clip '" + clip.name + "': unknown property '" + std::string(first[1]) + "'";
      return r;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
      auto w = words(keys[k]);
      // The first piece also carries the path and property; dropping those two words leaves the
      // same four numbers as in the other keys. The size check above makes the erase valid.
      if (k == 0) w.erase(w.begin(), w.begin() + 2);
      float v[4];
      if (w.size() != 4 || !parse_float(w[0], v[0]) || !parse_float(w[1], v[1]) || !parse_float(w[2], v[2]) ||
          !parse_float(w[3], v[3]) || v[0] < 0) {
        r.error = "clip '" + clip.name + "': a key must be 'time x y z' with time >= 0";
        return r;
      }
      clip.add_key(path, prop, v[0], Vec3(v[1], v[2], v[3]));
    }
  }
  if (clip.tracks.empty()) {
    r.error = "clip '" + clip.name + "' has no keys";
    return r;
  }
  // A given length can only extend the clip. With the last key at 1.5, "length=2" holds the final
  // pose for another 0.5, while "length=1" leaves 1.5.
  if (length >= 0) clip.length = std::max(clip.length, length);
  r.clip = std::move(clip);
  return r;
}

// ---- the player ----

void Animation::ensure_clips() const {
  // Rebuilds only when the texts differ from those last parsed or the flag was cleared. A text
  // that fails to parse is reported to stderr and left out, and the others still load.
  if (parsed_ && parsed_texts_ == clip_texts) return;
  parsed_ = true;
  parsed_texts_ = clip_texts;
  clips_.clear();
  for (const std::string& t : clip_texts) {
    auto r = parse_clip(t);
    if (r.clip)
      clips_.push_back(std::make_shared<const AnimationClip>(std::move(*r.clip)));
    else
      std::fprintf(stderr, "Animation: %s\n", r.error.c_str());
  }
  // Runs after the texts so that a clip from code replaces a text clip of the same name.
  for (auto& c : code_clips_) {
    auto same = std::find_if(clips_.begin(), clips_.end(), [&](auto& x) { return x->name == c->name; });
    if (same != clips_.end())
      *same = c;
    else
      clips_.push_back(c);
  }
}

void Animation::add_clip(AnimationClip c) {
  auto p = std::make_shared<const AnimationClip>(std::move(c));
  std::erase_if(code_clips_, [&](auto& x) { return x->name == p->name; });
  code_clips_.push_back(std::move(p));
  // The texts have not changed, so the flag must be cleared or the rebuild would return early
  // without the new clip.
  parsed_ = false;
  ensure_clips();
}

// The pointer is borrowed from the clip list. A later rebuild, after a text edit or an added clip,
// can free it, so don't store it.
const AnimationClip* Animation::find_clip(std::string_view name) const {
  ensure_clips();
  for (auto& c : clips_)
    if (c->name == name) return c.get();
  return nullptr;
}

size_t Animation::clip_count() const {
  ensure_clips();
  return clips_.size();
}

Animation::Layer* Animation::layer_of(std::string_view name) {
  for (auto& l : layers_)
    if (l.clip->name == name) return &l;
  return nullptr;
}

const Animation::Layer* Animation::layer_of(std::string_view name) const {
  for (auto& l : layers_)
    if (l.clip->name == name) return &l;
  return nullptr;
}

// Drops all layers and starts the clip from time 0 at full weight, even if it was already playing.
// An empty name means the default clip; an unknown one returns false and leaves the current layers
// alone. The pose is applied at once rather than on the next update.
bool Animation::play(std::string_view name) {
  ensure_clips();
  if (name.empty()) name = clip;
  for (auto& c : clips_)
    if (c->name == name) {
      layers_.clear();
      layers_.push_back({c, 0, 1, 1, 0, true});
      apply();
      return true;
    }
  return false;
}

// Fades every other layer towards 0 while the named one rises to 1, from whatever weights they
// have now. The rate covers a full 0 to 1 change in the given time: over 0.5 it is 2 per second,
// so a layer already at 0.4 arrives after 0.3. The pose changes on the next update, except for a
// cut, which applies immediately.
bool Animation::cross_fade(std::string_view name, float seconds) {
  ensure_clips();
  std::shared_ptr<const AnimationClip> c;
  for (auto& x : clips_)
    if (x->name == name) c = x;
  if (!c) return false;
  if (seconds <= 0) {
    // A cut keeps a clip that is already playing at its time.
    Layer* l = layer_of(name);
    Layer keep = l ? *l : Layer{c, 0, 1, 1, 0, true};
    if (!keep.playing) keep.time = 0;  // one that ran to its end plays again from the start
    keep.weight = keep.target = 1;
    keep.playing = true;
    layers_.assign(1, keep);
    apply();
    return true;
  }
  const float rate = 1 / seconds;
  for (auto& l : layers_) {
    l.target = 0;
    l.fade_rate = rate;
  }
  if (Layer* l = layer_of(name)) {
    // A clip that ran to its end plays again from the start (a shot, a blow: each fade to it is
    // one more), not at its last key.
    if (!l->playing) l->time = 0;
    l->target = 1;
    l->playing = true;
  } else {
    layers_.push_back({c, 0, 0, 1, rate, true});
  }
  return true;
}

// Nothing is written back to the objects, so they stay in their last pose.
void Animation::stop() { layers_.clear(); }

// Layers that are fading out don't count, nor does a clip that has reached its end, though its
// layer stays and holds the final pose.
bool Animation::is_playing() const {
  return std::any_of(layers_.begin(), layers_.end(), [](const Layer& l) { return l.playing && l.target > 0; });
}

bool Animation::is_playing(std::string_view name) const {
  const Layer* l = layer_of(name);
  return l && l->playing && l->target > 0;
}

// At most one layer has a target above 0, because a fade zeroes the others first. A finished clip
// is still reported until it is replaced or stopped.
std::string Animation::current_clip() const {
  for (auto& l : layers_)
    if (l.target > 0) return l.clip->name;
  return {};
}

float Animation::weight(std::string_view name) const {
  const Layer* l = layer_of(name);
  return l ? l->weight : 0;
}

float Animation::time(std::string_view name) const {
  const Layer* l = layer_of(name);
  return l ? l->time : 0;
}

void Animation::on_create() {
  ensure_clips();
  if (play_automatically && !clip.empty()) play(clip);
}

void Animation::update(float dt) { advance(dt); }

void Animation::advance(float dt) {
  if (layers_.empty()) return;
  for (auto& l : layers_) {
    if (l.playing) {
      l.time += dt * speed;
      const float len = l.clip->length;
      // Wrapping keeps the overshoot: at length 2, time 2.2 becomes 0.2, and with negative speed
      // -0.1 becomes 1.9. The length test keeps a zero-length loop away from the division; it
      // takes the branch below and stops.
      if (l.clip->loop && len > 0) {
        l.time = std::fmod(l.time, len);
        if (l.time < 0) l.time += len;
      } else if (l.time >= len) {
        l.time = len;
        l.playing = false;
      }
    }
    // Fades use the plain time step, so playback speed does not alter their duration. Clamping to
    // the target prevents overshoot.
    if (l.fade_rate <= 0) {
      l.weight = l.target;
    } else if (l.weight < l.target) {
      l.weight = std::min(l.target, l.weight + l.fade_rate * dt);
    } else if (l.weight > l.target) {
      l.weight = std::max(l.target, l.weight - l.fade_rate * dt);
    }
  }
  std::erase_if(layers_, [](const Layer& l) { return l.target <= 0 && l.weight <= 0; });
  apply();
}

// Gathers weighted samples per target and property, then writes each result once. Dividing by the
// summed weight means a property animated by just one layer gets its full value even at weight
// 0.3. Tracks whose path finds no object are skipped, and properties without a track are left
// untouched.
void Animation::apply() {
  if (!object()) return;
  accum_.clear();
  for (const Layer& l : layers_) {
    if (l.weight <= 0) continue;
    for (const AnimationTrack& tr : l.clip->tracks) {
      SceneObject* target = tr.path.empty() ? object() : obj().find(tr.path);
      if (!target) continue;
      auto it = std::find_if(accum_.begin(), accum_.end(),
                             [&](const Accum& a) { return a.target == target && a.prop == tr.property; });
      if (it == accum_.end()) {
        accum_.push_back({target, tr.property, Vec3(0), Quat(0, 0, 0, 0), 0});
        it = accum_.end() - 1;
      }
      if (tr.property == AnimProperty::Rotation) {
        Quat q = tr.sample_rotation(l.time);
        // A quaternion and its negative are the same rotation, but opposite signs would cancel in
        // the sum, so the sample is flipped to agree with what is already gathered.
        if (it->weight > 0 && glm::dot(it->rot, q) < 0) q = -q;
        it->rot = it->rot + q * l.weight;
      } else {
        it->sum += tr.sample_vector(l.time) * l.weight;
      }
      it->weight += l.weight;
    }
  }
  for (const Accum& a : accum_) {
    if (a.weight <= 0) continue;
    switch (a.prop) {
      case AnimProperty::Position: a.target->set_local_position(a.sum / a.weight); break;
      case AnimProperty::Scale: a.target->set_local_scale(a.sum / a.weight); break;
      // Normalizing brings the weighted sum back to unit length, so no division by the weight is
      // needed.
      case AnimProperty::Rotation: a.target->set_local_rotation(glm::normalize(a.rot)); break;
    }
  }
}

}  // namespace gy
