// Found beside the including file before the root is searched.
#include "../high/high.h"
#include "windows/frmLow.h"
