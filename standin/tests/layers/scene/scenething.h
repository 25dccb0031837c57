// Reaches down and into its own folder.
#pragma once
#include "value.h"
  #  include "scenething.h"
