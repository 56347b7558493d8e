// clang-format off
#  include "high/high.h"
  #include "low/windows/frmLow.h"
#	include	<QtWidgets/QWidget>
#include"high/x11_high.h"
// clang-format on
