// Signed-distance toolbox shapes in screen pixels, one quad each, onto the surface.

struct ScreenUniform {
    screen_proj: mat4x4<f32>,
    encode_output_srgb: u32,
    _pad0: u32,
    _pad1: u32,
    _pad2: u32,
};

@group(0) @binding(0) var<uniform> screen: ScreenUniform;

const SHAPE_PILL: u32 = 0u;
const SHAPE_ROUNDED: u32 = 1u;
const SHAPE_RING: u32 = 3u;

struct VertexInput {
    @location(0) pos: vec2<f32>,
    @location(1) local: vec2<f32>,
    @location(2) color: vec4<f32>,
    @location(3) params: vec4<f32>,
    @location(4) shape: u32,
};

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) local: vec2<f32>,
    @location(1) color: vec4<f32>,
    @location(2) params: vec4<f32>,
    @location(3) @interpolate(flat, either) shape: u32,
};

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.position = screen.screen_proj * vec4<f32>(in.pos.x, in.pos.y, 0.0, 1.0);
    out.local = in.local;
    out.color = in.color;
    out.params = in.params;
    out.shape = in.shape;
    return out;
}

// A horizontal stadium of half height 1 and half width `aspect`, corners of radius r.
fn sd_stadium_h(p: vec2<f32>, r: f32, aspect: f32) -> f32 {
    let px = p.x * aspect;
    let q = abs(vec2<f32>(px, p.y)) - vec2<f32>(aspect - r, 1.0 - r);
    return length(max(q, vec2<f32>(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

fn sd_rounded_box(p: vec2<f32>, r: f32, ext: vec2<f32>) -> f32 {
    let q = abs(p * ext) - (ext - vec2<f32>(r, r));
    return length(max(q, vec2<f32>(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

fn sd_rounded_box_ext(p: vec2<f32>, r: f32, sample_ext: vec2<f32>, box_ext: vec2<f32>) -> f32 {
    let q = abs(p * sample_ext) - (box_ext - vec2<f32>(r, r));
    return length(max(q, vec2<f32>(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

fn ring_alpha(p: vec2<f32>, stroke: f32, radius: f32, ext: vec2<f32>) -> f32 {
    let outer = sd_rounded_box(p, radius, ext);
    let inner_radius = max(radius - stroke, 0.01);
    let inner_ext = max(ext - vec2<f32>(stroke, stroke), vec2<f32>(0.01));
    let inner = sd_rounded_box_ext(p, inner_radius, ext, inner_ext);
    let outer_aa = max(fwidth(outer), 0.001);
    let inner_aa = max(fwidth(inner), 0.001);
    return smoothstep(outer_aa, -outer_aa, outer) - smoothstep(inner_aa, -inner_aa, inner);
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    // Every shape is evaluated for every fragment: the derivatives need uniform control flow.
    let pill_d = sd_stadium_h(in.local, in.params.x, in.params.y);
    let pill_aa = max(fwidth(pill_d), 0.001);
    let pill_alpha = 1.0 - smoothstep(-pill_aa, pill_aa, pill_d);

    let box_d = sd_rounded_box(in.local, in.params.x, vec2<f32>(in.params.y, in.params.z));
    let box_aa = max(fwidth(box_d), 0.001);
    let box_alpha = 1.0 - smoothstep(-box_aa, box_aa, box_d);

    let ring = ring_alpha(in.local, in.params.x, in.params.y, vec2<f32>(in.params.z, in.params.w));

    var alpha = 0.0;
    if (in.shape == SHAPE_PILL) {
        alpha = pill_alpha;
    } else if (in.shape == SHAPE_ROUNDED) {
        alpha = box_alpha;
    } else if (in.shape == SHAPE_RING) {
        alpha = ring;
    }
    let rgb = encode_output_color(srgb_to_linear(in.color.rgb), screen.encode_output_srgb);
    return vec4<f32>(rgb, in.color.a * alpha);
}
