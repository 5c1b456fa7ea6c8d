// The table that one sscanf call a line gives: each line of LOG, up to its
// line feed and then to its first NUL, its commas made blanks, read with
// "%lf %s %2d%2d%6lf" by the C library it is built with, the fields it did
// not reach kept from the line before, and written by the reference
// formatter. Built statically on Debian 13, it is glibc 2.41's reading of a
// log, whole lines however long, to hold the tool's table against:
//   table_by_sscanf LOG TABLE
#include "format/table_format.h"
#include "parse/sentence_fields.h"

#include <cstdio>
#include <string>
#include <vector>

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
    std::vector<char> tag;
    for (int c = std::getc(log); c != EOF || !line.empty(); c = std::getc(log)) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        line.resize(std::char_traits<char>::length(line.c_str()));
        for (char& character : line) {
            character = character == ',' ? ' ' : character;
        }
        tag.assign(line.size() + 1, '\0');
        double leading = 0.0;
        int hours = 0;
        int minutes = 0;
        double seconds = 0.0;
        const int stored = std::sscanf(line.c_str(), "%lf %s %2d%2d%6lf", &leading, tag.data(), &hours, &minutes,
                                       &seconds);
        if (stored >= 1) {
            fields.leadingValue = leading;
        }
        if (stored >= 2) {
            std::snprintf(fields.tag, sizeof fields.tag, "%.*s", SentenceFields::kTagCapacity, tag.data());
        }
        if (stored >= 3) {
            fields.hours = hours;
        }
        if (stored >= 4) {
            fields.minutes = minutes;
        }
        if (stored >= 5) {
            fields.seconds = seconds;
        }
        fields.secondsOfDay = computeSecondsOfDay(fields);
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
