#pragma once

#include "sim_core/text_fit.h"

// The lesson panel fits its text with the rule the renderer draws it by.
namespace sim_tutorial::types {
using namespace sim_core::text_fit;
}  // namespace sim_tutorial::types
