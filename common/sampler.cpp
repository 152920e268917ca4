#include "common/sampler.h"

void start_sampler(Display*, Window, const CommonOptions&, const char*, const std::vector<std::string>&) {}
