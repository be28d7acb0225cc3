/*
 * Appends one label's rectangle to the caller's vertex list as two triangles, keeping whatever the
 * list already holds.
 */
#include "label_atlas/mesh.h"

#include <algorithm>

#include "sim_render/toolbox/layout.h"

namespace sim_render::label_atlas::mesh {

void push_label_quad(std::vector<LabelVertex>& vertices, float x, float y, const labels::text::RasterizedLabel& label,
                     const label_atlas::UvRect& uv, float alpha, uint32_t style, bool inset) {
  if (label.width == 0 || label.height == 0) return;
  label_atlas::UvRect r = uv;
  if (inset) r = {uv.u0 + kUvInset, uv.v0 + kUvInset, uv.u1 - kUvInset, uv.v1 - kUvInset};
  const float k = std::max(label.scale, 1.0f);
  using toolbox::layout::rnd;
  const float x0 = rnd(x);
  const float y0 = rnd(y);
  // The far edges round from the unrounded position, so the drawn size can vary by a pixel: x =
  // 10.4 with 21 texels at scale 2 runs from 10 to 21.
  const float x1 = rnd(x + static_cast<float>(label.width) / k);
  const float y1 = rnd(y + static_cast<float>(label.height) / k);
  // Both triangles share the diagonal from (x0, y0) to (x1, y1) and wind the same way.
  const LabelVertex corners[6] = {
      {{x0, y0}, {r.u0, r.v0}, alpha, style}, {{x1, y0}, {r.u1, r.v0}, alpha, style},
      {{x1, y1}, {r.u1, r.v1}, alpha, style}, {{x0, y0}, {r.u0, r.v0}, alpha, style},
      {{x1, y1}, {r.u1, r.v1}, alpha, style}, {{x0, y1}, {r.u0, r.v1}, alpha, style},
  };
  vertices.insert(vertices.end(), std::begin(corners), std::end(corners));
}

}  // namespace sim_render::label_atlas::mesh
