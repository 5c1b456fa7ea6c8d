#pragma once

#include "report/analysis/report.h"

#include <string>

// Draws the report through gnuplot into `png`. Returns an empty string on
// success, else the reason it failed.
std::string plotReport(const Report& report, const std::string& png, const std::string& name);
