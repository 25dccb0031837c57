// The scene both Patchloft measurements evaluate: a patch of `cells` x `cells` cells from four cubic edges of a
// saddle-like surface over the unit square, laid out as the generator's children expect (the edges at v = 0 and
// v = 1 run along x, those at u = 0 and u = 1 along y, and their ends meet at the corners).
#pragma once

#include <string>

inline std::string PatchScene(int cells)
{
	std::string scene = R"({
  "plugins": ["hld_patchloft"],
  "objects": [
    {"name": "patch", "type": 1038329,
     "parameters": {"1000": {"int": CELLS}, "1001": {"int": CELLS}},
     "children": [
       {"name": "edge v0", "type": "spline", "splineType": "cubic",
        "points": [[0, 0, 0], [0.3, -0.05, 0.25], [0.7, 0.05, -0.2], [1, 0, 0]]},
       {"name": "edge u0", "type": "spline", "splineType": "cubic",
        "points": [[0, 0, 0], [-0.05, 0.35, -0.3], [0.05, 0.65, 0.15], [0, 1, 0]]},
       {"name": "edge v1", "type": "spline", "splineType": "cubic",
        "points": [[0, 1, 0], [0.25, 1.1, 0.4], [0.6, 0.95, 0.1], [1, 1, 0]]},
       {"name": "edge u1", "type": "spline", "splineType": "cubic",
        "points": [[1, 0, 0], [1.1, 0.3, -0.25], [0.95, 0.7, 0.35], [1, 1, 0]]}
     ]}
  ]
})";
	for (size_t at = scene.find("CELLS"); at != std::string::npos; at = scene.find("CELLS"))
		scene.replace(at, 5, std::to_string(cells));
	return scene;
}
