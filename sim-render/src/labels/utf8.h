#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict UTF-8 decoding shared by the label code.
namespace sim_render::labels::utf8 {

// The codepoints of the text; nothing when it is not valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
std::optional<std::u32string> decode(std::string_view text);

// Unicode White_Space characters.
bool is_white_space(char32_t c);

}  // namespace sim_render::labels::utf8
