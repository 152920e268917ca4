// Loads the window's view from the sampling state.
#pragma once

// Copies the state into the monitor view: graph series and x labels, list rows, summary text.
// Does not repaint.
void load_view_from_state();
