#include "sievebrowser.h"

#include "hld_basecontainer.h"
#include "hld_classicmemory.h"
#include "hld_filename.h"
#include "hld_listnode.h"
#include "hld_memory.h"
#include "sievebrowser_host.h"

#include <iterator>
#include <new>
#include <utility>

using ostrid::Bool;
using ostrid::Int32;

namespace
{

const ostrid::SourceLocation ALLOC_LOCATION = OSTRID_FRAMEWORK_LOCATION("sievebrowser", 147);
const ostrid::SourceLocation LIST_LOCATION = OSTRID_FRAMEWORK_LOCATION("sievebrowser", 0);

// A command without a menu appearance of its own.
constexpr Int32 COMMAND_INFO = 0x20000000;
// The command's state: enabled.
constexpr Int32 STATE_ENABLED = 0x40000000;

// The type code of nodes that carry a type name, and the names of the presets listed.
constexpr Int32 TYPE_CODE_NAMED = 3;
constexpr const ostrid::Char* FILE_PRESET = "File Preset";
constexpr const ostrid::Char* OBJECT_PRESET = "Object Preset";

// The host's scene-file suffix.
constexpr const ostrid::Char* SCENE_SUFFIX = "hld";

// The content libraries the host ships, whose presets are never listed.
constexpr const ostrid::Char* FACTORY_LIBRARIES[] = {
	"plaster 3d.hldpak", "varnel.hldpak",  "caldris presets.hldpak", "Ordell.hldpak",
	"morvane.hldpak",	 "quillon.hldpak", "tessary.hldpak",
};

// The active document's data container; null without one.
BaseContainer* ActiveData()
{
	BaseDocument* doc = sievebrowser::host::GetActiveDocument();
	return doc != nullptr ? reinterpret_cast<BaseList2D*>(doc)->GetDataInstance() : nullptr;
}

} // namespace

Int32 KELPFilterContentBrowserIterator::GetState(BaseDocument*)
{
	return STATE_ENABLED;
}

Bool KELPFilterContentBrowserIterator::Execute(BaseDocument* doc)
{
	if (doc == nullptr)
		return false;
	ResetPresetListContainer();
	BrowserNodeRef root = nullptr;
	GetBrowserRootNode(&root, 0);
	if (root == nullptr)
		return false;
	WalkNodes(root);
	sievebrowser::host::ClearStatusBar();
	sievebrowser::host::EndOfWalk(KELPFilterContentBrowserIterator::PLUGIN_ID, 0, 0);
	ClearBrowserNodeRef(&root);
	return true;
}

void KELPFilterContentBrowserIterator::WalkNodes(BrowserNodeRef& node)
{
	BrowserNodeRef current = nullptr;
	CopyBrowserNodeRef(&current, node);
	while (current != nullptr)
	{
		BrowserUrl location;
		GetBrowserNodeUrl(current, &location, 0);
		if (!IsInFactoryLibrary(std::move(location)))
		{
			if (GetBrowserNodeTypeCode(current) == TYPE_CODE_NAMED)
			{
				ostrid::String name;
				GetBrowserNodeTypeName(current, &name, 1);
				if (name.Compare(ostrid::String(FILE_PRESET)) == 0 || name.Compare(ostrid::String(OBJECT_PRESET)) == 0)
				{
					BrowserUrl own;
					GetBrowserNodeUrl(current, &own, 0);
					AddPresetPath(std::move(own));
				}
			}
			BrowserNodeRef child = nullptr;
			GetBrowserChildNode(current, &child);
			if (child != nullptr)
				WalkNodes(child);
		}
		BrowserNodeRef next = nullptr;
		GetBrowserNextNode(current, &next);
		SetBrowserNodeRef(&current, next);
		ClearBrowserNodeRef(&next);
	}
	ClearBrowserNodeRef(&node);
}

Bool IsInFactoryLibrary(BrowserUrl location)
{
	// The names are made for each test as the host's Strings they are searched with, in a list of the host's memory;
	// without it nothing counts as factory content.
	constexpr ostrid::Int COUNT = static_cast<ostrid::Int>(std::size(FACTORY_LIBRARIES));
	void* block = hld::memory::AllocClear(COUNT * static_cast<ostrid::Int>(sizeof(ostrid::String)), LIST_LOCATION);
	if (block == nullptr)
		return false;
	auto* names = static_cast<ostrid::String*>(block);
	for (ostrid::Int i = 0; i < COUNT; ++i)
		::new (names + i) ostrid::String(FACTORY_LIBRARIES[i]);
	const ostrid::String text = location.GetString();
	Bool found = false;
	for (ostrid::Int i = 0; i < COUNT && !found; ++i)
		found = sievebrowser::host::Contains(text, names[i]);
	for (ostrid::Int i = 0; i < COUNT; ++i)
		names[i].~String();
	hld::classicmemory::Free(block);
	return found;
}

void ResetPresetListContainer()
{
	if (BaseContainer* data = ActiveData())
		data->SetContainer(KELPFilterContentBrowserIterator::PLUGIN_ID, BaseContainer());
}

Bool AddPresetPath(BrowserUrl location)
{
	BaseContainer* data = ActiveData();
	BaseContainer* list =
		data != nullptr ? data->GetContainerInstance(KELPFilterContentBrowserIterator::PLUGIN_ID) : nullptr;
	if (list == nullptr)
		return false;
	const ostrid::String text = location.GetString();
	// A location the browser could not spell (its location table missing) names no preset: an empty path is no entry.
	if (text.IsEmpty())
		return true;
	const ostrid::String suffix = Filename(text).GetSuffix();
	if (suffix.Compare(ostrid::String(SCENE_SUFFIX)) == 0 || suffix.Compare(ostrid::String()) == 0)
	{
		Int32 id = 0;
		while (list->GetDataPointer(id) != nullptr)
			++id;
		list->SetString(id, text);
		sievebrowser::host::SetStatusBarText(text);
	}
	return true;
}

Bool RegisterSievebrowserCommand()
{
	if (sievebrowser::host::HasPlugin(KELPFilterContentBrowserIterator::PLUGIN_ID, PLUGINTYPE_COMMAND))
		return true;
	void* block =
		hld::memory::AllocClear(static_cast<ostrid::Int>(sizeof(KELPFilterContentBrowserIterator)), ALLOC_LOCATION);
	CommandData* command = block != nullptr ? ::new (block) KELPFilterContentBrowserIterator : nullptr;
	const Bool registered =
		RegisterCommand(KELPFilterContentBrowserIterator::PLUGIN_ID, ostrid::String("Content Browser"), COMMAND_INFO,
						static_cast<BaseBitmap*>(nullptr), ostrid::String(), command);
	// A host that refused the command does not own it.
	if (!registered)
		delete command;
	return registered;
}
