/*
 * Turns a scene into one FrameData per draw and hands it to a backend. The scene reports
 * components as they come and go, and track() and untrack() keep a list for each kind that matters
 * here. build_frame() reads the camera, sky and lights, culls and sorts the meshes, then adds
 * particles and lines as ready-made triangles. draw() passes the frame to the backend and runs the
 * overlays. capture() also reads the pixels back, or paints a plain gradient when headless.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/window.h"

namespace gy {

namespace {

using SteadyClock = std::chrono::steady_clock;
double ms_since(SteadyClock::time_point t) { return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count(); }

Vec3 rgb(Color c) { return Vec3(c.r, c.g, c.b); }

// Six clip planes made from the rows of a view-projection matrix; glm stores columns, hence the
// transpose. The normals point into the view, and dividing by their length turns plane values into
// world distances that compare directly with a radius.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  // A sphere is rejected only when it lies wholly behind one plane: at distance -3, radius 2 is
  // out and radius 4 stays. Some spheres outside a corner still pass, which costs a draw but loses
  // nothing visible.
  bool sphere(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

template <class T>
void erase_value(std::vector<T*>& v, const Component* c) {
  std::erase_if(v, [&](T* x) { return static_cast<const Component*>(x) == c; });
}

// Callers dereference object() right after this test, so the null checks must stay part of it.
bool live(const Component* c) { return c && !c->dead_ && c->enabled && c->object() && c->object()->active_in_hierarchy(); }

}  // namespace

Renderer::Renderer(Scene& scene, Window* window, RendererOptions options)
    : scene_(scene), window_(window), options_(options) {
  if (window_) backend_ = make_gl_backend(options_.msaa_samples);
  // Covers both a missing window and a GL backend that could not be made, so backend_ is not null
  // from here on.
  if (!backend_) backend_ = std::make_unique<NullBackend>();
  line_additive_ = make_additive({0.5f, 0.5f, 0.5f, 0.5f});
  line_alpha_ = make_unlit({1, 1, 1, 1});
  scene_.add_system(this);
  // Whatever the scene already made.
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    // Components of inactive objects are tracked too; live() leaves them out when a frame is
    // built.
    for (auto& c : o->components())
      if (c->created_ && !c->dead_) track(c.get());
    for (auto& ch : o->children()) self(self, ch.get());
  };
  for (auto& r : scene_.roots()) walk(walk, r.get());
}

Renderer::~Renderer() { scene_.remove_system(this); }

Renderer* Renderer::of(const Scene& scene) {
  for (SceneSystem* s : scene.systems())
    if (auto* r = dynamic_cast<Renderer*>(s)) return r;
  return nullptr;
}

// Never below 1, because build_frame() divides by the height.
int Renderer::width() const { return window_ ? std::max(window_->width(), 1) : std::max(options_.width, 1); }
int Renderer::height() const { return window_ ? std::max(window_->height(), 1) : std::max(options_.height, 1); }

void Renderer::set_size(int w, int h) {
  // These sizes count only without a window; with one, width() and height() ask the window.
  options_.width = std::max(w, 1);
  options_.height = std::max(h, 1);
}

int Renderer::add_overlay(Overlay fn) {
  // Ids only grow, so removing an old id twice does nothing. An overlay must not add or remove
  // overlays while it runs, since draw() is iterating over this list.
  overlays_.emplace_back(next_overlay_id_, std::move(fn));
  return next_overlay_id_++;
}

void Renderer::remove_overlay(int id) {
  std::erase_if(overlays_, [&](auto& p) { return p.first == id; });
}

// ---- component tracking ----

Renderer::Tracked Renderer::kind_of(Component* c) {
  // The casts below run once per concrete type and the answer is kept, None included. A subclass
  // gets the kind of its base. c must not be null, as typeid reads the object.
  const std::type_info* t = &typeid(*c);
  auto it = kinds_.find(t);
  if (it != kinds_.end()) return it->second;
  const Tracked k = dynamic_cast<MeshRenderer*>(c)     ? Tracked::MeshRenderer
                    : dynamic_cast<MeshFilter*>(c)     ? Tracked::MeshFilter
                    : dynamic_cast<Light*>(c)          ? Tracked::Light
                    : dynamic_cast<Camera*>(c)         ? Tracked::Camera
                    : dynamic_cast<LineRenderer*>(c)   ? Tracked::Line
                    : dynamic_cast<ParticleSystem*>(c) ? Tracked::Particles
                                                       : Tracked::None;
  kinds_.emplace(t, k);
  return k;
}

void Renderer::track(Component* c) {
  switch (kind_of(c)) {
    case Tracked::MeshRenderer: {
      auto* r = static_cast<MeshRenderer*>(c);
      // kNoSlot is the largest size_t, so an untracked renderer fails the range check. Comparing
      // the pointer as well rejects a slot number that refers to another Renderer's list.
      const size_t slot = r->render_slot_;
      if (slot < mesh_renderers_.size() && mesh_renderers_[slot] == r) return;  // already here
      // A renderer tracked by a second renderer of the scene keeps the first one's slot.
      if (slot == MeshRenderer::kNoSlot) r->render_slot_ = mesh_renderers_.size();
      mesh_renderers_.push_back(r);
      break;
    }
    // These lists have no check for duplicates; on_component_added() avoids them by untracking
    // first.
    case Tracked::Light: lights_.push_back(static_cast<Light*>(c)); break;
    case Tracked::Camera: cameras_.push_back(static_cast<Camera*>(c)); break;
    case Tracked::Line: lines_.push_back(static_cast<LineRenderer*>(c)); break;
    case Tracked::Particles: particles_.push_back(static_cast<ParticleSystem*>(c)); break;
    // Filters are reached through their MeshRenderer and need no list; their kind matters in
    // untrack().
    case Tracked::MeshFilter:
    case Tracked::None: break;
  }
}

void Renderer::untrack(Component* c) {
  switch (kind_of(c)) {
    case Tracked::MeshRenderer: {
      auto* r = static_cast<MeshRenderer*>(c);
      const size_t slot = r->render_slot_;
      if (slot < mesh_renderers_.size() && mesh_renderers_[slot] == r) {
        // Leaving a hole instead of erasing keeps the slots of all later renderers valid and makes
        // removal constant time. compact_mesh_renderers() closes the holes before the next mesh
        // loop.
        mesh_renderers_[slot] = nullptr;
        ++mesh_renderer_holes_;
        r->render_slot_ = MeshRenderer::kNoSlot;
      } else {
        // The slot does not lead to r in this list, so the list has to be searched.
        for (MeshRenderer*& x : mesh_renderers_)
          if (x == r) {
            x = nullptr;
            ++mesh_renderer_holes_;
          }
      }
      break;
    }
    case Tracked::MeshFilter:
      // MeshRenderers on the same object may hold a plain pointer to this filter and must drop it
      // before the filter is gone.
      for (auto& other : c->object()->components())
        if (kind_of(other.get()) == Tracked::MeshRenderer) static_cast<MeshRenderer*>(other.get())->forget_filter();
      break;
    case Tracked::Light: erase_value(lights_, c); break;
    case Tracked::Camera: erase_value(cameras_, c); break;
    case Tracked::Line: erase_value(lines_, c); break;
    case Tracked::Particles: erase_value(particles_, c); break;
    case Tracked::None: break;
  }
}

void Renderer::compact_mesh_renderers() {
  // Closes the holes in place and keeps the order: [A, null, C] becomes [A, C], and C's slot goes
  // from 2 to 1. The write position never passes the read position, so an entry's old place is
  // still intact when its slot is checked. A slot that does not lead back to r here is left alone.
  if (!mesh_renderer_holes_) return;
  size_t out = 0;
  for (MeshRenderer* r : mesh_renderers_)
    if (r) {
      if (r->render_slot_ != MeshRenderer::kNoSlot && r->render_slot_ < mesh_renderers_.size() &&
          mesh_renderers_[r->render_slot_] == r)
        r->render_slot_ = out;
      mesh_renderers_[out++] = r;
    }
  mesh_renderers_.resize(out);
  mesh_renderer_holes_ = 0;
}

void Renderer::on_component_added(Component* c) {
  // A component can be announced again after its object was switched off and on.
  untrack(c);
  track(c);
}

void Renderer::on_component_removing(Component* c) { untrack(c); }

void Renderer::on_object_removing(SceneObject* o) {
  // Handles only the object's own components; children are not visited.
  for (auto& c : o->components()) untrack(c.get());
}

// ---- queries ----

Camera* Renderer::main_camera() const {
  // The first live camera marked main wins; failing that, the first live one in tracking order.
  // Null makes build_frame() use its fixed default view.
  Camera* first = nullptr;
  for (Camera* c : cameras_) {
    if (!live(c)) continue;
    if (c->is_main()) return c;
    if (!first) first = c;
  }
  return first;
}

const Light* Renderer::sun() const {
  // The configured object wins only while it carries a live directional light; otherwise the
  // search below decides. There the strict comparison keeps the earlier tracked light when two are
  // equally intense.
  if (SceneObject* o = settings_.sun.get())
    for (auto& c : o->components())
      if (auto* l = dynamic_cast<Light*>(c.get()); l && l->type == LightType::Directional && live(l)) return l;
  const Light* best = nullptr;
  for (const Light* l : lights_)
    if (l->type == LightType::Directional && live(l) && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

// ---- building a frame ----

void Renderer::build_frame() {
  // The order of the sections matters: the camera gives the frustum, the lights give the indices
  // and shadow box that the mesh loop uses, and holes in the renderer list are closed before that
  // loop.
  const auto t0 = SteadyClock::now();
  FrameData& f = frame_;
  f.clear();
  stats_.culled = 0;
  f.width = width();
  f.height = height();
  const float aspect = static_cast<float>(f.width) / f.height;

  // Camera.
  Vec3 cam_pos(0, 6, -14);
  Quat cam_rot = look_rotation(Vec3(0, -0.35f, 1));
  float fov = 60, near_clip = 0.3f, far_clip = 1000;
  f.clear_sky = true;
  f.clear_color = settings_.fog_color;
  f.has_camera = false;
  if (Camera* cam = main_camera()) {
    const Pose p = cam->object()->world_pose();
    cam_pos = p.position;
    cam_rot = p.rotation;
    fov = cam->field_of_view;
    near_clip = std::max(cam->near_clip, 1e-3f);
    // Keeps the depth range from collapsing: near 0.3 with far 0.1 gives far 0.6.
    far_clip = std::max(cam->far_clip, near_clip * 2);
    f.clear_sky = cam->clear_sky;
    f.clear_color = cam->clear_color;
    f.has_camera = true;
  }
  f.camera_position = cam_pos;
  f.camera_forward = cam_rot * Vec3(0, 0, 1);
  f.near_clip = near_clip;
  f.far_clip = far_clip;
  f.view = view_matrix_for(cam_pos, cam_rot);
  f.projection = perspective_for(fov, aspect, near_clip, far_clip);
  f.view_projection = f.projection * f.view;
  f.inverse_view_projection = glm::inverse(f.view_projection);
  const Frustum frustum(f.view_projection);

  // Sky, ambient light and fog.
  const Material* sky = settings_.sky.get();
  const Vec3 tint = sky ? rgb(sky->tint_color) * 2.0f : Vec3(1);
  f.sky_zenith = (sky ? rgb(sky->color) : Vec3(0.3f, 0.56f, 0.92f)) * tint;
  f.sky_horizon = (sky ? rgb(sky->horizon_color) : Vec3(0.78f, 0.89f, 0.98f)) * tint;
  f.sky_ground = rgb(settings_.sky_ground) * tint;
  f.ambient_sky = rgb(settings_.ambient_sky) * settings_.ambient_intensity * tint;
  f.ambient_ground = rgb(settings_.ambient_ground) * settings_.ambient_intensity;
  f.fog = settings_.fog && settings_.fog_density > 0;
  f.fog_color = rgb(settings_.fog_color);
  f.fog_density = f.fog ? settings_.fog_density : 0;

  // Lights.
  if (const Light* s = sun()) {
    f.has_sun = true;
    f.sun_direction = glm::normalize(s->object()->world_pose().rotation * Vec3(0, 0, 1));
    f.sun_color = rgb(s->color) * s->intensity;
    f.shadows = settings_.shadows && s->shadows;
  } else {
    f.has_sun = false;
    f.sun_color = Vec3(0);
    f.shadows = false;
  }
  // Mesh items refer to these lights by their position in the list, so it has to be complete
  // before the mesh loop.
  for (const Light* l : lights_)
    if (l->type == LightType::Point && live(l) && l->intensity > 0 && l->range > 0)
      f.point_lights.push_back({l->object()->world_pose().position, l->range, rgb(l->color) * l->intensity});

  // The sun's shadow box: a square around the part of the view that receives shadows, snapped to
  // whole shadow texels so shadows do not shimmer as the camera moves.
  Mat4 shadow_view(1);
  float shadow_radius = 0;
  if (f.shadows) {
    f.shadow_size = settings_.shadow_map_size();
    // With a distance of 60 the box reaches 36 units each way from a centre 27 units ahead of the
    // camera, so along a forward axis lying in the map's plane it covers -9 to 63.
    const float dist = std::max(settings_.shadow_distance, 1.0f);
    shadow_radius = dist * 0.6f;
    Vec3 centre = cam_pos + f.camera_forward * (dist * 0.45f);
    const Vec3 d = f.sun_direction;
    // With the sun almost vertical, the y axis is nearly parallel to d and their cross product
    // nearly zero, so z takes over.
    const Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Vec3 right = glm::normalize(glm::cross(up, d));
    const Vec3 up2 = glm::cross(d, right);
    const float texel = 2 * shadow_radius / f.shadow_size;
    // At radius 36 and 1024 texels a texel is 0.0703 units; a centre at 10.05 along right moves
    // back to 142 texels, about 9.98.
    const float sx = std::floor(glm::dot(centre, right) / texel) * texel;
    const float sy = std::floor(glm::dot(centre, up2) / texel) * texel;
    centre = centre + right * (sx - glm::dot(centre, right)) + up2 * (sy - glm::dot(centre, up2));
    // Puts the light's eye 150 units beyond the box on the sun's side, so tall or distant objects
    // there still fall inside the depth range and can cast shadows into it.
    const float back = shadow_radius + 150;
    // Light space: x = right, y = up2, looking along d (GL's -z).
    shadow_view = Mat4(Vec4(right.x, up2.x, -d.x, 0), Vec4(right.y, up2.y, -d.y, 0), Vec4(right.z, up2.z, -d.z, 0),
                       Vec4(0, 0, 0, 1));
    // Places the box centre at (0, 0, -back) in light space, inside the 0 to back + radius + 50
    // range of the projection.
    shadow_view[3] = Vec4(-glm::dot(right, centre), -glm::dot(up2, centre), glm::dot(d, centre) - back, 1);
    const Mat4 proj = glm::ortho(-shadow_radius, shadow_radius, -shadow_radius, shadow_radius, 0.0f,
                                 back + shadow_radius + 50);
    f.shadow_view_projection = proj * shadow_view;
    f.shadow_texel_world = texel;
  }

  // Meshes.
  compact_mesh_renderers();
  // A big machine's renderers, their objects and filters lie all over the heap: the ones a few
  // steps ahead are asked for early, so the memory is on its way when the loop gets there.
  constexpr size_t kAhead = 8;
  const size_t count = mesh_renderers_.size();
  for (size_t k = 0; k < count; ++k) {
    if (k + 2 * kAhead < count) __builtin_prefetch(mesh_renderers_[k + 2 * kAhead]);
    // Calling through the entry without a null test relies on the compaction above. prefetch()
    // reads the renderer's own fields, which is why the renderer itself was requested another
    // eight steps earlier.
    if (k + kAhead < count) mesh_renderers_[k + kAhead]->prefetch();
    MeshRenderer* r = mesh_renderers_[k];
    if (!live(r)) continue;
    const Mesh* mesh = r->mesh();
    if (!mesh || mesh->indices.empty() || mesh->bounds().empty()) continue;
    const Material* mat = r->shared_material().get();
    if (mat->shader == ShaderKind::Sky) continue;
    const Pose p = r->object()->world_pose();
    DrawItem it;
    it.mesh = mesh;
    it.material = mat;
    it.model = p.matrix();
    const glm::mat3 rot = glm::mat3_cast(p.rotation);
    // An axis scaled to zero gets 0 instead of an infinity that would spread through the normals.
    const Vec3 inv_scale(p.scale.x != 0 ? 1 / p.scale.x : 0, p.scale.y != 0 ? 1 / p.scale.y : 0,
                         p.scale.z != 0 ? 1 / p.scale.z : 0);
    // This is the inverse transpose of rotation times scale, without a general matrix inverse: a
    // scale of 2 along x halves the normal's x part before rotation, which keeps normals
    // perpendicular to stretched faces.
    it.normal_matrix = glm::mat3(rot[0] * inv_scale.x, rot[1] * inv_scale.y, rot[2] * inv_scale.z);
    it.center = Vec3(it.model * Vec4(mesh->bounds().center(), 1));
    // The absolute value matters for mirrored objects, whose negative scale must not enter the
    // size.
    it.radius = glm::length(mesh->bounds().extents() * glm::abs(p.scale));
    it.in_view = frustum.sphere(it.center, it.radius);
    it.cast_shadows = false;
    if (f.shadows && r->cast_shadows && mat->shader == ShaderKind::Lit) {
      const Vec3 ls = Vec3(shadow_view * Vec4(it.center, 1));
      // Only the sideways position is tested, not the depth. An object outside the view is still
      // kept when it may cast a shadow into the picture.
      it.cast_shadows = std::abs(ls.x) <= shadow_radius + it.radius && std::abs(ls.y) <= shadow_radius + it.radius;
    }
    if (!it.in_view && !it.cast_shadows) {
      ++stats_.culled;
      continue;
    }
    it.receive_shadows = r->receive_shadows;
    it.show_through = r->show_through;
    it.view_depth = glm::dot(it.center - cam_pos, f.camera_forward);
    // The shader takes the top four bits, then 30 bits of material id and 30 of mesh id, so
    // sorting puts draws that share state side by side. The masks keep a large id from spilling
    // into the field above it.
    it.key = (static_cast<uint64_t>(mat->shader) << 60) | ((mat->id() & 0x3FFFFFFFull) << 30) | (mesh->id() & 0x3FFFFFFFull);
    // The nearest point lights that reach the object.
    it.light_count = 0;
    if (it.in_view && mat->shader == ShaderKind::Lit) {
      float dist[kMaxPointLightsPerObject];
      for (size_t li = 0; li < f.point_lights.size(); ++li) {
        const PointLightData& L = f.point_lights[li];
        // Measured to the surface of the bounding sphere, so it is negative when the light is
        // inside.
        const float d = glm::length(L.position - it.center) - it.radius;
        if (d >= L.range) continue;
        int k = it.light_count;
        // When the list is full, its last entry is the farthest and gives way to a nearer light.
        // The loop below then shifts farther lights back: with 1, 4 and 6 kept, a light at 3 goes
        // in second place.
        if (k == kMaxPointLightsPerObject) {
          if (d >= dist[k - 1]) continue;
          --k;
        } else {
          ++it.light_count;
        }
        while (k > 0 && dist[k - 1] > d) {
          dist[k] = dist[k - 1];
          it.lights[k] = it.lights[k - 1];
          --k;
        }
        dist[k] = d;
        it.lights[k] = static_cast<uint8_t>(li);
      }
    }
    // The lists hold indices rather than pointers because items may move in memory as the vector
    // grows.
    const uint32_t index = static_cast<uint32_t>(f.items.size());
    f.items.push_back(it);
    if (it.in_view) (mat->is_overlay() ? f.additive : f.opaque).push_back(index);
    if (it.in_view && it.show_through) f.show_through.push_back(index);
    if (it.cast_shadows) f.shadow_casters.push_back(index);
  }
  // Sorted as packed keys, not through the items: thousands of anchors and blocks a frame.
  // Sorted as packed keys, not through the items: thousands of anchors and blocks a frame. A
  // still scene draws in last frame's order, so that order is checked before anything is sorted;
  // the order is total (the item index breaks ties), so either way the result is the same.
  auto sort_list = [&](std::vector<uint32_t>& list, bool by_depth, std::vector<uint32_t>& last) {
    const auto less = [](const SortKey& x, const SortKey& y) {
      return x.key != y.key ? x.key < y.key : x.depth != y.depth ? x.depth < y.depth : x.index < y.index;
    };
    auto entry = [&](uint32_t i) { return SortKey{f.items[i].key, by_depth ? f.items[i].view_depth : 0.0f, i}; };
    // Last frame's order is reusable only if it holds the same item indices. Each list has no
    // duplicates, so equal lengths plus every old index being marked proves that.
    bool kept = last.size() == list.size();
    if (kept) {
      if (seen_.size() < f.items.size()) seen_.resize(f.items.size(), 0);
      // A new stamp outdates all marks without clearing them. When the counter wraps to 0 the
      // marks are wiped, since very old ones could otherwise match again.
      if (++seen_stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        seen_stamp_ = 1;
      }
      for (uint32_t i : list) seen_[i] = seen_stamp_;
      for (uint32_t i : last)
        if (i >= f.items.size() || seen_[i] != seen_stamp_) {
          kept = false;
          break;
        }
    }
    sort_keys_.clear();
    if (kept) {
      // The keys are built afresh with this frame's depths, so a camera or object that moved shows
      // up as an order that is no longer sorted.
      for (uint32_t i : last) sort_keys_.push_back(entry(i));
      kept = std::is_sorted(sort_keys_.begin(), sort_keys_.end(), less);
    }
    if (!kept) {
      sort_keys_.clear();
      for (uint32_t i : list) sort_keys_.push_back(entry(i));
      std::sort(sort_keys_.begin(), sort_keys_.end(), less);
    }
    for (size_t k = 0; k < list.size(); ++k) list[k] = sort_keys_[k].index;
    last = list;
  };
  // Within equal state, opaque items and casters go from small view depth to large; the additive
  // list ignores depth and falls back on item order.
  sort_list(f.opaque, true, last_order_[0]);
  sort_list(f.shadow_casters, true, last_order_[1]);
  sort_list(f.additive, false, last_order_[2]);

  build_dynamic(cam_rot * Vec3(1, 0, 0), cam_rot * Vec3(0, 1, 0));
  build_lines();

  stats_.items = static_cast<int>(f.items.size());
  stats_.visible = static_cast<int>(f.opaque.size() + f.additive.size());
  stats_.shadow_casters = static_cast<int>(f.shadow_casters.size());
  stats_.point_lights = static_cast<int>(f.point_lights.size());
  stats_.build_ms = ms_since(t0);
}

void Renderer::build_dynamic(const Vec3& right, const Vec3& up) {
  FrameData& f = frame_;
  stats_.particles = 0;
  for (ParticleSystem* ps : particles_) {
    if (!live(ps) || ps->particles().empty()) continue;
    const uint32_t first = static_cast<uint32_t>(f.dynamic_vertices.size());
    // World-space particles already have their final positions; the others follow the emitter's
    // current pose.
    const Mat4 to_world = ps->world_space ? Mat4(1) : ps->object()->world_pose().matrix();
    for (const Particle& p : ps->particles()) {
      const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
      // Halfway through its life, a particle of size 0.5 with end_size 3 is scaled by 2, so half
      // is 0.5; with fade_out its alpha is halved too.
      const float half = 0.5f * p.size * (1 + (ps->end_size - 1) * t);
      if (half <= 0) continue;
      Vec4 col(p.color.r, p.color.g, p.color.b, p.color.a * (ps->fade_out ? 1 - t : 1));
      const Vec3 c = ps->world_space ? p.position : Vec3(to_world * Vec4(p.position, 1));
      const Vec3 r = right * half, u = up * half;
      const DynamicVertex a{c - r - u, {0, 0}, col}, b{c + r - u, {1, 0}, col}, cc{c + r + u, {1, 1}, col},
          d{c - r + u, {0, 1}, col};
      f.dynamic_vertices.insert(f.dynamic_vertices.end(), {a, b, cc, a, cc, d});
    }
    const uint32_t count = static_cast<uint32_t>(f.dynamic_vertices.size()) - first;
    // One batch covers the whole system. It holds a plain material pointer, so the system must
    // keep its material until the frame is drawn.
    if (count) f.dynamic_batches.push_back({ps->material().get(), first, count, !ps->alpha_blend, true});
    stats_.particles += static_cast<int>(ps->particle_count());
  }
}

void Renderer::build_lines() {
  FrameData& f = frame_;
  stats_.line_strips = 0;
  for (LineRenderer* ln : lines_) {
    if (!live(ln) || ln->positions.size() < 2) continue;
    const Mat4 to_world = ln->world_space ? Mat4(1) : ln->object()->world_pose().matrix();
    // A loop visits its first point again at the end: 4 points give n = 5, and the modulo in
    // point() maps index 4 back to 0.
    const size_t n = ln->positions.size() + (ln->loop ? 1 : 0);
    auto point = [&](size_t i) {
      const Vec3 p = ln->positions[i % ln->positions.size()];
      return ln->world_space ? p : Vec3(to_world * Vec4(p, 1));
    };
    const uint32_t first = static_cast<uint32_t>(f.dynamic_vertices.size());
    DynamicVertex prev_l{}, prev_r{};
    for (size_t i = 0; i < n; ++i) {
      const Vec3 p = point(i);
      // Inner points take their direction from both neighbours, which lets adjoining segments
      // share one edge; the two ends use their single segment.
      const Vec3 a = i > 0 ? point(i - 1) : p, b = i + 1 < n ? point(i + 1) : p;
      Vec3 dir = b - a;
      if (glm::dot(dir, dir) < 1e-12f) dir = Vec3(1, 0, 0);
      // Perpendicular to both the line and the ray from the camera, so the ribbon turns its flat
      // side to the viewer. When the line points straight at the camera the product vanishes and a
      // fixed axis stands in.
      Vec3 side = glm::cross(dir, p - f.camera_position);
      const float sl = glm::length(side);
      side = sl > 1e-9f ? side / sl : Vec3(0, 1, 0);
      // Counts points, not length: 5 points get 0, 0.25, 0.5, 0.75 and 1. At least two points are
      // ensured above, so n - 1 is not zero.
      const float t = static_cast<float>(i) / (n - 1);
      const Color c = ln->color_at(t);
      const Vec4 col(c.r, c.g, c.b, c.a);
      const Vec3 off = side * (0.5f * ln->width_at(t));
      const DynamicVertex l{p - off, {t, 0}, col}, r{p + off, {t, 1}, col};
      // Joins the previous pair of edge points to this one with two triangles, so n points give 6
      // * (n - 1) vertices.
      if (i > 0) f.dynamic_vertices.insert(f.dynamic_vertices.end(), {prev_l, prev_r, r, prev_l, r, l});
      prev_l = l;
      prev_r = r;
    }
    const uint32_t count = static_cast<uint32_t>(f.dynamic_vertices.size()) - first;
    if (count)
      f.dynamic_batches.push_back({ln->additive ? line_additive_.get() : line_alpha_.get(), first, count, ln->additive, false});
    ++stats_.line_strips;
  }
}

// ---- drawing ----

void Renderer::draw(bool with_overlays) {
  build_frame();
  const auto t0 = SteadyClock::now();
  backend_->draw(frame_, settings_);
  // Times the backend call on the CPU; building the frame and running overlays are measured
  // separately.
  stats_.submit_ms = ms_since(t0);
  stats_.draw_calls = backend_->draw_calls();
  stats_.overlay_ms = 0;
  if (with_overlays && !headless() && !overlays_.empty()) {
    const auto t1 = SteadyClock::now();
    const int w = width(), h = height();
    for (auto& [id, fn] : overlays_) {
      backend_->begin_overlay(w, h);
      if (fn) fn(w, h);
    }
    stats_.overlay_ms = ms_since(t1);
  }
  ++stats_.frames;
}

void Renderer::render() {
  draw(true);
  if (present && window_ && !headless()) window_->swap();
}

Image Renderer::plain_picture() const {
  // Shows only the background: a gradient from the zenith colour in the top row to the horizon
  // colour in the bottom row, or one flat colour when the camera does not clear to the sky.
  const int w = width(), h = height();
  Image img(w, h);
  const Material* sky = settings_.sky.get();
  const Vec3 tint = sky ? rgb(sky->tint_color) * 2.0f : Vec3(1);
  Vec3 top = (sky ? rgb(sky->color) : Vec3(0.3f, 0.56f, 0.92f)) * tint;
  Vec3 bottom = (sky ? rgb(sky->horizon_color) : Vec3(0.78f, 0.89f, 0.98f)) * tint;
  if (Camera* cam = main_camera(); cam && !cam->clear_sky) top = bottom = rgb(cam->clear_color);
  for (int y = 0; y < h; ++y) {
    // The clamp is needed because the doubled tint can push colours past 1. Adding 0.5 before the
    // cast rounds to nearest: 0.5 becomes 127.5 and is stored as 128.
    const Vec3 c = glm::clamp(glm::mix(top, bottom, h > 1 ? static_cast<float>(y) / (h - 1) : 0.0f), 0.0f, 1.0f) * 255.0f;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(c.x + 0.5f), p[1] = static_cast<uint8_t>(c.y + 0.5f), p[2] = static_cast<uint8_t>(c.z + 0.5f);
    }
  }
  return img;
}

Image Renderer::capture(bool with_overlay) {
  if (headless()) {
    // The frame is still built, so the item counts in the statistics are current even though
    // nothing is drawn; the frame counter does not advance.
    build_frame();
    return plain_picture();
  }
  draw(with_overlay);
  Image img = backend_->read_pixels(with_overlay, width(), height());
  return img.empty() ? plain_picture() : img;
}

bool Renderer::save_screenshot(const std::filesystem::path& path, bool with_overlay, std::string* error) {
  // With a real backend this draws a full extra frame, which counts in the statistics but is not
  // swapped to the window.
  return write_png(path, capture(with_overlay), error);
}

}  // namespace gy
