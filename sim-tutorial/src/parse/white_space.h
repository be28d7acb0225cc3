#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Unicode white space in UTF-8 text: word wrapping, command words and trimming all split
// at the same characters.
namespace sim_tutorial::parse {

// Byte length of the white-space character starting at `pos`, or 0 when there is none.
std::size_t white_space_length(std::string_view text, std::size_t pos);

std::string_view trim_white_space(std::string_view text);

// The words of `text`, separated by runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace sim_tutorial::parse
