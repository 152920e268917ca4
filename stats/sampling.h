// placeholder until the sampling unit lands
#pragma once
struct MonitorState { bool watching = false; };
MonitorState& monitor_state();
void take_sample();
