// Reaches up to the scene.
#include "base.h"
#include "scenething.h"
#include "ostrid/records.h"
#include <vector>
