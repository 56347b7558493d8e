// A room's own code reaching its windows through a header whose name has capitals.
#include "low/windows/frmLow.h"
