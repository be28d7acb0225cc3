/*
 * Captures log lines and standard error, and carries out the small WebGPU jobs that tests share.
 * Both capture classes swap a process-wide destination when constructed and put the old one back
 * at the end, so nested captures must end in reverse order. On the GPU side, a test makes a
 * target, records and submits one pass into it, then copies the texels through a mappable buffer
 * into ordinary memory. The colour helpers compute expected values to compare with such texels.
 */
#include "gpu_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render_internals.h"

namespace sim_render::gpu::testing {

LogCapture::LogCapture() {
  // The sink holds `this`, so the object must stay where it is until the destructor puts the
  // previous sink back. Target and message are copied into strings of their own, so a line
  // outlives its record.
  previous_ = sim_core::log::set_sink([this](const sim_core::log::Record& record) {
    lines_.push_back({record.level, std::string(record.target), std::string(record.message), record.fields});
  });
}

LogCapture::~LogCapture() { sim_core::log::set_sink(std::move(previous_)); }

std::vector<LogCapture::Line> LogCapture::errors() const {
  std::vector<Line> out;
  std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(out),
               [](const Line& line) { return line.level == sim_core::log::Level::Error; });
  return out;
}

std::string LogCapture::describe_errors() const {
  std::string text;
  for (const Line& line : errors()) {
    text += line.target + ": " + line.message + " (";
    for (const auto& field : line.fields) text += field.name + "=" + field.value + ", ";
    text += ")\n";
  }
  return text;
}

StderrCapture::StderrCapture() {
  // Text already buffered belongs to the old destination, so it is flushed before descriptor 2 is
  // redirected.
  std::fflush(stderr);
  file_ = std::tmpfile();
  saved_fd_ = ::dup(STDERR_FILENO);
  if (file_ != nullptr && saved_fd_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
}

StderrCapture::~StderrCapture() { finish(); }

// A `saved_fd_` of -1 marks the capture as finished. A second call, such as the destructor's after
// an explicit one, returns an empty string and touches nothing.
std::string StderrCapture::finish() {
  std::string text;
  if (saved_fd_ < 0) return text;
  // Flushed while descriptor 2 still points at the file; later, the buffered text would reach the
  // terminal instead.
  std::fflush(stderr);
  ::dup2(saved_fd_, STDERR_FILENO);
  ::close(saved_fd_);
  saved_fd_ = -1;
  if (file_ == nullptr) return text;
  // The duplicated descriptor shares its file offset with `file_`, so the writes have left the
  // position at the end.
  std::rewind(file_);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

std::string field_value(const LogCapture::Line& line, const std::string& name) {
  for (const auto& field : line.fields) {
    if (field.name == name) return field.value;
  }
  return {};
}

Handle<WGPUTexture> create_readable_texture(WGPUDevice device, uint32_t width, uint32_t height,
                                            WGPUTextureFormat format, uint32_t sample_count) {
  // WebGPU cannot copy a multisampled texture to a buffer, so only a single-sample one gets the
  // copy usage and can go to `read_texture`.
  const WGPUTextureUsage usage = sample_count > 1 ? WGPUTextureUsage_RenderAttachment
                                                  : WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  return create_texture_2d(device, "test_target", width, height, format, usage, sample_count);
}

std::vector<uint8_t> read_texture(const DeviceContext& context, WGPUTexture texture, uint32_t width, uint32_t height) {
  // Buffer copies need a row pitch that is a multiple of 256 bytes. A width of 8 gives 32 bytes,
  // rounded up to 256; a width of 65 gives 260, rounded up to 512.
  const uint32_t row_pitch = (width * 4 + 255) / 256 * 256;
  const uint64_t size = uint64_t{row_pitch} * height;
  WGPUBufferDescriptor descriptor{};
  descriptor.label = string_view("test_readback");
  descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  descriptor.size = size;
  Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(context.device, &descriptor));

  Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(context.device, nullptr));
  const WGPUTexelCopyTextureInfo source{texture, 0, {0, 0, 0}, WGPUTextureAspect_All};
  const WGPUTexelCopyBufferInfo destination{{0, row_pitch, height}, buffer.get()};
  const WGPUExtent3D extent{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer raw = commands.get();
  wgpuQueueSubmit(context.queue, 1, &raw);

  bool mapped = false;
  WGPUBufferMapCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  callback.callback = [](WGPUMapAsyncStatus, WGPUStringView, void* userdata, void*) {
    *static_cast<bool*>(userdata) = true;
  };
  // The callback writes to a local variable, so it has to run before this function returns.
  callback.userdata1 = &mapped;
  wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, static_cast<size_t>(size), callback);
  wait_until(context.instance, mapped);

  std::vector<uint8_t> texels(size_t{width} * height * 4);
  const auto* bytes = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, size));
  // Without a mapped range the texels stay all zero.
  if (bytes != nullptr) {
    for (uint32_t y = 0; y < height; ++y) {
      // Copies only the texels of each row and drops the padding, which makes the result tightly
      // packed.
      std::memcpy(texels.data() + size_t{y} * width * 4, bytes + size_t{y} * row_pitch, size_t{width} * 4);
    }
  }
  wgpuBufferUnmap(buffer.get());
  return texels;
}

void render_pass(const DeviceContext& context, WGPUTextureView target, WGPUTextureView resolve_target, WGPUColor clear,
                 const std::vector<DrawCall>& draws) {
  Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(context.device, nullptr));
  WGPURenderPassColorAttachment attachment{};
  attachment.view = target;
  // A zero here would name a slice, which is valid only for 3D views; a 2D target needs the
  // undefined value.
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  attachment.resolveTarget = resolve_target;
  attachment.loadOp = WGPULoadOp_Clear;
  attachment.storeOp = WGPUStoreOp_Store;
  attachment.clearValue = clear;
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = string_view("test_pass");
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &attachment;
  Handle<WGPURenderPassEncoder> pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &descriptor));
  // With no draws the pass still clears the target, which is enough to test a plain colour.
  for (const DrawCall& draw : draws) {
    wgpuRenderPassEncoderSetPipeline(pass.get(), draw.pipeline);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, draw.bind_group, 0, nullptr);
    if (draw.vertices != nullptr) {
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, draw.vertices, 0, WGPU_WHOLE_SIZE);
    }
    wgpuRenderPassEncoderDraw(pass.get(), draw.vertex_count, 1, 0, 0);
  }
  wgpuRenderPassEncoderEnd(pass.get());
  Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer raw = commands.get();
  wgpuQueueSubmit(context.queue, 1, &raw);
}

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double linear_to_srgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

int to_byte(double unit) { return static_cast<int>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

}  // namespace sim_render::gpu::testing
