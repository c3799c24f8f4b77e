#include "Quarvex/SampleServer/SamplePeople.hpp"

#include <cstdio>

#include "Quarvex/Utils/CivilCalendar.hpp"

namespace quarvex {

const std::vector<SamplePerson>& sample_people() {
  static const std::vector<SamplePerson> people = [] {
    const char* const names[][2] = {
        {"mokafor", "Maren Okafor"}, {"tlindqvist", "Tobias Lindqvist"}, {"praman", "Priya Raman"},
        {"jwehrli", "Jonas Wehrli"}, {"atanabe", "Aiko Tanabe"},         {"lferrante", "Luca Ferrante"},
        {"nbenali", "Nadia Benali"}, {"emacaulay", "Ewan MacAulay"},     {"sduarte", "Sofia Duarte"},
        {"kasante", "Kwame Asante"}, {"ivermeer", "Ilse Vermeer"},       {"rortiz", "Rafael Ortiz"},
        // The course's students, three or four a team, and their tutor.
        {"abergstrom", "Alva Bergstrom"}, {"dkowalczyk", "Dawid Kowalczyk"}, {"mnyambura", "Mercy Nyambura"},
        {"hsato", "Haruto Sato"},         {"cdelacroix", "Chloe Delacroix"}, {"oadeyemi", "Olu Adeyemi"},
        {"fmorandi", "Filippo Morandi"},  {"yhaddad", "Yasmin Haddad"},      {"tbrandt", "Theo Brandt"},
        {"lnovak", "Lena Novak"},         {"ssingh", "Samir Singh"},         {"ekarlsson", "Elin Karlsson"},
        {"bmensah", "Ben Mensah"},        {"vpetrova", "Vera Petrova"},      {"jquispe", "Julio Quispe"},
        {"nmurphy", "Niamh Murphy"},      {"rcosta", "Rui Costa"},           {"wzhang", "Wei Zhang"},
        {"ptutor", "Paula Tutor"}};
    std::vector<SamplePerson> out;
    std::int64_t id = 201;
    for (const auto& [username, name] : names) {
      out.push_back({id++, username, name, std::string(username) + "@example.org"});
    }
    return out;
  }();
  return people;
}

std::string sample_commit_identity(int author, std::size_t commit_index) {
  const SamplePerson& who = sample_people()[static_cast<std::size_t>(author)];
  if (commit_index % 5 == 2) {
    switch (author) {
      case 0: return "maren <" + who.email + ">";
      case 1: return "Lindqvist, Tobias <" + std::to_string(who.id) + "-" + who.username + "@users.noreply.gitlab.example.org>";
      case 2: return "praman <" + who.username + "@uni.example.org>";
      case 4: return who.name + " <aiko@aikos-laptop.local>";
      default: break;
    }
  }
  return who.name + " <" + who.email + ">";
}

std::uint64_t SampleDice::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::int64_t sample_epoch(int year, int month, int day, int hour, int minute) {
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60;
}

std::string sample_time_text(std::int64_t epoch) {
  CivilDate date = civil_from_days(epoch / 86400);
  std::int64_t seconds = epoch % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", date.year, date.month, date.day,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string sample_date_text(std::int64_t epoch) { return sample_time_text(epoch).substr(0, 10); }

}  // namespace quarvex
