// Compiles every generation's entry table in every build, so that a malformed row fails it even where no code of
// that generation is built.
#include "hldos_generations.h"
