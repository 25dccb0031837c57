// The areas of the stand-in host, listed once: what each implements of the host interfaces, of HLDOS and of the host
// libraries, and how a test puts it back as a fresh host has it. A new area is one line of the list.
//
// The tables walk the list when they are built; the list names every area of every folder, so it is the top folder's
// to define (host/areas.cpp).
#pragma once

#include <vector>

namespace standin
{

struct Area
{
	const char* name;
	void (*registerMethods)(); // its host-interface methods, or null
	void (*registerEntries)(); // its HLDOS entries and host libraries, or null
	void (*reset)();           // back to a fresh host's state (what a test scripted or left), or null
};

const std::vector<Area>& Areas();

// Every area back to a fresh host's state; test fixtures call it before each test.
void ResetAreas();

} // namespace standin
