#pragma once
// The sample server's data: our own invented team "Harbor Lab" with two projects over 2026, and a
// course group of six student team projects in four sprints,
// built by a fixed generator compiled into the program (no file to install or lose, the same
// data on every machine). The shape is the one GitLabAnswers.hpp serves.
#include <string>

#include "Quarvex/Utils/Json.hpp"

namespace quarvex {

inline constexpr const char* kSampleToken = "glpat-quarvex-sample-token";
inline constexpr const char* kSampleGroupPath = "harbor-lab";
inline constexpr const char* kSampleProjectPath = "harbor-lab/tidepool";  // has the git and wiki clone
inline constexpr const char* kSampleCourseGroupPath = "se-course-2026";    // six student teams in sprints

// `server_url` ("http://127.0.0.1:PORT/") is where the data's web addresses point.
Json sample_dataset(const std::string& server_url);

}  // namespace quarvex
