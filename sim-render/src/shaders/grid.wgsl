// Board fills in world coordinates, drawn multisampled into the linear scene texture.

struct ViewUniform {
    view_proj: mat4x4<f32>,
};

@group(0) @binding(0) var<uniform> view: ViewUniform;

struct VertexInput {
    @location(0) pos: vec2<f32>,
    @location(1) color: vec4<f32>,
};

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) color: vec4<f32>,
    @location(1) depth_t: f32,
};

// The tilt of the board view; it must match the camera's screen-to-world mapping. The top
// of the screen is narrower (0.90) than the bottom (1.045) and the middle is lifted.
fn apply_depth_perspective(clip: vec4<f32>) -> vec4<f32> {
    let y = clamp(clip.y / clip.w, -1.0, 1.0);
    let top_t = y * 0.5 + 0.5;
    let width_scale = 1.045 + (0.90 - 1.045) * top_t;
    var out = clip;
    out.x = clip.x * width_scale;
    out.y = clip.y + 0.06 * (1.0 - y * y) * clip.w;
    return out;
}

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    let clip = view.view_proj * vec4<f32>(in.pos.x, in.pos.y, 0.0, 1.0);
    let position = apply_depth_perspective(clip);
    var out: VertexOutput;
    out.position = position;
    out.color = in.color;
    out.depth_t = clamp((position.y / position.w) * 0.5 + 0.5, 0.0, 1.0);
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let near_tint = vec3<f32>(1.03, 1.02, 1.0);
    let far_tint = vec3<f32>(0.92, 0.95, 1.0);
    let distance_tint = mix(near_tint, far_tint, in.depth_t);
    let fog = srgb_to_linear(vec3<f32>(0.17, 0.24, 0.29));
    let haze_t = in.depth_t * in.depth_t;
    let haze = haze_t * 0.16;
    let lit = srgb_to_linear(in.color.rgb) * distance_tint;
    let grey = dot(lit, vec3<f32>(0.2126, 0.7152, 0.0722));
    let desaturated = lit * (1.0 - haze_t * 0.10) + vec3<f32>(grey * haze_t * 0.10);
    let final_color = desaturated * (1.0 - haze) + fog * haze;
    // The scene texture holds linear values: no output encoding here.
    return vec4<f32>(final_color, in.color.a);
}
