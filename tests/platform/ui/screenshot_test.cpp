// Draws an editor-like panel with buttons and texts in Latin, Cyrillic and Chinese through OpenGL,
// saves the picture and checks that panels, buttons and glyphs are where they should be.
// Needs a display: DISPLAY, or GEARYARD_TEST_DISPLAY naming one (an Xvfb server); skipped otherwise.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/render/gl_driver.h"
#include "ui_fixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gy::ui::test {
namespace {

// One interface frame is drawn into a hidden OpenGL window, and the pixels read back serve both
// for the PNG and for the colour checks. GlWindow must exist before anything is drawn; if it can't
// get a context, its error text becomes the reason for a skip. Shot adds builders to the shared
// fixture and holds the pixel buffer that at() and save() read, so both work only once
// glReadPixels has filled it. The interface's GL objects are released by hand at the end, while
// the context still exists.
struct GlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string error;

  GlWindow(int w, int h) {
    // Any failed step returns early and leaves context null with the reason in error, so the
    // caller has to test context before drawing.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return;
    }
    // These attributes apply to what is created afterwards, so they must come before the window
    // and the context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("ui test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      error = SDL_GetError();
      return;
    }
    // Creation also makes the context current on this thread, which is why the test needs no
    // separate make-current call.
    context = SDL_GL_CreateContext(window);
    if (!context) error = SDL_GetError();
    else keep_gl_driver_loaded();
  }
  ~GlWindow() {
    // Reverse order of creation: the context before its window, SDL last. SDL_Quit also runs after
    // a failed SDL_Init, which SDL permits.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// Channels run from 0 to 255 and are int, so that failure messages print them as numbers and not
// as characters.
struct Rgb {
  int r, g, b;
};

struct Shot : UiFixture {
  int w = 1280, h = 720;
  std::vector<uint8_t> pixels;  // RGBA, bottom row first (as OpenGL reads)

  // Takes pixels counted from the bottom left, as the interface rectangles do, so no flip is
  // needed. Fractions are cut off and nothing checks the range: p must lie inside the picture.
  // With w = 1280 the point {640, 360} starts at byte (360 * 1280 + 640) * 4 = 1845760.
  Rgb at(Vec2 p) const {
    const size_t i = (static_cast<size_t>(p.y) * w + static_cast<size_t>(p.x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  bool save(const std::string& path) const {
    // The flip goes into a copy because at() still needs the bottom-first order. The first row
    // written is row h - 1, which is 719 here.
    std::vector<uint8_t> rows(pixels.size());
    for (int y = 0; y < h; ++y)  // PNG rows go top to bottom
      std::copy_n(&pixels[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4, &rows[static_cast<size_t>(y) * w * 4]);
    // Writing under another name and renaming keeps a half-written picture from appearing at path.
    // The error_code form turns a failed rename into false instead of an exception.
    const std::string tmp = path + ".tmp";
    if (!stbi_write_png(tmp.c_str(), w, h, 4, rows.data(), w * 4)) return false;
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
  }

  // amin and amax are fractions of the parent. Where they are equal, size is the size itself;
  // where they differ, size is added to the stretched extent, so it may be negative or zero.
  SceneObject* image(const std::string& name, SceneObject* parent, Vec2 amin, Vec2 amax, Vec2 pos, Vec2 size, Color c,
                     const std::string& sprite = "rounded", float radius = 12) {
    SceneObject* o = scene.create(name, parent);
    auto* r = o->add<UiRect>();
    r->set_anchors(amin, amax);
    r->anchored_position = pos;
    r->size_delta = size;
    auto* img = o->add<Image>();
    img->color = c;
    img->sprite = sprite;
    if (sprite == "rounded") img->corner_radius = radius;
    return o;
  }
  // The rectangle is stretched over the parent, so the alignment decides where the words sit, and
  // callers shift them afterwards through anchored_position.
  Text* text(const std::string& name, SceneObject* parent, const std::string& s, float size, Color c,
             const char* align = "middle_center") {
    SceneObject* o = scene.create(name, parent);
    o->add<UiRect>()->stretch(8);
    auto* t = o->add<Text>();
    t->text = s;
    t->font_size = size;
    t->color = c;
    t->alignment = align;
    return t;
  }
  // The anchor is the panel's top centre, so pos.y is negative going down. Steps of 70, as from
  // -110 to -180, leave 70 - 56 = 14 units between buttons.
  SceneObject* labelled_button(const std::string& name, SceneObject* parent, Vec2 pos, const std::string& label,
                               const std::string& icon, Color c) {
    SceneObject* b = image(name, parent, {0.5f, 1}, {0.5f, 1}, pos, {256, 56}, c);
    b->get<Image>()->shadow = 4;
    b->add<Button>();
    SceneObject* ic = image("icon", b, {0, 0.5f}, {0, 0.5f}, {34, 0}, {28, 28}, {1, 1, 1, 1}, "icon:" + icon);
    // Keeps the icon out of pointer hits, so a press on it counts for the button beneath.
    ic->get<Image>()->raycast_target = false;
    text("Text", b, label, 22, {1, 1, 1, 1})->object()->get<UiRect>()->anchored_position = {18, 0};
    return b;
  }
};

TEST_F(Shot, APanelWithButtonsAndTextsInThreeScripts) {
  // The test's own variable wins, and it has to be copied into DISPLAY before SDL starts, as SDL
  // reads that one. An empty value counts as unset for both.
  if (const char* d = std::getenv("GEARYARD_TEST_DISPLAY"); d && *d) setenv("DISPLAY", d, 1);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display (set DISPLAY or GEARYARD_TEST_DISPLAY)";
  GlWindow win(w, h);
  if (!win.context) GTEST_SKIP() << "no OpenGL 3.3 core context: " << win.error;
  // The fixture has set the same size already; taking it from w and h keeps layout and window
  // equal if those change, and the pixel lookups depend on that.
  input.set_screen_size({static_cast<float>(w), static_cast<float>(h)});

  // A stand-in for the 3D scene behind the interface: sky and a green hill.
  SceneObject* hill = image("hill", gui, {0, 0}, {1, 0.42f}, {0, 0}, {0, 0}, {0.36f, 0.68f, 0.3f, 1}, "");
  hill->get<Image>()->raycast_target = false;

  // The editor panel.
  SceneObject* panel = image("constructor", gui, {0, 0}, {0, 1}, {170, 0}, {300, -40}, {0.97f, 0.97f, 0.98f, 0.94f}, "rounded", 20);
  panel->get<Image>()->shadow = 14;
  Text* title = text("title", panel, "Gearyard", 30, {0.16f, 0.2f, 0.3f, 1}, "upper_center");
  title->object()->get<UiRect>()->anchored_position = {0, -10};
  SceneObject* play = labelled_button("play", panel, {0, -110}, "Play", "play", {0.24f, 0.69f, 0.38f, 1});
  labelled_button("play_ru", panel, {0, -180}, "Играть", "rotate", {0.26f, 0.52f, 0.86f, 1});
  labelled_button("play_zh", panel, {0, -250}, "开始游戏", "star", {0.93f, 0.55f, 0.2f, 1});
  // Spans the panel less 32, which is 268 units wide; both anchors are at the top, so the height
  // is a fixed 150.
  SceneObject* note = image("note", panel, {0, 1}, {1, 1}, {0, -400}, {-32, 150}, {0.9f, 0.92f, 0.95f, 1}, "rounded", 10);
  Text* body = text("Text", note,
                    "Колёса, моторы и пушки: собери машину.\n把积木拼成你的战车，然后出发！\nBuild, press play, drive.", 17,
                    {0.2f, 0.22f, 0.28f, 1}, "upper_left");
  body->line_spacing = 1.15f;
  // A fuel gauge, half full.
  SceneObject* fuel = image("fuel", panel, {0.5f, 0}, {0.5f, 0}, {0, 60}, {256, 22}, {0.8f, 0.82f, 0.86f, 1}, "rounded", 11);
  // Covers the whole gauge; the fill then cuts the drawn width to 0.55 * 256, about 141 units.
  SceneObject* ind = image("ind", fuel, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.95f, 0.74f, 0.2f, 1}, "rounded", 11);
  ind->get<Image>()->fill_method = "horizontal";
  ind->get<Image>()->fill_amount = 0.55f;
  text("label", panel, "Топливо 燃料 Fuel", 16, {0.3f, 0.32f, 0.38f, 1}, "lower_center")->object()->get<UiRect>()->anchored_position = {0, 80};

  // The money display and the driving controls.
  SceneObject* money = image("money", gui, {1, 1}, {1, 1}, {-120, -45}, {200, 52}, {0.1f, 0.12f, 0.16f, 0.72f}, "rounded", 26);
  image("coin", money, {0, 0.5f}, {0, 0.5f}, {30, 0}, {32, 32}, {1, 0.8f, 0.2f, 1}, "icon:coin");
  text("Text", money, "1 250", 26, {1, 1, 1, 1}, "middle_right")->object()->get<UiRect>()->anchored_position = {-10, 0};
  const char* arrows[] = {"left", "right", "up", "down"};
  const Vec2 where[] = {{-250, 90}, {-110, 90}, {-180, 165}, {-180, 90}};
  // One index picks both name and place, so the two arrays must keep the same length and order.
  for (int i = 0; i < 4; ++i) {
    SceneObject* c = image(std::string("ctl_") + arrows[i], gui, {1, 0}, {1, 0}, where[i], {64, 64}, {1, 1, 1, 0.78f}, "circle");
    c->add<Button>();
    image("icon", c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 30}, {0.2f, 0.25f, 0.35f, 1}, std::string("icon:") + arrows[i]);
  }
  SceneObject* ring = image("timer", gui, {1, 0}, {1, 0}, {-60, 220}, {56, 56}, {0.95f, 0.35f, 0.3f, 1}, "circle");
  ring->get<Image>()->fill_method = "radial";
  ring->get<Image>()->fill_amount = 0.7f;
  ring->get<Image>()->fill_origin = 2;
  // A hidden window draws nothing.
  SceneObject* hidden = image("save_gui", gui, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 300}, {1, 0, 1, 1});
  // Magenta is used nowhere else in the scene, so one sample in the middle of the screen can tell
  // whether this was drawn.
  hidden->set_active(false);

  // The pressed look of a held button.
  input.touch_begin(0, centre(play));
  // The frame lets the interface act on the touch. No touch_end follows, so the button is still
  // held when the picture is drawn.
  frame();

  glViewport(0, 0, w, h);
  // The clear colour is the sky, and the sample at {640, 600} is compared with it.
  glClearColor(0.55f, 0.76f, 0.95f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ui.draw(w, h);
  pixels.resize(static_cast<size_t>(w) * h * 4);
  // at() assumes rows without padding, which an alignment of 1 guarantees for any width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL keeps an error until it is asked for, so this one check covers the drawing as well as the
  // read-back.
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::string out = std::string(GEARYARD_UI_SHOT_DIR) + "/ui_panel.png";
  EXPECT_TRUE(save(out)) << out;
  std::printf("saved %s\n", out.c_str());

  ui.layout();
  // Each channel has to pass by itself. The wanted value is cut to a whole number: 0.97 * 255 =
  // 247.35 becomes 247, and the default tolerance then accepts 235 and up.
  auto near_colour = [](Rgb got, Color want, int tol = 12) {
    return std::abs(got.r - static_cast<int>(want.r * 255)) <= tol && std::abs(got.g - static_cast<int>(want.g * 255)) <= tol &&
           std::abs(got.b - static_cast<int>(want.b * 255)) <= tol;
  };
  // The panel's near-white where nothing is on it, the sky beside it, the hidden window nowhere.
  const Rect pr = panel->get<UiRect>()->rect();
  // 120 above the panel's bottom lies between the fuel label and the note. The wider tolerance
  // allows for the hill showing through the panel's alpha of 0.94.
  EXPECT_TRUE(near_colour(at({pr.center().x, pr.min.y + 120}), {0.97f, 0.97f, 0.98f, 1}, 20));
  EXPECT_TRUE(near_colour(at({640, 600}), {0.55f, 0.76f, 0.95f, 1}));
  EXPECT_FALSE(near_colour(at({640, 360}), {1, 0, 1, 1}, 40));
  // The held button is darker than the one below it.
  const Rect br = play->get<UiRect>()->rect();
  // The right end of the button is free of both icon and label, so this sample is plain button
  // colour.
  const Rgb held = at({br.max().x - 12, br.center().y});
  // The pressed look multiplies the colour by 0.72. Green falls from 175 to 126, well beyond the
  // tolerance, so an unpressed button would fail.
  EXPECT_TRUE(near_colour(held, {0.24f * 0.72f, 0.69f * 0.72f, 0.38f * 0.72f, 1}, 14)) << held.r << " " << held.g << " " << held.b;
  // Every label has glyph pixels: some pixels in its rectangle are near white (the text colour).
  for (const char* path : {"constructor/play/Text", "constructor/play_ru/Text", "constructor/play_zh/Text"}) {
    const Rect tr = gui->find(path)->get<UiRect>()->rect();
    int white = 0;
    // The icon is white too and would be counted even if no glyph were drawn, hence the 60 pixels
    // skipped. A count is compared, so the test doesn't depend on exact letter shapes.
    for (int y = static_cast<int>(tr.min.y); y < static_cast<int>(tr.max().y); ++y)
      for (int x = static_cast<int>(tr.min.x) + 60; x < static_cast<int>(tr.max().x); ++x)  // right of the icon
        white += near_colour(at({static_cast<float>(x), static_cast<float>(y)}), {1, 1, 1, 1}, 30);
    EXPECT_GT(white, 40) << path;
  }
  // ui belongs to the fixture and outlives win, so its GL objects have to go now, before win
  // destroys the context.
  ui.release_gl();
}

}  // namespace
}  // namespace gy::ui::test
