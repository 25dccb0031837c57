/*
 * Passes Filename addresses to the host's file-system and path entries. The recursive creator
 * instead walks up the path with GetDirectory and creates the missing ancestors before the
 * directory itself.
 */
#include "hld_filesystem.h"

#include "hld_filename.h"
#include "hld_pmain.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

ostrid::Bool GeFileExists(const Filename& name, ostrid::Bool isDirectory)
{
	return hld::GeneralFunctions::FileExists(&name, isDirectory);
}

ostrid::Bool GeCreateDirectory(const Filename& name)
{
	return hld::GeneralFunctions::MakeDirectory(&name);
}

ostrid::Bool GeCreateDirectoryRecursive(const Filename& name)
{
	const Filename parent = name.GetDirectory();
	// An empty parent ends the walk as failure before any existence test, so a path whose
	// directory part is empty answers false even when it exists.
	if (!parent.IsPopulated())
		return false;
	// A root is its own parent: going up from it would never end.
	if (parent != name && !GeFileExists(parent, true) && !GeCreateDirectoryRecursive(parent))
		return false;
	// This is tested after the ancestors, so an existing directory counts as success instead of
	// depending on MakeDirectory's answer.
	if (GeFileExists(name, true))
		return true;
	return GeCreateDirectory(name);
}

Filename GeGetStartupPath()
{
	Filename result;
	hld::GeneralFunctions::GetStartupPath(&result);
	return result;
}

Filename GeGetPluginPath()
{
	if (hld::path_storage == nullptr)
		return Filename();
	return hld::path_storage->GetDirectory();
}

Filename GeGetPath(ostrid::Int32 kind)
{
	Filename result;
	hld::GeneralFunctions::GetPath(&result, kind);
	return result;
}

Filename GeGetPath8()
{
	return GeGetPath(8);
}
