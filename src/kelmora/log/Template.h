#pragma once
// Fills the "${name}" placeholders of a log line's template from a record.

#include <string>

#include "platform/core/Value.h"

namespace kelmora::log_detail {

std::string fillTemplate(const std::string& text, const Value& values);

}  // namespace kelmora::log_detail
