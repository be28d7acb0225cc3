#include "sim_shell/icon_rasterize.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "sim_core/expected.h"
#include "sim_core/fatal.h"
#include "sim_core/log.h"
#include "sim_render/labels/embedded_fonts.h"
#include "window_icon_svg.h"

namespace sim_shell::icon_rasterize {
namespace {

constexpr std::string_view kLogTarget = "sim_shell::icon_rasterize";

// The only font of the icon's configuration, so every family ends on it; the alias makes
// the choice explicit for "monospace" ("ui-monospace" is unknown to fontconfig and falls
// through to the next family of the list).
constexpr const char* kIconFontRules = R"xml(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>monospace</family>
    <prefer><family>Roboto Mono</family></prefer>
  </alias>
</fontconfig>
)xml";

struct IconFontConfig {
  FcConfig* config = nullptr;  // null when the set-up failed
  std::string failure;
};

// The embedded font lives in an anonymous memory file for the rest of the process:
// fontconfig and FreeType open fonts by path, and /proc/self/fd/N gives one without
// leaving a file behind on disk.
sim_core::Expected<std::string, std::string> embedded_monospace_font_path() {
  const int fd = memfd_create("kelvari-roboto-mono", MFD_CLOEXEC);
  if (fd < 0) return sim_core::Unexpected{std::string("memfd_create: ") + std::strerror(errno)};
  const auto bytes = sim_render::labels::fonts::roboto_mono();
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string reason = std::string("write: ") + std::strerror(errno);
      ::close(fd);
      return sim_core::Unexpected{reason};
    }
    written += static_cast<std::size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

IconFontConfig make_icon_font_config() {
  auto path = embedded_monospace_font_path();
  if (!path) return {nullptr, path.error()};

  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return {nullptr, "FcConfigCreate failed"};
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kIconFontRules), FcTrue)) {
    FcConfigDestroy(config);
    return {nullptr, "font rules do not parse"};
  }
  if (!FcConfigBuildFonts(config) || !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path->c_str()))) {
    FcConfigDestroy(config);
    return {nullptr, "embedded font not accepted by fontconfig"};
  }
  return {config, {}};
}

const IconFontConfig& icon_font_config() {
  // Kept for the life of the process: the renderer's font caches refer to it.
  static const IconFontConfig instance = make_icon_font_config();
  return instance;
}

// Makes `config` the process's current fontconfig configuration for the scope and puts
// the previous one back afterwards. The SVG renderer's text layout has no other way in:
// it asks fontconfig for the current configuration.
class CurrentFontConfigScope {
 public:
  explicit CurrentFontConfigScope(FcConfig* config) {
    if (config == nullptr) return;
    previous_ = FcConfigReference(nullptr);
    FcConfigSetCurrent(config);
  }
  ~CurrentFontConfigScope() {
    if (previous_ == nullptr) return;
    FcConfigSetCurrent(previous_);
    FcConfigDestroy(previous_);
  }
  CurrentFontConfigScope(const CurrentFontConfigScope&) = delete;
  CurrentFontConfigScope& operator=(const CurrentFontConfigScope&) = delete;

 private:
  FcConfig* previous_ = nullptr;
};

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

std::string take_error_message(GError* error) {
  if (error == nullptr) return "unknown error";
  std::string message = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

// The document's size in pixels: its width and height when they are absolute, else its
// viewBox (this document has only a viewBox).
void document_size(RsvgHandle* handle, double& width, double& height) {
  width = 0.0;
  height = 0.0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0.0 && height > 0.0) return;
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength unused_width{};
  RsvgLength unused_height{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &unused_width, &has_height, &unused_height, &has_viewbox,
                                       &viewbox);
  if (has_viewbox && viewbox.width > 0.0 && viewbox.height > 0.0) {
    width = viewbox.width;
    height = viewbox.height;
    return;
  }
  width = kIconSize;
  height = kIconSize;
}

}  // namespace

// window_icon.svg keeps its two spans without white space between them: any would become a
// space between the letters.
std::string_view window_icon_svg() noexcept {
  const std::span<const std::byte> bytes = window_icon_svg_file();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void unpremultiply_rgba(std::span<uint8_t> rgba) noexcept {
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      rgba[i + c] = static_cast<uint8_t>(std::min(255u, rgba[i + c] * 255u / alpha));
    }
  }
}

WindowIcon rasterize_window_icon() { return rasterize_icon_document(window_icon_svg()); }

WindowIcon rasterize_icon_document(std::string_view svg) {
  // One render at a time: the current fontconfig configuration is swapped for its duration.
  static std::mutex render_mutex;
  const std::lock_guard lock(render_mutex);

  const IconFontConfig& fonts = icon_font_config();
  if (fonts.config == nullptr) {
    sim_core::log::warn(kLogTarget, "window icon font set-up failed; the system monospace font is used",
                        {{"error", fonts.failure}});
  }

  GError* error = nullptr;
  const std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    take_error_message(error);
    sim_core::fatal("favicon svg should parse");
  }

  double doc_width = 0.0;
  double doc_height = 0.0;
  document_size(handle.get(), doc_width, doc_height);

  const std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kIconSize), static_cast<int>(kIconSize)));
  const std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
  cairo_save(cr.get());
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr.get());
  cairo_restore(cr.get());
  cairo_scale(cr.get(), kIconSize / doc_width, kIconSize / doc_height);

  const RsvgRectangle viewport{0.0, 0.0, doc_width, doc_height};
  bool rendered = false;
  {
    const CurrentFontConfigScope font_scope(fonts.config);
    rendered = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error) != FALSE;
  }
  if (!rendered || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    const std::string reason = rendered ? cairo_status_to_string(cairo_status(cr.get())) : take_error_message(error);
    sim_core::log::warn(kLogTarget, "window icon render failed", {{"error", reason}});
    return WindowIcon{0, 0, {}};
  }
  cairo_surface_flush(surface.get());

  // Cairo stores each pixel as one native-endian 32-bit word: alpha in the top byte,
  // then red, green and blue, all premultiplied.
  WindowIcon icon;
  icon.rgba.resize(std::size_t{kIconSize} * kIconSize * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (uint32_t y = 0; y < kIconSize; ++y) {
    for (uint32_t x = 0; x < kIconSize; ++x) {
      uint32_t word = 0;
      std::memcpy(&word, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + x * 4u, 4);
      uint8_t* out = &icon.rgba[(std::size_t{y} * kIconSize + x) * 4];
      out[0] = static_cast<uint8_t>(word >> 16);
      out[1] = static_cast<uint8_t>(word >> 8);
      out[2] = static_cast<uint8_t>(word);
      out[3] = static_cast<uint8_t>(word >> 24);
    }
  }
  unpremultiply_rgba(icon.rgba);
  return icon;
}

}  // namespace sim_shell::icon_rasterize
