/*
 * Lists the host's areas in one fixed order, each with a name, a function registering its
 * interface methods, one registering its host-table entries, and a reset hook, any of which may be
 * null. Callers of Areas run the registration functions; ResetAreas runs the reset hooks in list
 * order and skips the missing ones.
 */
#include "areas.h"

#include "contentbrowser.h"
#include "customdata.h"
#include "dialogs.h"
#include "dispatch.h"
#include "documents.h"
#include "effectors.h"
#include "falloffs.h"
#include "files.h"
#include "help.h"
#include "hostconsole.h"
#include "hostui.h"
#include "jobs.h"
#include "memory.h"
#include "ngons.h"
#include "objects.h"
#include "resources.h"
#include "threads.h"
#include "userareas.h"

namespace standin
{

// Declared here so the list below can name each area's registration functions.
void RegisterMemoryMethods();
void RegisterClassicMemoryEntries();
void RegisterErrorMethods();
void RegisterLibraries();
void RegisterValueMethods();
void RegisterStringMethods();
void RegisterClassicStringEntries();
void RegisterContainerEntries();
void RegisterDataTypeMethods();
void RegisterEnumMethods();
void RegisterWeakReferenceMethods();
void RegisterRecordFileEntries();
void RegisterDescriptionEntries();
void RegisterSceneEntries();
void RegisterDocumentEntries();
void RegisterObjectEntries();
void RegisterSelectionEntries();
void RegisterEffectorEntries();
void RegisterRegistryEntries();
void RegisterHostRegistryMethods();
void RegisterConfigurationMethods();
void RegisterFileEntries();
void RegisterResourceEntries();
void RegisterConsoleMethods();
void RegisterHostUiEntries();
void RegisterThreadEntries();
void RegisterJobMethods();
void RegisterBitmapEntries();
void RegisterCloneDataEntries();
void RegisterLinkListEntries();
void RegisterPatternEntries();
void RegisterFalloffEntries();
void RegisterNgonEntries();
void RegisterContentBrowserEntries();
void RegisterCustomDataEntries();
void RegisterSelectionConversionEntries();
void RegisterDrawingEntries();
void RegisterDialogEntries();
void RegisterUserAreaEntries();
void RegisterHelpEntries();

namespace render
{
void RegisterRenderEntries();
}

namespace
{

// The memory area's reset hook: it passes zero to memory::FailAllocation.
void NoAllocationFailure()
{
	memory::FailAllocation(0);
}

} // namespace

const std::vector<Area>& Areas()
{
	// Built once on first call as a function-local static and never changed afterwards. The second
	// slot takes functions that register interface methods, as RegisterDataTypeMethods does with
	// STANDIN_IMPLEMENT; the third takes ones that register host-table entries, as
	// RegisterDocumentEntries does with STANDIN_IMPLEMENT_ENTRY. "dispatch" registers nothing and
	// only clears recorded traps on reset, and "threads" resets through jobs::Reset while "jobs"
	// uses jobs::ResetQueue.
	static const std::vector<Area> areas = {
		// the host's core
		{"memory", &RegisterMemoryMethods, &RegisterClassicMemoryEntries, &NoAllocationFailure},
		{"dispatch", nullptr, nullptr, &ClearTraps},
		{"errors", &RegisterErrorMethods, nullptr, nullptr},
		{"libraries", nullptr, &RegisterLibraries, nullptr},
		// values
		{"values", &RegisterValueMethods, nullptr, nullptr},
		{"hoststrings", &RegisterStringMethods, nullptr, nullptr},
		{"classicstrings", nullptr, &RegisterClassicStringEntries, nullptr},
		{"containers", nullptr, &RegisterContainerEntries, nullptr},
		{"datatypes", &RegisterDataTypeMethods, nullptr, nullptr},
		{"enums", &RegisterEnumMethods, nullptr, nullptr},
		{"weakrefs", &RegisterWeakReferenceMethods, nullptr, nullptr},
		{"recordfiles", nullptr, &RegisterRecordFileEntries, nullptr},
		{"descriptions", nullptr, &RegisterDescriptionEntries, nullptr},
		// the scene
		{"scene", nullptr, &RegisterSceneEntries, nullptr},
		{"documents", nullptr, &RegisterDocumentEntries, &documents::Reset},
		{"objects", nullptr, &RegisterObjectEntries, &objects::ResetDirtyMarks},
		{"selections", nullptr, &RegisterSelectionEntries, nullptr},
		{"effectors", nullptr, &RegisterEffectorEntries, &effectors::Reset},
		// services; among them, in the order they have always registered in, the registry's entries (the registry is in
		// core/), host registries and link lists (values/), threads, jobs, clone data, custom data and drawing (scene/)
		{"registry", nullptr, &RegisterRegistryEntries, nullptr},
		{"hostregistries", &RegisterHostRegistryMethods, nullptr, nullptr},
		{"configuration", &RegisterConfigurationMethods, nullptr, nullptr},
		{"files", nullptr, &RegisterFileEntries, &files::Reset},
		{"resources", nullptr, &RegisterResourceEntries, &resources::Reset},
		{"hostconsole", &RegisterConsoleMethods, nullptr, &console::Clear},
		{"hostui", nullptr, &RegisterHostUiEntries, &hostui::Reset},
		{"threads", nullptr, &RegisterThreadEntries, &jobs::Reset},
		{"jobs", &RegisterJobMethods, nullptr, &jobs::ResetQueue},
		{"bitmaps", nullptr, &RegisterBitmapEntries, nullptr},
		{"clonedata", nullptr, &RegisterCloneDataEntries, nullptr},
		{"linklists", nullptr, &RegisterLinkListEntries, nullptr},
		{"patterns", nullptr, &RegisterPatternEntries, nullptr},
		{"falloffs", nullptr, &RegisterFalloffEntries, &falloffs::Reset},
		{"ngons", nullptr, &RegisterNgonEntries, &ngons::Reset},
		{"contentbrowser", nullptr, &RegisterContentBrowserEntries, &contentbrowser::Reset},
		{"customdata", nullptr, &RegisterCustomDataEntries, &customdata::Reset},
		{"selectionconversion", nullptr, &RegisterSelectionConversionEntries, nullptr},
		{"drawing", nullptr, &RegisterDrawingEntries, nullptr},
		{"dialogs", nullptr, &RegisterDialogEntries, &dialogs::Reset},
		{"userareas", nullptr, &RegisterUserAreaEntries, &userareas::Reset},
		{"help", nullptr, &RegisterHelpEntries, &help::Reset},
		{"render", nullptr, &render::RegisterRenderEntries, nullptr},
	};
	// Every call answers the same vector.
	return areas;
}

void ResetAreas()
{
	// Hooks run in list order, so documents::Reset runs before objects::ResetDirtyMarks and
	// jobs::Reset before jobs::ResetQueue.
	for (const Area& area : Areas())
		if (area.reset != nullptr)
			area.reset();
}

} // namespace standin
