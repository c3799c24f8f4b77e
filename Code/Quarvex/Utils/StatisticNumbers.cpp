#include "Quarvex/Utils/StatisticNumbers.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace quarvex {

double round_to_two_decimals(double value) {
  // glibc prints the exact binary value correctly rounded, halves to even.
  char text[512];
  std::snprintf(text, sizeof text, "%.2f", value);
  return std::strtod(text, nullptr);
}

Json mean_of_counts(const std::vector<std::int64_t>& counts) {
  const auto size = static_cast<std::int64_t>(counts.size());
  const std::int64_t sum = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
  if (sum % size == 0) return sum / size;
  return round_to_two_decimals(static_cast<double>(sum) / static_cast<double>(size));
}

Json median_of_counts(std::vector<std::int64_t> counts) {
  std::sort(counts.begin(), counts.end());
  const std::size_t middle = counts.size() / 2;
  if (counts.size() % 2 == 1) return counts[middle];
  return (static_cast<double>(counts[middle - 1]) + static_cast<double>(counts[middle])) / 2.0;
}

double mean_of(const std::vector<double>& values) {
  long double sum = 0;
  for (double value : values) sum += value;
  return static_cast<double>(sum / static_cast<long double>(values.size()));
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace quarvex
