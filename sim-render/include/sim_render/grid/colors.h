#pragma once

#include <cstdint>

#include "sim_core/board/board.h"

// Colours of the board drawing: red, green and blue sRGB-encoded in 0..1, then alpha.
namespace sim_render::grid {

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// An 8-bit sRGB triple as a colour.
constexpr Rgba rgb8(uint8_t r, uint8_t g, uint8_t b, float alpha) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, alpha};
}

namespace colors {

// Cell layers.
inline constexpr Rgba kShadow{0.03f, 0.05f, 0.07f, 0.19f};
inline constexpr Rgba kBridgeShadow{0.03f, 0.05f, 0.07f, 0.14f};
inline constexpr Rgba kLiveCore{1.0f, 1.0f, 1.0f, 0.38f};
inline constexpr Rgba kNSilicon = rgb8(0, 222, 255, 1.0f);
inline constexpr Rgba kPSilicon = rgb8(243, 0, 191, 1.0f);
inline constexpr Rgba kMetal = rgb8(189, 195, 199, 0.42f);
inline constexpr Rgba kMetalLive{0.7877647f, 0.8070588f, 0.8199216f, 0.5f};
inline constexpr Rgba kBridgeOutline{0.06f, 0.09f, 0.12f, 1.0f};
inline constexpr Rgba kViaRing = rgb8(110, 118, 120, 1.0f);
// Via centre and port face.
inline constexpr Rgba kDarkInset = rgb8(27, 38, 49, 1.0f);

// Stroke preview.
inline constexpr Rgba kPreviewMetal = rgb8(189, 195, 199, 0.56f);
inline constexpr Rgba kPreviewRefused{1.0f, 0.333333f, 0.333333f, 1.0f};
inline constexpr Rgba kEraseNoEffect{1.0f, 0.333333f, 0.333333f, 0.52f};
inline constexpr Rgba kEraseEffective = rgb8(229, 57, 53, 0.52f);

// Red and blue-green of a refused selection or hover.
inline constexpr float kRefusedGreenBlue = 0.333333f;

}  // namespace colors

// Lighter form of a live silicon colour; alpha stays.
constexpr Rgba brightened(Rgba c) { return {c.r * 0.82f + 0.18f, c.g * 0.82f + 0.18f, c.b * 0.82f + 0.18f, c.a}; }

constexpr Rgba silicon_color(sim_core::board::SiliconKind kind) {
  return kind == sim_core::board::SiliconKind::N ? colors::kNSilicon : colors::kPSilicon;
}

// Port face colour. `live` is the port net's level; `state_flag` is an input port's
// on/off state, which lights it even while the circuit is not running.
Rgba port_color(sim_core::board::PortKind kind, bool live, bool state_flag);

// Checkerboard colour of a cell: alternating cells, with a second level in 8 x 8 blocks.
Rgba background_color(sim_core::cell::Cell c);

}  // namespace sim_render::grid
