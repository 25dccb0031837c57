/*
 * Manages the plug-in's string resource through the global `resource`. Init finds or is given the
 * resource folder, keeps a heap copy of its path and loads the handle once. InitBorrowed takes a
 * handle from the host instead, and Free then leaves it alone. String lookups go through the
 * handle, and the GeLoadString overloads fill "#" placeholders in order. The remaining functions
 * register descriptions against the loaded handle and search the host's menu containers for
 * sub-menu and command entries.
 */
#include "hld_resource.h"

#include "hld_basecontainer.h"
#include "hld_description.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_memory.h"
#include "hld_pmain.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <new>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

GeResource resource;

namespace
{

const ostrid::SourceLocation PATH_LOCATION =
	OSTRID_FRAMEWORK_LOCATION("frameworks/halden.framework/source/hld_resource.cpp", 60);

void DestroyFilename(void* filename)
{
	static_cast<Filename*>(filename)->~Filename();
}

} // namespace

ostrid::Bool GeResource::Init()
{
	const Filename directory = GeGetPluginResourcePath();
	if (!directory.IsPopulated())
		return false;
	return Init(directory, true);
}

ostrid::Bool GeResource::Init(const Filename& directory, ostrid::Bool freeFlag)
{
	_freeFlag = freeFlag;
	// The path copy is made only on the first call and is kept even when loading fails. Once a
	// load has been tried, later calls return that result without loading again, even for another
	// directory, until Free clears both.
	if (_path == nullptr)
	{
		void* block = hld::memory::AllocClear(static_cast<ostrid::Int>(sizeof(Filename)), PATH_LOCATION);
		if (block == nullptr)
			return false;
		_path = new (block) Filename(directory);
	}
	if (_asked)
		return _handle != nullptr;
	_handle = hld::GeResourceFunctions::Load(&directory);
	_asked = true;
	return _handle != nullptr;
}

ostrid::Bool GeResource::InitBorrowed()
{
	// A borrowed handle makes CheckData answer true and Free do nothing, so this unit never
	// releases it.
	_borrowed = true;
	_handle = hld::GeResourceFunctions::Borrow(this);
	return _handle != nullptr;
}

ostrid::Bool GeResource::CheckData()
{
	if (_borrowed)
		return true;
	// With no stored path, because Init never got as far as the copy, there is nothing to check
	// against.
	if (_path == nullptr)
		return false;
	return hld::GeResourceFunctions::Entry5(_handle, _path, this);
}

const ostrid::String& GeResource::LoadString(ostrid::Int32 id)
{
	// Before a successful load every id gives the empty string.
	if (_handle == nullptr)
		return hld::StringFunctions::EmptyString();
	return *hld::GeResourceFunctions::LoadString(_handle, id);
}

void GeResource::Free()
{
	if (_borrowed)
		return;
	if (_handle != nullptr)
	{
		hld::GeResourceFunctions::FreeData(_handle, _freeFlag);
		_handle = nullptr;
	}
	// Without this an initialisation after the last end message would answer the old failure and never load again.
	_asked = false;
	// The path is released last, after the handle that was loaded from it.
	if (_path != nullptr)
	{
		hld::memory::FreeWithDestructor(_path, &DestroyFilename);
		_path = nullptr;
	}
}

void FreeResource()
{
	resource.Free();
}

Filename GeGetPluginResourcePath()
{
	// Without the plug-in's folder, "res" alone would be a directory of whatever the working directory is.
	const Filename pluginFolder = GeGetPluginPath();
	if (!pluginFolder.IsPopulated())
		return Filename();
	// A library lying directly in the startup folder keeps its resources under
	// resource/modules/<its file name, suffix cleared>. For example, "tools.dll" there uses
	// startup/resource/modules/tools, while elsewhere it would use <folder>/res.
	if (pluginFolder.GetDirectory() == GeGetStartupPath())
	{
		Filename name = hld::path_storage->GetFile();
		name.ClearSuffixComplete();
		return GeGetStartupPath() + Filename("resource") + Filename("modules") + name;
	}
	return pluginFolder + Filename("res");
}

const ostrid::String& GeLoadString(ostrid::Int32 id)
{
	return resource.LoadString(id);
}

