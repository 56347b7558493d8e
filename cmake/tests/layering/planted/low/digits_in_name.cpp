// A header of a folder above, named with digits.
#include "high/x11_high.h"
