// Shared by every program: glued in front of each one when it is compiled in. Colours arrive
// sRGB-encoded; the shaders blend in linear space and re-encode only when the surface
// format is not an sRGB format (the flag of encode_output_color).

fn srgb_channel_to_linear(c: f32) -> f32 {
    if (c <= 0.04045) {
        return c / 12.92;
    }
    return pow((c + 0.055) / 1.055, 2.4);
}

fn linear_channel_to_srgb(c: f32) -> f32 {
    if (c <= 0.0031308) {
        return c * 12.92;
    }
    return 1.055 * pow(c, 1.0 / 2.4) - 0.055;
}

fn srgb_to_linear(c: vec3<f32>) -> vec3<f32> {
    return vec3<f32>(srgb_channel_to_linear(c.r), srgb_channel_to_linear(c.g), srgb_channel_to_linear(c.b));
}

fn linear_to_srgb(c: vec3<f32>) -> vec3<f32> {
    return vec3<f32>(linear_channel_to_srgb(c.r), linear_channel_to_srgb(c.g), linear_channel_to_srgb(c.b));
}

fn encode_output_color(linear: vec3<f32>, flag: u32) -> vec3<f32> {
    if (flag != 0u) {
        return linear_to_srgb(linear);
    }
    return linear;
}
