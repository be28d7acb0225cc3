// Prints the pointer image the X server shows right now, as the XFixes extension reports
// it: "WIDTH HEIGHT XHOT YHOT HOT_ALPHA HOT_LUMA DARK LIGHT SERIAL", where HOT_ALPHA and
// HOT_LUMA (0..255) describe the pixel under the hot spot, DARK counts opaque dark pixels
// and LIGHT opaque light ones. With a file argument it also writes the image there as a
// PAM file (straight-alpha RGBA) for a person or ImageMagick to look at.
// Usage: x11-cursor-image [OUT.pam], on $DISPLAY.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

// XFixes hands out premultiplied ARGB, one pixel per unsigned long.
Rgba unpremultiplied(unsigned long argb) {
  const auto a = static_cast<uint8_t>((argb >> 24) & 0xFF);
  const auto channel = [a](unsigned long v) -> uint8_t {
    if (a == 0) return 0;
    const unsigned long straight = (v * 255 + a / 2) / a;
    return static_cast<uint8_t>(straight > 255 ? 255 : straight);
  };
  return {channel((argb >> 16) & 0xFF), channel((argb >> 8) & 0xFF), channel(argb & 0xFF), a};
}

int luma(const Rgba& p) { return (p.r * 299 + p.g * 587 + p.b * 114) / 1000; }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: x11-cursor-image [OUT.pam]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11-cursor-image: cannot open display\n");
    return 1;
  }
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "x11-cursor-image: the X server has no XFixes extension\n");
    XCloseDisplay(display);
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "x11-cursor-image: XFixesGetCursorImage failed\n");
    XCloseDisplay(display);
    return 1;
  }
  const size_t count = size_t{image->width} * image->height;
  std::vector<Rgba> pixels(count);
  int dark = 0;
  int light = 0;
  for (size_t i = 0; i < count; ++i) {
    pixels[i] = unpremultiplied(image->pixels[i]);
    if (pixels[i].a < 250) continue;
    dark += luma(pixels[i]) < 64;
    light += luma(pixels[i]) > 192;
  }
  Rgba hot{0, 0, 0, 0};
  if (image->xhot < image->width && image->yhot < image->height) {
    hot = pixels[size_t{image->yhot} * image->width + image->xhot];
  }
  std::printf("%u %u %u %u %u %d %d %d %lu\n", image->width, image->height, image->xhot, image->yhot, hot.a, luma(hot),
              dark, light, image->cursor_serial);

  int status = 0;
  if (argc == 2) {
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "x11-cursor-image: cannot write %s\n", argv[1]);
      status = 1;
    } else {
      std::fprintf(out, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", image->width,
                   image->height);
      std::fwrite(pixels.data(), sizeof(Rgba), pixels.size(), out);
      if (std::fclose(out) != 0) status = 1;
    }
  }
  XFree(image);
  XCloseDisplay(display);
  return status;
}
