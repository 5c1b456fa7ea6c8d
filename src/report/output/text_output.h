#pragma once

#include "report/analysis/report.h"

#include <string>

std::string textReport(const Report& report, const std::string& name);

// "2026-12-15 14:02:11" for a UTC second since 1970, or the day count and
// time of day where the leading numbers are no calendar clock.
std::string utcText(std::int64_t second);
