#include "app/actions.h"

void start_live_watch() {}
void stop_watch() {}
void show_example_data() {}
