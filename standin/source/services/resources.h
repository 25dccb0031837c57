// A plug-in's resource data as the host loads it from the plug-in's resource directory: its string table, read
// from strings.txt there (the format is described at its reader).
#pragma once

namespace standin::resources
{

// Data handles the host has handed out and not yet got back.
int LiveHandles();

} // namespace standin::resources
