#include "table_name.h"

#include <gtest/gtest.h>

namespace {

TEST(TableName, BaseOfTheFileNameOnly)
{
    const struct {
        const char* log;
        const char* table;
    } cases[] = {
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
    for (const auto& c : cases) {
        const TableName name = tableNameFor(c.log);
        EXPECT_TRUE(name.hasBase) << c.log;
        EXPECT_EQ(name.path, c.table) << c.log;
    }
}

TEST(TableName, NoLengthLimit)
{
    const std::string base(400, 'x');
    EXPECT_EQ(tableNameFor(base + ".log").path, base + ".zdapc");
}

TEST(TableName, NameOfDotsOnlyHasNoBase)
{
    for (const char* log : {".", "...", "dir/..", ""}) {
        EXPECT_FALSE(tableNameFor(log).hasBase) << log;
    }
    EXPECT_EQ(tableNameFor("logs/...").path, "logs/.zdapc");
}

} // namespace
