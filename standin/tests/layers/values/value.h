// Reaches down only.
#pragma once
#include "base.h"
