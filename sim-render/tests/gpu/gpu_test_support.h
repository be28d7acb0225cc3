#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/webgpu_api.h"
#include "sim_core/log.h"

namespace sim_render::gpu::testing {

// Records every log line written while it lives (GPU errors arrive through the log).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    sim_core::log::Level level;
    std::string target;
    std::string message;
    std::vector<sim_core::log::Field> fields;
  };

  const std::vector<Line>& lines() const { return lines_; }
  std::vector<Line> errors() const;
  // "target: message (name=value, ...)" of each ERROR line, for failure output.
  std::string describe_errors() const;
  void clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  sim_core::log::Sink previous_;
};

// Everything written to file descriptor 2 from construction until `finish` (or the end of
// its life) goes to a temporary file instead of the terminal.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts standard error back and returns what was written meanwhile.
  std::string finish();

 private:
  std::FILE* file_ = nullptr;
  int saved_fd_ = -1;
};

// The value of a field of a log line, empty when it has none of that name.
std::string field_value(const LogCapture::Line& line, const std::string& name);

// The texels of a single-sample 8-bit RGBA or BGRA texture, tightly packed rows of
// 4 bytes per texel in the texture's own channel order.
std::vector<uint8_t> read_texture(const DeviceContext& context, WGPUTexture texture, uint32_t width, uint32_t height);

// One render pass: clear `target` (or draw into it and resolve into `resolve_target`),
// draw `vertex_count` vertices with the pipeline and bind group 0, submit.
struct DrawCall {
  WGPURenderPipeline pipeline = nullptr;
  WGPUBindGroup bind_group = nullptr;
  WGPUBuffer vertices = nullptr;  // none for the screen effect
  uint32_t vertex_count = 0;
};
void render_pass(const DeviceContext& context, WGPUTextureView target, WGPUTextureView resolve_target, WGPUColor clear,
                 const std::vector<DrawCall>& draws);

// A texture the tests can draw into and read back.
Handle<WGPUTexture> create_readable_texture(WGPUDevice device, uint32_t width, uint32_t height,
                                            WGPUTextureFormat format, uint32_t sample_count);

// The sRGB transfer functions and 8-bit quantisation, in double precision.
double srgb_to_linear(double c);
double linear_to_srgb(double c);
int to_byte(double unit);

}  // namespace sim_render::gpu::testing
