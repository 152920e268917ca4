#include "stats/sampling.h"
MonitorState& monitor_state() { static MonitorState s; return s; }
void take_sample() {}
