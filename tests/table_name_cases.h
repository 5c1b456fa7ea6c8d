#pragma once

// Log paths and the table paths they give: the name rule checked on its own
// and through the built tool.
struct TableNameCase {
    const char* log;
    const char* table;
};

inline constexpr TableNameCase kTableNameCases[] = {
    {"run.txt", "run.zdapc"},
    {"a.b.c", "a.zdapc"},
    {"plain", "plain.zdapc"},
    {"./run.txt", "./run.zdapc"},
    {"../logs/run.txt", "../logs/run.zdapc"},
    {"data.v2/run.txt", "data.v2/run.zdapc"},
    {"/var/log/gps/2026-12-15.nmea", "/var/log/gps/2026-12-15.zdapc"},
    {".hidden.log", "hidden.zdapc"},
    {"run.zdapc", "run.zdapc"},
};
