#pragma once

#include "report/analysis/report.h"

#include <string>

// The clock figures as one line of name=value words, for scripts (the plot
// script draws a table with them): fixed-point numbers, no exponent.
std::string figuresLine(const Report& report);
