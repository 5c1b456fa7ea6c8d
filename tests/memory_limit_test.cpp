// Lines that the C library reads (long numbers, which the fast parser
// leaves to sscanf) under every address-space limit from too little to
// start up to enough: a run ends with the whole table, or with a message
// and whole rows, or with the table as it was; never with a table that
// silently lacks a line's values.
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// sscanf that cannot have the memory for a long number's digits returns
// EOF (errno ENOMEM); taken for a line that matches nothing, the row would
// repeat the line before and the run would end as complete.
TEST(MemoryLimit, LineTheCLibraryReadsNeverSilentlyLosesItsValues)
{
#if defined(NMEACLOCK_TEST_ASAN) || defined(NMEACLOCK_TOOL_EMULATED)
    GTEST_SKIP() << "the sanitizer's or emulator's own memory dwarfs the tool's";
#endif
    // The second line's number has nearly a block's worth of leading zeros:
    // short enough to be read whole, long enough that sscanf takes memory
    // for its digits.
    const std::string log = "5.5,$GPZDA,010203.5\n" + std::string(999000, '0') +
                            "7.25,$GPZDA,020304.5\n"
                            "9.5,$GPZDA,030405\n";
    const std::string rows[] = {"       5.500     3723.500\n", "       7.250     7384.500\n",
                                "       9.500    11045.000\n"};
    const std::string table = rows[0] + rows[1] + rows[2];
    TempDir dir;
    writeFile(dir.file("m.log"), log);
    int converted = 0;
    for (rlim_t limit = rlim_t{2} << 20; limit <= rlim_t{40} << 20 && converted < 5; limit += 32 << 10) {
        writeFile(dir.file("m.zdapc"), "old\n");
        const LimitedRun run = runUnderAddressSpaceLimit(dir.path.string(), {"m.log"}, limit);
        if (!run.loaded) {
            continue; // too little for the program to be loaded at all
        }
        const std::string& out = run.out;
        const std::string written = readFile(dir.file("m.zdapc"));
        EXPECT_EQ(run.err, "") << "limit " << limit;
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
            << "limit " << limit << ": status " << run.status;
        if (out == "Error creating m.zdapc .....") {
            EXPECT_EQ(written, "old\n") << "limit " << limit;
        } else if (out.ends_with("Error writing m.zdapc .....")) {
            // Whole rows, each the right one, then the message.
            EXPECT_TRUE(table.starts_with(written) && (written.empty() || written.back() == '\n'))
                << "limit " << limit << ": " << written;
            EXPECT_EQ(out, written + "Error writing m.zdapc .....") << "limit " << limit;
        } else {
            ++converted;
            EXPECT_EQ(written, table) << "limit " << limit << ": the run said \"" << out.substr(written.size()) << "\"";
            EXPECT_EQ(out, table + "End Of NMEA File reached") << "limit " << limit;
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    EXPECT_GT(converted, 0);
}

} // namespace