// The bridge-only builds have no rows for the String search and edit the placeholders need.
#if !HLD_BRIDGE_ONLY
namespace
{

// Each search starts after the text the previous parameter put in, so a "#" inside a parameter stays text.
ostrid::String Substitute(ostrid::Int32 id, std::initializer_list<const ostrid::String*> parameters)
{
	// Example: text "Copy # to #" with "a#" and "b". The first "#" at 5 becomes "a#", and from = 5
	// + 2 = 7. The search from 7 finds the second "#" at 11, giving "Copy a# to b". Fewer
	// placeholders than parameters gives an empty string; extra placeholders stay as text.
	ostrid::String text = GeLoadString(id);
	const ostrid::String placeholder = ostrid::String::Literal("#");
	if (placeholder.Object() == nullptr)
		return {};
	ostrid::Int32 from = 0;
	for (const ostrid::String* parameter : parameters)
	{
		ostrid::Int32 at = 0;
		if (!hld::StringFunctions::FindFirst(&text, &placeholder, &at, from))
			return {};
		hld::StringFunctions::Delete(&text, at, 1);
		hld::StringFunctions::Insert(&text, at, parameter);
		from = at + static_cast<ostrid::Int32>(parameter->GetLength());
	}
	return text;
}

} // namespace

ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1)
{
	return Substitute(id, {&p1});
}

ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2)
{
	return Substitute(id, {&p1, &p2});
}

ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2,
							const ostrid::String& p3)
{
	return Substitute(id, {&p1, &p2, &p3});
}

ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2,
							const ostrid::String& p3, const ostrid::String& p4)
{
	return Substitute(id, {&p1, &p2, &p3, &p4});
}
#endif

ostrid::Bool RegisterDescription(ostrid::Int32 id, const ostrid::String& resourceName, LocalResource* resourceData)
{
	// A null resourceData falls back to the global handle, which is null unless a load or borrow
	// has succeeded.
	if (resourceData == nullptr)
		resourceData = static_cast<LocalResource*>(resource.GetHandle());
	return Description_Register(id, resourceName, resourceData);
}

namespace
{

ostrid::Bool Equal(const ostrid::String& first, const ostrid::String& second)
{
	return hld::StringFunctions::Compare(&first, &second) == 0;
}

BaseContainer* EditorMenu()
{
	const ostrid::String name("M_EDITOR");
	return hld::GeResourceFunctions::GetMenuResource(&name);
}

// A sub-menu entry titled with the text, or with `commands` also a command entry of the text.
GeData* FindMenuEntry(BaseContainer* menu, const ostrid::String& text, ostrid::Bool commands)
{
	if (menu == nullptr)
		return nullptr;
	// Only the top level is browsed. The first matching entry in container order wins, whether it
	// is a sub-menu matched on its string 4 or a command matched on its own string.
	BrowseContainer browse(menu);
	ostrid::Int32 id = 0;
	GeData* value = nullptr;
	while (browse.GetNext(&id, &value))
	{
		if (id == 1)
		{
			const BaseContainer* subMenu = value->GetContainer();
			if (subMenu != nullptr && Equal(subMenu->GetString(4), text))
				return value;
		}
		else if (commands && id == 3 && Equal(value->GetString(), text))
			return value;
	}
	return nullptr;
}

} // namespace

ostrid::Bool SearchMenuResource(const BaseContainer* menu, const ostrid::String& text)
{
	if (menu == nullptr)
		return false;
	BrowseContainer browse(menu);
	ostrid::Int32 id = 0;
	GeData* value = nullptr;
	while (browse.GetNext(&id, &value))
	{
		if (id == 3 && Equal(value->GetString(), text))
			return true;
		// Entries 1 and 5 are recursed into, so a command at any depth counts; only the fact that
		// one exists is reported.
		if ((id == 1 || id == 5) && SearchMenuResource(value->GetContainer(), text))
			return true;
	}
	return false;
}

GeData* SearchPluginSubMenu(const ostrid::String& text)
{
	return FindMenuEntry(EditorMenu(), text, false);
}

GeData* SearchPluginMenuResource(const ostrid::String& text, BaseContainer* menu)
{
	// Without a menu the host's M_EDITOR menu is searched; if the host has none, the result is
	// null.
	return FindMenuEntry(menu != nullptr ? menu : EditorMenu(), text, true);
}
