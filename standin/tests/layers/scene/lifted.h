// Reaches up from a header, indented.
#pragma once
  #  include "top.h"
