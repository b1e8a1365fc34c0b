// Defined in construction order; destruction runs in reverse.
#include "shell/global_objects.h"
