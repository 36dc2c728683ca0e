#pragma once
// Pictures for images. The interface's sprite library holds pictures by name: the built-in icons
// ("icon:NAME", drawn from simple shapes, white on transparent so an image's colour tints them),
// pictures the game adds at run time (block thumbnails, the paint palette) and small PNG files.
//
// Built-in icons: play, pause, stop, close, plus, minus, check, left, right, up, down, menu,
// gear, rotate, trash, lock, save, load, camera, paint, fire, star, coin, home, info, question,
// share, eye.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gy::ui {

uint64_t next_picture_serial();

// An RGBA picture, 8 bits a channel, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint64_t version = 0;  // bump after changing the pixels so the painter uploads them again
  bool smooth = true;    // bilinear filtering when drawn larger or smaller
  uint64_t serial = next_picture_serial();  // tells pictures apart for the painter's textures

  Picture() = default;
  Picture(const Picture& o) : width(o.width), height(o.height), rgba(o.rgba), version(o.version), smooth(o.smooth) {}
  Picture& operator=(const Picture& o) {
    width = o.width;
    height = o.height;
    rgba = o.rgba;
    smooth = o.smooth;
    ++version;
    return *this;
  }
};

// A picture from RGB pixels (rows top to bottom), opaque; an empty picture for bad sizes.
std::shared_ptr<Picture> picture_from_rgb(int width, int height, const uint8_t* rgb, size_t size);

// The names of the built-in icons.
const std::vector<std::string>& icon_names();
// Draws a built-in icon at `size` x `size` pixels; nullptr for an unknown name.
std::shared_ptr<Picture> make_icon(const std::string& name, int size = 96);

class SpriteLibrary {
 public:
  void add(const std::string& name, std::shared_ptr<const Picture> p);
  // Reads a PNG (or JPEG) file into the library; false with a reason when it cannot.
  bool load_file(const std::string& name, const std::string& path, std::string* error = nullptr);
  // A picture by sprite name ("icon:play" draws the icon the first time); nullptr if unknown.
  std::shared_ptr<const Picture> find(const std::string& name);

 private:
  std::map<std::string, std::shared_ptr<const Picture>> pictures_;
};

}  // namespace gy::ui
