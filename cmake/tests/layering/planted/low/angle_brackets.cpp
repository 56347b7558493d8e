// The root is on every target's include path, so this compiles.
#include <high/high.h>
