// Full-screen post-process from the linear scene texture to the surface: colour fringes,
// scanlines, an aperture mask and a vignette.

struct DisplayUniform {
    encode_output_srgb: u32,
    _pad0: u32,
    _pad1: u32,
    _pad2: u32,
};

@group(0) @binding(0) var scene_color: texture_2d<f32>;
@group(0) @binding(1) var scene_sampler: sampler;
@group(0) @binding(2) var<uniform> display: DisplayUniform;

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
};

// Vertices 0, 1 and 2 make one triangle that covers the whole screen.
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> VertexOutput {
    let index = i32(i);
    let x = f32((index & 1) * 4 - 1);
    let y = f32((index >> 1u) * 4 - 1);
    var out: VertexOutput;
    out.position = vec4<f32>(x, y, 0.0, 1.0);
    var uv = vec2<f32>(x, y) * 0.5 + vec2<f32>(0.5, 0.5);
    uv.y = 1.0 - uv.y;
    out.uv = uv;
    return out;
}

fn sample_crt_scene(uv: vec2<f32>, size: vec2<f32>) -> vec4<f32> {
    let c = uv - vec2<f32>(0.5, 0.5);
    let fringe = c * dot(c, c) * 0.0035;
    let r = textureSample(scene_color, scene_sampler, uv + fringe).r;
    let g = textureSample(scene_color, scene_sampler, uv).g;
    let b = textureSample(scene_color, scene_sampler, uv - fringe).b;
    var color = vec3<f32>(r, g, b);
    let px = uv * size;
    let scanline = 0.94 + 0.06 * sin(px.y * 3.14159265);
    let mask = 0.98 + 0.02 * sin(px.x * 2.0943951);
    let v = uv * (vec2<f32>(1.0, 1.0) - uv);
    let vignette = smoothstep(0.0, 0.92, clamp(v.x * v.y * 18.0, 0.0, 1.0));
    let brightness = max(max(r, g), b) * 0.025;
    color = color * vec3<f32>(0.97, 1.01, 1.05) * scanline * mask;
    color = color + vec3<f32>(0.03, 0.06, 0.10) * brightness;
    color = color * (0.78 + 0.22 * vignette);
    return vec4<f32>(color, 1.0);
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let size = vec2<f32>(textureDimensions(scene_color));
    let color = sample_crt_scene(in.uv, size);
    return vec4<f32>(encode_output_color(color.rgb, display.encode_output_srgb), 1.0);
}
