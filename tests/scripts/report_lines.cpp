// Prints reports exactly as the program does, for the tests of the scripts that read them.
//   report_lines rows   a report with softnet figures and three interfaces
//   report_lines empty  a report without softnet figures and with no interface
#include <cstring>

#include "stats/report.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "rows") == 0) {
        std::vector<InterfaceRow> rows(3);
        rows[0] = {"eth0", 1000, 25.0, 2.5, 0.0, 0.0, 25000, 8, 1610};
        // Longer than the column, and holding the two bytes a label value must escape.
        rows[1] = {"veth-\"quoted\\x\"-long", 500, 0.0, 0.0, 1.5, 0.2, 0, 0, 3};
        rows[2] = {"lo", 0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0};
        print_report(5012, 8, 123, 2, true, rows);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "empty") == 0) {
        print_report(0, 0, 0, 0, false, {});
        return 0;
    }
    return 2;
}
