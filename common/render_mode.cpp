#include "common/render_mode.h"
