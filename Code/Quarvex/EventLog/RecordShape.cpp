#include "Quarvex/EventLog/RecordShape.hpp"

namespace quarvex {

JsonShape merged_shapes(const JsonShape& first, const JsonShape& second) {
  if (first.members.empty() || second.members.empty()) return {};
  JsonShape merged = first;
  for (const auto& member : second.members) {
    bool known = false;
    for (auto& kept : merged.members) {
      if (kept.name != member.name) continue;
      kept.shape = merged_shapes(kept.shape, member.shape);
      known = true;
    }
    if (!known) merged.members.push_back(member);
  }
  return merged;
}

}  // namespace quarvex
