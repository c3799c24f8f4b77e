#pragma once
// The invented people of the sample data: the same twelve people write Harbor Lab's issues and the
// sample repository's commits, so the GitLab and git figures meet; after them come the course's
// eighteen students and their tutor.
#include <cstdint>
#include <string>
#include <vector>

namespace quarvex {

struct SamplePerson {
  std::int64_t id;
  std::string username;
  std::string name;
  std::string email;
};

const std::vector<SamplePerson>& sample_people();

// "Name <e-mail>" of a commit by `author` (an index into sample_people()): mostly the person's
// own, but three of them commit now and then from another machine under a second spelling that
// the identity rules link (a short name, the no-reply address, a second address), and one from a
// laptop that only the name ties to her.
std::string sample_commit_identity(int author, std::size_t commit_index);

// A small deterministic random source (splitmix64): the same numbers on every machine.
class SampleDice {
 public:
  explicit SampleDice(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // In [0, bound).
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Seconds since 1970 of a UTC time; "2026-03-04T09:30:00.000Z" is the text of it.
std::int64_t sample_epoch(int year, int month, int day, int hour = 0, int minute = 0);
std::string sample_time_text(std::int64_t epoch);
std::string sample_date_text(std::int64_t epoch);  // "2026-03-04"

}  // namespace quarvex
