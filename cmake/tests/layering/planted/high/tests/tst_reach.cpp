// A test including a folder its programs do not link.
#include "low/windows/frmLow.h"
