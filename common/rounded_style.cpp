#include "common/rounded_style.h"
