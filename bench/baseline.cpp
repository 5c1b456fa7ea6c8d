// The conversion written the obvious way, for comparison only: fgets,
// sscanf, fprintf to the table, printf to standard output.
//   baseline LOG TABLE
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "r");
    std::FILE* table = std::fopen(argv[2], "w");
    if (log == nullptr || table == nullptr) {
        return 1;
    }
    char line[500];
    char tag[500];
    double leadingValue = 0.0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    while (std::fgets(line, sizeof line, log) != nullptr) {
        for (char* c = line; *c != '\0' && *c != '\n'; ++c) {
            if (*c == ',') {
                *c = ' ';
            }
        }
        std::sscanf(line, "%lf %s %2d%2d%6lf", &leadingValue, tag, &hours, &minutes, &seconds);
        const double secondsOfDay = hours * 3600 + minutes * 60 + seconds;
        std::fprintf(table, "%12.3lf %12.3lf\n", leadingValue, secondsOfDay);
        std::printf("%12.3lf %12.3lf\n", leadingValue, secondsOfDay);
    }
    std::printf("End Of NMEA File reached");
    std::fclose(log);
    std::fclose(table);
    return 1;
}
