// Its folder is listed as linking high, above its layer low.
#include "low/low.h"
