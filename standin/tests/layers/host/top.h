// The top of the fixture.
#pragma once
#include "scenething.h"
