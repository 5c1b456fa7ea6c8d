#pragma once

#include "report/analysis/report.h"

#include <string>

// Draws the report through gnuplot into `png`. Empty on success, else why
// not.
std::string plotReport(const Report& report, const std::string& png, const std::string& name);
