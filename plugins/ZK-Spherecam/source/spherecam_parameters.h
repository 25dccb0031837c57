// The Spherecam effect's parameters, by the ids its node's container keeps them under.
#pragma once

#include "ostrid/apibase.h"

namespace spherecam
{

enum Parameter : ostrid::Int32
{
	EYE_SEPARATION = 1001,
	UNUSED_SWITCH = 1002,
	PROJECTION = 1005,
	STEREO = 1006,
	STEREO_GROUP = 1010,
	TOP_MERGING = 1011,
	TOP_ANGLE = 1012,
	TOP_POWER = 1013,
	BOTTOM_MERGING = 1021,
	BOTTOM_ANGLE = 1022,
	BOTTOM_POWER = 1023,
	CUBE_MAPPING = 1024,
	PERPENDICULAR_OFFSET = 1025,
};

} // namespace spherecam
