#include "Quarvex/Analysers/DurationText.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

namespace quarvex {
namespace {

// Python-style divmod: the remainder takes the divisor's sign.
std::pair<double, double> floor_divmod(double value, double divisor) {
  double mod = std::fmod(value, divisor);
  double div = (value - mod) / divisor;
  if (mod != 0.0) {
    if ((divisor < 0) != (mod < 0)) {
      mod += divisor;
      div -= 1.0;
    }
  } else {
    mod = std::copysign(0.0, divisor);
  }
  double floor_div = 0.0;
  if (div != 0.0) {
    floor_div = std::floor(div);
    if (div - floor_div > 0.5) floor_div += 1.0;
  } else {
    floor_div = std::copysign(0.0, value / divisor);
  }
  return {floor_div, mod};
}

std::string unit_text(double amount, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %s", amount, unit);
  return text;
}

}  // namespace

std::string duration_text(double seconds) {
  const double ms = seconds * 1000;
  auto [s, r] = floor_divmod(ms, 1000);
  auto [m, s_rest] = floor_divmod(s, 60);
  auto [h, m_rest] = floor_divmod(m, 60);
  auto [d, h_rest] = floor_divmod(h, 24);
  const double sec = s_rest + r / 1000;
  if (d != 0) return unit_text(d, "day(s)");
  if (h_rest != 0) return unit_text(h_rest, "hour(s)");
  if (m_rest != 0) return unit_text(m_rest, "minute(s)");
  if (sec != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f second(s)", std::nearbyint(sec));
    return text;
  }
  return "~ 1 second";
}

}  // namespace quarvex
