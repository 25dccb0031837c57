// Reaches up by a path.
#include "../host/top.h"
