#pragma once

#include "report/analysis/report.h"

#include <string>

// One JSON object, on one line, ending in a line break.
std::string jsonReport(const Report& report);
