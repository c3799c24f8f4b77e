#pragma once
// The number forms of the statistics: counts stay integers, a whole mean of counts is an integer,
// other means are rounded to two decimals, an even-count median is always a float.
#include <cstdint>
#include <vector>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

// Two decimals; a tie is judged on the exact binary value and goes to the even neighbour
// (0.125 -> 0.12, while 2.675, stored just below, -> 2.67).
double round_to_two_decimals(double value);
// Not empty.
Json mean_of_counts(const std::vector<std::int64_t>& counts);
Json median_of_counts(std::vector<std::int64_t> counts);
double mean_of(const std::vector<double>& values);
double median_of(std::vector<double> values);

}  // namespace quarvex
