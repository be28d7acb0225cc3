#include "gpu/gl_context_handoff.h"

#include <dlfcn.h>

namespace sim_render::gpu {

void release_gl_context_on_this_thread(WGPUBackendType backend) {
  if (backend != WGPUBackendType_OpenGL && backend != WGPUBackendType_OpenGLES) return;
  // Dawn loads libEGL itself; only an already loaded one is of interest here.
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (egl == nullptr) return;
  using ReleaseThread = unsigned (*)();
  if (auto release = reinterpret_cast<ReleaseThread>(dlsym(egl, "eglReleaseThread"))) release();
  dlclose(egl);
}

}  // namespace sim_render::gpu
