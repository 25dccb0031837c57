// The library's one entry point for the classic host interface, and what each plug-in supplies to it.
#pragma once

#include "hld_ids.h"
#include "hldos.h"

class Filename;

OSTRID_EXPORT ostrid::Int32 hld_main(ostrid::Int32 message, void* p1, void* p2, void* p3);

// Supplied by each plug-in.
ostrid::Bool PluginStart();
void PluginEnd();
ostrid::Bool PluginMessage(ostrid::Int32 id, void* data);

namespace hld
{

// The host API version below which message 1 refuses the library.
inline constexpr Int32 API_FLOOR = HLD_API_VERSION;

// Stores the table and answers the host's API version.
Int32 InitOS(void* table);

// Initialisations not yet matched by an end message.
extern Int32 init_count;

// The plug-in library's path as the host passed it; null when not set. A framework generation keeps it in a Filename,
// a bridge-only one in the host's classic path record (THIS_GENERATION.pathRecordBytes).
extern Filename* path_storage;

// What hld_main asks of the library's runtime (the framework's or the bridge-only one), each once per library life:
// a path record holding a copy of the host's path, null without memory; its destruction and release.
Filename* NewPathRecord(const Filename* hostPath);
void DeletePathRecord(Filename* record);

// Frees the help delegates on the last end, after PluginEnd, in the generations whose hld_main does that
// (THIS_GENERATION.freesHelpDelegatesOnEnd); the help-delegate unit of those generations supplies it
// (hld_helpdelegates.h).
void FreeHelpDelegates();

} // namespace hld
