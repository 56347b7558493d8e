// Names a window header only through a macro that the include directive expands.
#define LOW_WINDOW "low/windows/frmLow.h"
#include LOW_WINDOW
