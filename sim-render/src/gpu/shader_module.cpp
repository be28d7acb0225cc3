/*
 * Compiles WGSL text into a module and turns the compiler's asynchronous report into an ordinary
 * return value. The module is created inside a validation scope, its messages are waited for and
 * logged, and the errors among them are joined into one string. If the compiler listed no error
 * but the scope caught one, the scope's text is used. Any such text makes the call fail.
 */
#include "gpu/shader_module.h"

#include "gpu/error_scope.h"
#include "sim_core/log.h"

namespace sim_render::gpu {

namespace {

constexpr std::string_view kShaderLogTarget = "sim_render::gpu::shader";

// Message types other than error and warning are logged as "info".
const char* message_type_name(WGPUCompilationMessageType type) {
  switch (type) {
    case WGPUCompilationMessageType_Error: return "error";
    case WGPUCompilationMessageType_Warning: return "warning";
    default: return "info";
  }
}

void log_message(std::string_view label, const CompilationMessage& message) {
  std::vector<sim_core::log::Field> fields{{"shader", std::string(label)},
                                           {"line", std::to_string(message.line)},
                                           {"column", std::to_string(message.column)},
                                           {"kind", message_type_name(message.type)},
                                           {"message", message.text}};
  if (message.type == WGPUCompilationMessageType_Error) {
    sim_core::log::error(kShaderLogTarget, "WGSL compilation message", std::move(fields));
  } else {
    sim_core::log::warn(kShaderLogTarget, "WGSL compilation message", std::move(fields));
  }
}

}  // namespace

std::vector<CompilationMessage> compilation_messages(const DeviceContext& context, WGPUShaderModule module) {
  struct Answer {
    bool done = false;
    std::vector<CompilationMessage> messages;
  } answer;
  WGPUCompilationInfoCallbackInfo callback{};
  // In this mode the callback runs only while the instance processes events, which is why the wait
  // below needs the instance.
  callback.mode = WGPUCallbackMode_AllowProcessEvents;
  callback.callback = [](WGPUCompilationInfoRequestStatus status, WGPUCompilationInfo const* info, void* userdata,
                         void*) {
    auto* out = static_cast<Answer*>(userdata);
    if (status == WGPUCompilationInfoRequestStatus_Success && info != nullptr) {
      for (size_t i = 0; i < info->messageCount; ++i) {
        const WGPUCompilationMessage& m = info->messages[i];
        // The info and its strings are valid only during the callback, so each text is copied into
        // an owned string.
        out->messages.push_back({m.type, m.lineNum, m.linePos, to_string(m.message)});
      }
    }
    // Set whatever the status was, so a failed request ends the wait too and yields an empty list.
    out->done = true;
  };
  callback.userdata1 = &answer;
  wgpuShaderModuleGetCompilationInfo(module, callback);
  // The callback writes into a local through a raw pointer, so the function has to wait for it
  // before returning.
  wait_until(context.instance, answer.done);
  return std::move(answer.messages);
}

sim_core::Expected<Handle<WGPUShaderModule>, RenderError> compile_shader(const DeviceContext& context,
                                                                         std::string_view label,
                                                                         std::string_view source) {
  ErrorScope scope(context, WGPUErrorFilter_Validation);
  WGPUShaderSourceWGSL wgsl{};
  wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
  wgsl.code = string_view(source);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &wgsl.chain;
  descriptor.label = string_view(label);
  Handle<WGPUShaderModule> module(wgpuDeviceCreateShaderModule(context.device, &descriptor));

  // Collects errors as line:column: text, joined by "; ". Two errors could read "3:7: first; 9:1:
  // second", and the label is put in front on return.
  std::string errors;
  for (const CompilationMessage& message : compilation_messages(context, module.get())) {
    log_message(label, message);
    if (message.type != WGPUCompilationMessageType_Error) continue;
    if (!errors.empty()) errors += "; ";
    errors += std::to_string(message.line) + ":" + std::to_string(message.column) + ": " + message.text;
  }
  const std::optional<std::string> scope_error = scope.close();
  // A compiler error usually raises a validation error as well, so the scope's text counts only
  // when no message explained the failure.
  if (errors.empty() && scope_error) {
    errors = *scope_error;
    sim_core::log::error(kShaderLogTarget, "WGSL module refused",
                         {{"shader", std::string(label)}, {"message", *scope_error}});
  }
  if (!errors.empty()) {
    return sim_core::Unexpected{RenderError{RenderErrorKind::ShaderCompilation, std::string(label) + ": " + errors}};
  }
  return module;
}

}  // namespace sim_render::gpu
