// The host's registry of plug-in registrations: every record handed to GeRegisterPlugin is copied and kept by type
// and id, for the library that registered it.
#pragma once

#include <string>
#include <vector>

namespace standin::registry
{

struct Registration
{
	int apiVersion = 0;
	int type = 0;
	int id = 0;
	std::string name;
	std::vector<unsigned char> record;
	int library = 0; // the loaded library that registered it
};

std::vector<Registration> All();
// The registration of a plug-in id and type, or nothing.
const Registration* Find(int type, int id);
// Registrations made while `library` is the current library go to it; 0 outside any library.
void SetCurrentLibrary(int library);
// Drops what a library registered (when it is unloaded).
void DropLibrary(int library);
// Tests: the host refuses the next registrations.
void RefuseRegistrations(bool refuse);

} // namespace standin::registry
