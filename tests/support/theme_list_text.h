// The theme list as print_theme_list writes it, captured into a string for comparisons.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/theme.h"

namespace testsupport {

inline std::string theme_list_text() {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    print_theme_list(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

} // namespace testsupport
