#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict UTF-8 decoding shared by the label code.
namespace sim_render::labels::utf8 {

// The codepoints of the text; nothing when it is not valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
std::optional<std::u32string> decode(std::string_view text);

// The UTF-8 bytes of one codepoint (1 to 4); nothing for a surrogate or a value above
// U+10FFFF.
std::string encode(char32_t c);

// Unicode White_Space characters.
bool is_white_space(char32_t c);

}  // namespace sim_render::labels::utf8
