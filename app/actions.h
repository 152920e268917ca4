// The control actions behind the window's buttons: live watch, stop, example data.
#pragma once

void start_live_watch();
void stop_watch();
void show_example_data();
