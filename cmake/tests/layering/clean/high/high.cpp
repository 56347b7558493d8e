#include "high/high.h"

#include "high/x11_high.h"

#include <low/low.h>
