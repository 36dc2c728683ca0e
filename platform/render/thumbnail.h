#pragma once
// Small pictures of object trees drawn on the CPU: the palette's block pictures. They come out the
// same in a window and headless, cost well under a millisecond a block, and need no GL state.
//
// Every active, enabled lit or unlit MeshRenderer with a mesh below (and on) the tree's root is
// drawn in the root's own space, so the template's pose in the world does not matter. Flat
// lighting from one light plus ambient, the material's colour, texture and vertex colours;
// additive (glow) materials are left out. The tree is fitted into the picture with a margin and
// antialiased; the background is transparent.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace gy {

class SceneObject;

struct ThumbnailView {
  Vec3 forward = Vec3(-0.55f, -0.5f, 1.0f);    // the direction the view looks in (root space)
  Vec3 to_light = Vec3(0.45f, 0.85f, -0.35f);  // towards the light
  float ambient = 0.42f;
  float margin = 0.08f;                        // of the picture's side, on every edge
  int supersample = 3;                         // samples per pixel along each axis
  std::vector<std::string> skip_names;          // objects (with what is below them) left out
};

struct Thumbnail {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
  bool empty() const { return width <= 0 || height <= 0; }
};

// A size x size picture of the tree; an empty one when nothing in it can be drawn or the size is
// not in 1..1024.
Thumbnail render_thumbnail(const SceneObject& root, int size, const ThumbnailView& view = {});

}  // namespace gy
