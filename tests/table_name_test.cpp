/*
 * Checks how a log path becomes a table path, with the shared cases, a very long name and names
 * that have no base.
 */
#include "io/table_name.h"
#include "table_name_cases.h"

#include <gtest/gtest.h>

namespace {

TEST(TableName, BaseOfTheFileNameOnly)
{
    for (const TableNameCase& c : kTableNameCases) {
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
    // Without a base the folder and the ending still come back, so only hasBase tells the two
    // apart.
    EXPECT_EQ(tableNameFor("logs/...").path, "logs/.zdapc");
}

} // namespace
