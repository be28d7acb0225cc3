/*
 * Creates no renderer: every call returns a RenderError carrying the kRenderingUnavailable text.
 */
#include "sim_shell/runtime/render_seam.h"

#include <string>

namespace sim_shell::runtime {

RenderContextResult create_render_context(std::shared_ptr<Window> /*window*/) {
  return sim_core::Unexpected{RenderError{std::string(kRenderingUnavailable)}};
}

}  // namespace sim_shell::runtime
