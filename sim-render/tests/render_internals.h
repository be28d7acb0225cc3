#pragma once

// The renderer's internals its tests reach on purpose, in one place: what a frame keeps
// between frames (caches, overlay packing, the draw lists), the GPU objects and their
// selection rules, the font face and UTF-8 reader under the text, and the generated icon
// table. Everything else a test uses is the public interface under include/.
#include "frame/draw.h"
#include "frame/encode_frame.h"
#include "frame/frame_caches.h"
#include "frame/overlay_pack.h"
#include "gpu/adapter.h"
#include "gpu/error_scope.h"
#include "gpu/render_context_state.h"
#include "gpu/shader_module.h"
#include "gpu/surface.h"
#include "gpu/targets.h"
#include "gpu/uniforms.h"
#include "gpu/vertex_buffer_pool.h"
#include "label_atlas/mesh.h"
#include "labels/font_face.h"
#include "labels/icon_glyphs.h"
#include "labels/utf8.h"
