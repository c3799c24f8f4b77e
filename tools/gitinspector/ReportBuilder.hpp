#pragma once
// Gathers git data for one repository and computes the whole report.
#include "Analysis.hpp"
#include "GitReader.hpp"
#include "Options.hpp"
#include "Quarvex/Platform/Clock.hpp"

namespace gitinspector {

Report build_report(GitReader& git, const Repository& repository, const Options& options, const quarvex::Clock& clock);

}  // namespace gitinspector
