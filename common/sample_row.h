// The log's "sample" row: the socket counts at this moment.
#pragma once

// Takes `log_mutex` and writes one "sample" row of the socket counts; nothing when no log is open.
void write_sample_row();
