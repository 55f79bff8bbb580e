// zrdraw: draws the small photos of the sample catalogue.
//
//   zrdraw DIR
//
// Writes chest.png, clock.png, sovereign.png, penny-black.png, robot.png
// and robot-back.png into DIR (made when missing): simple pictures of the
// sample items in flat colours with soft shading, so that a new catalogue
// shows the photo view and the web catalogue's photos at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/platform/image/image_file.h"

namespace {

using zr::platform::ImagePixels;

struct Rgb {
  int r, g, b;
};

class Canvas {
 public:
  Canvas(int w, int h, Rgb top, Rgb bottom) {
    p_.width = w;
    p_.height = h;
    p_.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      const double t = static_cast<double>(y) / (h - 1);
      const Rgb c{static_cast<int>(top.r + (bottom.r - top.r) * t),
                  static_cast<int>(top.g + (bottom.g - top.g) * t),
                  static_cast<int>(top.b + (bottom.b - top.b) * t)};
      for (int x = 0; x < w; ++x) Set(x, y, c);
    }
  }
  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
    uint8_t* px = &p_.rgba[(static_cast<size_t>(y) * p_.width + x) * 4];
    px[0] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
    px[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
    px[2] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
    px[3] = 255;
  }
  // Fills the pixels for which inside(x, y) holds, shaded from the top left.
  void Fill(const std::function<bool(double, double)>& inside, Rgb c, double shade = 0.25) {
    for (int y = 0; y < p_.height; ++y) {
      for (int x = 0; x < p_.width; ++x) {
        if (!inside(x, y)) continue;
        const double f = 1.0 + shade * (0.5 - (x + y) / static_cast<double>(p_.width + p_.height));
        Set(x, y, Rgb{static_cast<int>(c.r * f), static_cast<int>(c.g * f),
                      static_cast<int>(c.b * f)});
      }
    }
  }
  void Rect(double x0, double y0, double x1, double y1, Rgb c, double shade = 0.25) {
    Fill([=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c, shade);
  }
  void Disc(double cx, double cy, double r, Rgb c, double shade = 0.25) {
    Fill([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c,
         shade);
  }
  void Ring(double cx, double cy, double r0, double r1, Rgb c) {
    Fill([=](double x, double y) {
      const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      return d >= r0 && d <= r1;
    }, c, 0);
  }
  const ImagePixels& pixels() const { return p_; }

 private:
  ImagePixels p_;
};

ImagePixels Chest() {
  Canvas c(240, 160, {222, 214, 196}, {160, 150, 130});
  c.Rect(30, 60, 210, 140, {120, 72, 36});
  c.Rect(26, 48, 214, 66, {140, 86, 44});
  for (double x : {60.0, 180.0}) c.Rect(x - 6, 48, x + 6, 140, {60, 60, 64}, 0);
  c.Rect(112, 72, 128, 92, {190, 160, 60});
  return c.pixels();
}

ImagePixels Clock() {
  Canvas c(160, 200, {70, 40, 60}, {30, 20, 30});
  c.Rect(40, 40, 120, 170, {200, 160, 60});
  c.Rect(60, 20, 100, 40, {200, 160, 60});
  c.Disc(80, 95, 30, {245, 240, 225});
  c.Rect(79, 72, 82, 96, {20, 20, 20}, 0);
  c.Rect(80, 94, 100, 97, {20, 20, 20}, 0);
  return c.pixels();
}

ImagePixels Sovereign() {
  Canvas c(180, 180, {30, 60, 50}, {10, 30, 25});
  c.Disc(90, 90, 70, {230, 180, 50});
  c.Ring(90, 90, 60, 63, {170, 120, 20});
  c.Disc(90, 80, 24, {200, 150, 40});
  c.Rect(70, 100, 110, 130, {200, 150, 40});
  return c.pixels();
}

ImagePixels PennyBlack() {
  Canvas c(150, 180, {240, 236, 228}, {220, 214, 200});
  c.Rect(25, 20, 125, 160, {25, 25, 30}, 0.1);
  c.Disc(75, 80, 32, {200, 200, 205}, 0.1);
  c.Rect(35, 135, 115, 152, {200, 200, 205}, 0.1);
  return c.pixels();
}

ImagePixels Robot(bool back) {
  Canvas c(160, 220, {60, 90, 140}, {20, 30, 60});
  const Rgb tin = back ? Rgb{150, 150, 160} : Rgb{200, 60, 50};
  c.Rect(45, 30, 115, 90, tin);
  c.Rect(35, 95, 125, 170, tin);
  c.Rect(45, 172, 70, 205, {90, 90, 100});
  c.Rect(90, 172, 115, 205, {90, 90, 100});
  if (back) {
    c.Disc(80, 130, 12, {220, 200, 80});  // the winding key
  } else {
    c.Disc(65, 55, 8, {250, 240, 120});
    c.Disc(95, 55, 8, {250, 240, 120});
    c.Rect(60, 72, 100, 78, {40, 40, 40}, 0);
  }
  return c.pixels();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zrdraw DIR\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const struct {
    const char* name;
    ImagePixels pixels;
  } photos[] = {
      {"chest.png", Chest()},         {"clock.png", Clock()},
      {"sovereign.png", Sovereign()}, {"penny-black.png", PennyBlack()},
      {"robot.png", Robot(false)},    {"robot-back.png", Robot(true)},
  };
  for (const auto& photo : photos) {
    std::string error;
    if (!zr::platform::WritePng((dir / photo.name).string(), photo.pixels, &error)) {
      std::fprintf(stderr, "zrdraw: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
