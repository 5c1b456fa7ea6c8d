// The table that one sscanf call a line gives: each line of LOG read by
// parseLogLineHost (../host_sscanf.h) with the C library it is built with,
// and written by the reference formatter. Built statically on Debian 13,
// it is glibc 2.41's reading of a log, whole lines however long, to hold
// the tool's table against:
//   table_by_sscanf LOG TABLE
#include "../host_sscanf.h"
#include "format/table_format.h"
#include "parse/sentence_fields.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: table_by_sscanf LOG TABLE\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "rb");
    std::FILE* table = std::fopen(argv[2], "wb");
    if (log == nullptr || table == nullptr) {
        std::perror("table_by_sscanf");
        return 1;
    }
    SentenceFields fields;
    std::string line;
    for (int c = std::getc(log); c != EOF || !line.empty(); c = std::getc(log)) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        parseLogLineHost(line, fields);
        char row[kMaxTableLineLength];
        std::fwrite(row, 1, formatTableLineReference(fields.leadingValue, fields.secondsOfDay, row), table);
        line.clear();
        if (c == EOF) {
            break;
        }
    }
    std::fclose(log);
    return std::fclose(table) == 0 ? 0 : 1;
}
