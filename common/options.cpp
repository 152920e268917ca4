#include "common/options.h"
int parse_common_options(int, char**, const char*, const char*, const char*, const std::vector<std::string>&, const std::vector<std::string>&, CommonOptions&) { return 0; }
