#pragma once

#include "report/analysis/report.h"
#include "report/reading/log_survey.h"

// From the survey of a log to its report, a step at a time: the epochs,
// the steps, the fit, what is set aside, the figures per sentence type,
// the Allan deviation and the refclock's offset (docs/DESIGN.md, "The road
// of one log"). The points the picture draws only with `picture`.
Report analyseSurvey(LogSurvey survey, bool picture);
