#include "common/theme.h"
