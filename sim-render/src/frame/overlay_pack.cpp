#include "frame/overlay_pack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/frame_caches.h"

namespace sim_render::frame::overlay_pack {

namespace {

// Length in bytes of the UTF-8 sequence starting with `lead`; a stray byte counts as one.
size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point at `at` and its byte length (clipped to the text).
std::pair<char32_t, size_t> decode(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = std::min(sequence_length(lead), text.size() - at);
  if (length == 1) return {lead, 1};
  char32_t cp = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {cp, length};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (size_t at = 0; at < text.size(); at += decode(text, at).second) ++n;
  return n;
}

// Byte offset of the `chars`-th character.
size_t byte_offset(std::string_view text, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; n < chars && at < text.size(); ++n) at += decode(text, at).second;
  return at;
}

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  bool in_word = false;
  for (size_t at = 0; at < line.size();) {
    const auto [cp, length] = decode(line, at);
    if (is_white_space(cp)) {
      if (in_word) words.push_back(line.substr(start, at - start));
      in_word = false;
    } else if (!in_word) {
      start = at;
      in_word = true;
    }
    at += length;
  }
  if (in_word) words.push_back(line.substr(start));
  return words;
}

std::vector<std::string_view> source_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // The empty text is one empty source line; a final "\n" adds none.
  if (text.empty()) lines.emplace_back();
  return lines;
}

float clamp_opacity(float opacity) { return std::fmax(std::fmin(opacity, 1.0f), 0.0f); }

}  // namespace

std::vector<std::string> overlay_block_lines(std::string_view text, bool wrap, float size, float available_width,
                                             MeasureText measure) {
  std::vector<std::string> lines;
  if (!wrap) {
    lines.emplace_back(text);
    return lines;
  }
  for (std::string_view source : source_lines(text)) {
    std::string current;
    for (std::string_view word : split_words(source)) {
      if (!current.empty()) {
        std::string candidate = current;
        candidate += ' ';
        candidate += word;
        if (measure(candidate, size) <= available_width) {
          current = std::move(candidate);
        } else {
          lines.push_back(std::move(current));
          current = std::string(word);
        }
        continue;
      }
      // Only a word that begins a line is broken, in halves, until it fits.
      current = std::string(word);
      for (size_t n = char_count(current); n > 1 && measure(current, size) > available_width; n = char_count(current)) {
        const size_t cut = byte_offset(current, n / 2);
        lines.push_back(current.substr(0, cut));
        current.erase(0, cut);
      }
    }
    if (!current.empty()) {
      lines.push_back(std::move(current));
    } else if (source.empty()) {
      lines.emplace_back();
    }
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

float overlay_block_top(VerticalAlign align, float y0, float y1, size_t line_count, float line_height) {
  const float total = static_cast<float>(line_count) * line_height;
  switch (align) {
    case VerticalAlign::Middle: return y0 + (y1 - y0 - total) / 2.0f;
    case VerticalAlign::Bottom: return y1 - total;
    case VerticalAlign::Top: break;
  }
  return y0;
}

OverlayPacking pack_overlay_text_atlas(label_atlas::LabelAtlasCache& atlas, std::span<const OverlayText> items,
                                       std::span<const OverlayTextBlock> blocks, const TextFunctions& text) {
  OverlayPacking out;
  for (size_t i = 0; i < items.size(); ++i) {
    const OverlayText& item = items[i];
    if (item.text.empty()) continue;
    RasterizedLabel label = text.rasterize(item.text, std::fmax(item.font_size, kMinOverlayFontSize));
    if (label.empty()) continue;
    const auto uv = ensure_icon_atlas_uv(atlas, static_cast<uint32_t>(std::min<size_t>(i, 65535)), label);
    if (!uv) {
      out.clipped = true;
      continue;
    }
    out.records.push_back({std::move(label), item.x, item.y, clamp_opacity(item.opacity), *uv});
  }
  for (const OverlayTextBlock& block : blocks) {
    const float m = std::fmax(block.font_size, kMinOverlayFontSize);
    const float o = kOverlayLineSpacing * m;
    const float available = std::fmax(block.x1 - block.x0, 8.0f);
    const std::vector<std::string> lines = overlay_block_lines(block.text, wraps(block), m, available, text.measure);
    const float top = overlay_block_top(vertical_align(block), block.y0, block.y1, lines.size(), o);
    for (size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].empty()) continue;
      RasterizedLabel label = text.rasterize(lines[k], m);
      if (label.empty()) continue;
      const uint64_t index = (uint64_t{k} + 31u * block.ordering_id) % 65536u;
      const auto uv = ensure_icon_atlas_uv(atlas, static_cast<uint32_t>(index), label);
      if (!uv) {
        out.clipped = true;
        continue;
      }
      const float q = std::fmax(label.scale, 1.0f);
      const float w = static_cast<float>(label.width) / q;
      const float h = static_cast<float>(label.height) / q;
      float x = block.x0;
      const HorizontalAlign align = horizontal_align(block);
      if (align == HorizontalAlign::Centre) x = block.x0 + (block.x1 - block.x0 - w) / 2.0f;
      if (align == HorizontalAlign::Right) x = block.x1 - w;
      const float y = top + static_cast<float>(k) * o + std::fmax(o - h, 0.0f) / 2.0f;
      out.records.push_back({std::move(label), x, y, clamp_opacity(block.opacity), *uv});
    }
  }
  return out;
}

void append_overlay_label_vertices(std::vector<sim_render::label_atlas::mesh::LabelVertex>& vertices,
                                   std::span<const OverlayRecord> records) {
  for (const OverlayRecord& record : records) {
    sim_render::label_atlas::mesh::push_label_quad(
        vertices, record.x, record.y, record.label, record.uv, record.alpha,
        static_cast<uint32_t>(sim_render::label_atlas::mesh::LabelStyle::Text), false);
  }
}

}  // namespace sim_render::frame::overlay_pack
