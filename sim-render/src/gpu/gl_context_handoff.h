#pragma once

#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// Dawn's OpenGL (ES) backend leaves its EGL context current on the thread that created the
// device, and EGL will not make a context current on a second thread while it is bound to
// another one, even one that has ended (EGL_BAD_ACCESS; every later GL call then fails).
// The render context is built on a start-up thread and used on the event-loop thread, so
// the building thread lets go of the context when it is done. Other backends: nothing.
void release_gl_context_on_this_thread(WGPUBackendType backend);

}  // namespace sim_render::gpu
