// Named in two folders.
#pragma once
