#pragma once
// How the analysis writes a duration for the page.
#include <string>

namespace quarvex {

// The largest non-zero unit only: "3.0 day(s)", "12 second(s)", "~ 1 second".
std::string duration_text(double seconds);

}  // namespace quarvex
