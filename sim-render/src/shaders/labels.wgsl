// Text and icon glyphs from the label atlas, in screen pixels, onto the surface.

struct ScreenUniform {
    screen_proj: mat4x4<f32>,
    encode_output_srgb: u32,
    _pad0: u32,
    _pad1: u32,
    _pad2: u32,
};

@group(0) @binding(0) var<uniform> screen: ScreenUniform;
@group(0) @binding(1) var font_atlas: texture_2d<f32>;
@group(0) @binding(2) var font_sampler: sampler;

// 8-bit (232, 237, 242), (255, 255, 255), (21, 29, 38) and (10, 132, 255).
const HUD_TEXT_RGB = vec3<f32>(0.909804, 0.929412, 0.949020);
const HUD_ICON_RGB = vec3<f32>(1.0, 1.0, 1.0);
const HUD_ICON_OUTLINE_RGB = vec3<f32>(0.082353, 0.113725, 0.149020);
const HUD_ICON_BRIDGE_RGB = vec3<f32>(0.039216, 0.517647, 1.0);

struct VertexInput {
    @location(0) pos: vec2<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) alpha: f32,
    @location(3) style: u32,
};

struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
    @location(1) alpha: f32,
    @location(2) @interpolate(flat, either) style: u32,
};

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.position = screen.screen_proj * vec4<f32>(in.pos.x, in.pos.y, 0.0, 1.0);
    out.uv = in.uv;
    out.alpha = in.alpha;
    out.style = in.style;
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    // The atlas gives coverage only; the colour comes from the style (0 and 1 are text).
    let a = textureSample(font_atlas, font_sampler, in.uv).a;
    var rgb = HUD_TEXT_RGB;
    if (in.style == 2u) {
        rgb = HUD_ICON_RGB;
    } else if (in.style == 3u) {
        rgb = HUD_ICON_OUTLINE_RGB;
    } else if (in.style == 4u) {
        rgb = HUD_ICON_BRIDGE_RGB;
    }
    return vec4<f32>(encode_output_color(srgb_to_linear(rgb), screen.encode_output_srgb), a * in.alpha);
}
