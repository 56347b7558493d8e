#pragma once

#include "high/high.h"
#include "support/fixture.h"
