#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Fitting text into a width: one measure and one wrapping rule for the lesson panel's
// layout and for the renderer that draws it, so that the lines the layout counts are the
// lines that are drawn. Below both, since neither may include the other.
namespace sim_core::text_fit {

// The width in window pixels of `text` drawn at `size`, white space at both ends ignored.
// In the window this is the renderer's own measure of the embedded font.
using TextMeasure = float (*)(std::string_view text, float size);

// The embedded font (Roboto Mono) is monospaced: every character advances this much per
// pixel of size (1229 of its 2048 units).
inline constexpr float kMonospaceAdvance = 1229.0f / 2048.0f;

// The font's advance times the characters, for tools that draw nothing.
float monospace_text_width(std::string_view text, float size);

// What is shown of a prompt's text: its first kMaxShownTextBytes, cut at a character, and
// kEllipsis after a cut. Longer text (a script may hold a megabyte) would only cost time.
inline constexpr std::size_t kMaxShownTextBytes = 4096;
inline constexpr std::string_view kEllipsis = "\u2026";
std::string shown_text(std::string_view text);

// The lines of `text` at `size` for `width`: each source line ("\n", "\r\n") is filled word
// by word; a word that begins a line and is too wide is broken into lines of the most
// characters that fit (at least one each); blank source lines stay as empty lines, lines of only white space vanish;
// at least one (possibly empty) line.
std::vector<std::string> wrap_to_width(std::string_view text, float size, float width, TextMeasure measure);

// `text` as one line no wider than `width`: whole when it fits, else cut at a character
// with kEllipsis after it.
std::string fit_to_width(std::string_view text, float size, float width, TextMeasure measure);

}  // namespace sim_core::text_fit
