#pragma once
// What a renderer backend does with a built frame. The GL backend draws it; the null backend
// (headless runs) draws nothing and keeps only what it was given.
#include <functional>
#include <vector>

#include "platform/image/image.h"
#include "platform/render/frame.h"
#include "platform/render/render_settings.h"

namespace gy {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual bool is_null() const = 0;
  // Draws the 3D picture, ending with it on the screen's back buffer.
  virtual void draw(const FrameData& frame, const RenderSettings& settings) = 0;
  // Makes the default framebuffer current with a plain state for the interface.
  virtual void begin_overlay(int width, int height) = 0;
  // The last drawn 3D picture (without_overlay) or the back buffer (with it), top row first.
  virtual Image read_pixels(bool with_overlay, int width, int height) = 0;
  // Draw calls issued for the last frame.
  virtual int draw_calls() const = 0;
};

class NullBackend : public RenderBackend {
 public:
  bool is_null() const override { return true; }
  void draw(const FrameData&, const RenderSettings&) override { ++frames_; }
  void begin_overlay(int, int) override {}
  Image read_pixels(bool, int, int) override { return {}; }
  int draw_calls() const override { return 0; }
  long long frames() const { return frames_; }

 private:
  long long frames_ = 0;
};

}  // namespace gy
