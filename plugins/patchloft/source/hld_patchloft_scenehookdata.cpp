/*
 * Keeps a registry of linked curves and the generators that use each one, so that a change to a
 * shared curve can make every other generator using it rebuild. The registry lives in the scene
 * hook plugin's own data container. It holds a count at id 0 and, for curve i, a link at 10 + 2i
 * and a generator list at 11 + 2i; each list keeps its own count at 0 and its links from 10
 * upward. Each registry function takes a PatchloftRegistryLock, so the caller holds the spin lock
 * for the whole lookup-and-change sequence. The functions here only append, and a copied hook
 * starts with an empty registry.
 */
#include "hld_patchloft_scenehookdata.h"

#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_baseobject.h"
#include "hld_general.h"
#include "hld_listnode.h"
#include "ostrid/console.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <atomic>
#include <thread>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{

constexpr const ostrid::Char* SCENEHOOKDATA = "hld_patchloft_scenehookdata";
const ostrid::SourceLocation ALLOCATION{SCENEHOOKDATA, 30, nullptr};

constexpr ostrid::Int32 COUNT = 0;
constexpr ostrid::Int32 FIRST_CURVE = 10;
constexpr ostrid::Int32 FIRST_GENERATOR = 10;

ostrid::Int32 CurveLinkId(ostrid::Int32 i)
{
	// Entries interleave: curve 0 uses ids 10 and 11, curve 1 uses 12 and 13, and so on.
	return FIRST_CURVE + 2 * i;
}

ostrid::Int32 GeneratorsId(ostrid::Int32 i)
{
	return FIRST_CURVE + 2 * i + 1;
}

// The index of the first curve entry that resolves to the curve; -1 for none.
ostrid::Int32 FindCurve(const BaseContainer& registry, BaseObject* curve, const BaseDocument* document)
{
	const ostrid::Int32 count = registry.GetInt32(COUNT);
	for (ostrid::Int32 i = 0; i < count; ++i)
		if (registry.GetLink(CurveLinkId(i), document) == curve)
			return i;
	return -1;
}

// Held for a few container calls at a time, so waiting spins rather than sleeps.
std::atomic_flag g_registryHeld = ATOMIC_FLAG_INIT;

} // namespace

NodeData* hld_patchloft_SceneHook::Alloc()
{
	return NewNodeData<hld_patchloft_SceneHook>(ALLOCATION);
}

ostrid::Bool hld_patchloft_SceneHook::Init(GeListNode*)
{
	return true;
}

void hld_patchloft_SceneHook::Free(GeListNode*) {}

ostrid::Bool hld_patchloft_SceneHook::CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode,
									 COPYFLAGS flags, AliasTrans* translator)
{
	const Bool copied = SceneHookData::CopyTo(destination, source, destinationNode, flags, translator);
	if (destinationNode != nullptr && destinationNode->GetType() == PLUGIN_ID)
	{
		// A copy (of a document, say) must not carry a second registry around.
		if (BaseContainer* data = static_cast<BaseList2D*>(destinationNode)->GetDataInstance())
			data->FlushAll();
	}
	else
	{
		ostrid::_ConsoleOutputHLD(ostrid::OUTPUT::WARNING | ostrid::OUTPUT::HEADER,
								  "Patchloft >> Destination node is not of the PatchloftSceneHook type.", 29,
								  "hld_patchloft_scenehookdata");
	}
	return copied;
}

PatchloftRegistryLock::PatchloftRegistryLock()
{
	// Spins with a yield until the flag is clear; the acquire here and the release in the
	// destructor order the container accesses in between. The lock is not recursive: a second lock
	// taken on the same thread waits forever.
	while (g_registryHeld.test_and_set(std::memory_order_acquire))
		std::this_thread::yield();
}

PatchloftRegistryLock::~PatchloftRegistryLock()
{
	g_registryHeld.clear(std::memory_order_release);
}

ostrid::Result<BaseContainer*> RetrievePatchloftSceneHookBC(const PatchloftRegistryLock&)
{
	// The registry is the plugin's data rather than a document's, so one registry serves every
	// document; the lock argument only shows that the caller holds the lock.
	HostPlugin* plugin = FindPlugin(hld_patchloft_SceneHook::PLUGIN_ID, PLUGINTYPE_SCENEHOOK);
	if (plugin == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, SCENEHOOKDATA, __LINE__)};
	return {nullptr, plugin->GetDataInstance()};
}

ostrid::Result<void> AddCurveToPatchloftSceneHookBC(const PatchloftRegistryLock& lock, BaseObject* curve,
													BaseObject* generator, const BaseDocument* document)
{
	const ostrid::Result<BaseContainer*> found = RetrievePatchloftSceneHookBC(lock);
	OSTRID_RETURN_ON_ERROR(found);
	BaseContainer* registry = found.value;
	if (registry == nullptr)
		return {ostrid::MakeUnexpectedError(SCENEHOOKDATA, __LINE__)};
	const ostrid::Int32 count = registry->GetInt32(COUNT);
	const ostrid::Int32 i = FindCurve(*registry, curve, document);
	// An unknown curve is appended at index count with a one-entry generator list. For example,
	// with two curves registered, a third goes to link 14 and list 15, and the count becomes 3. A
	// known curve gets the generator added unless it is already listed, so repeated rebuilds add
	// no duplicates.
	if (i < 0)
	{
		registry->SetLink(CurveLinkId(count), curve);
		BaseContainer generators;
		generators.SetLink(FIRST_GENERATOR, generator);
		generators.SetInt32(COUNT, 1);
		registry->SetContainer(GeneratorsId(count), generators);
		registry->SetInt32(COUNT, count + 1);
		return {};
	}
	BaseContainer* generators = registry->GetContainerInstance(GeneratorsId(i));
	if (generators == nullptr)
		return {ostrid::MakeUnexpectedError(SCENEHOOKDATA, __LINE__)};
	const ostrid::Int32 m = generators->GetInt32(COUNT);
	for (ostrid::Int32 k = 0; k < m; ++k)
		if (generators->GetLink(FIRST_GENERATOR + k, document) == generator)
			return {};
	generators->SetLink(FIRST_GENERATOR + m, generator);
	generators->SetInt32(COUNT, m + 1);
	return {};
}

ostrid::Result<BaseContainer*> RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(const PatchloftRegistryLock& lock,
																				   BaseObject* curve,
																				   const BaseDocument* document)
{
	const ostrid::Result<BaseContainer*> found = RetrievePatchloftSceneHookBC(lock);
	OSTRID_RETURN_ON_ERROR(found);
	// A missing registry or curve, like an unregistered curve, yields null without an error, which
	// callers read as nobody to tell.
	if (found.value == nullptr || curve == nullptr)
		return {};
	const ostrid::Int32 i = FindCurve(*found.value, curve, document);
	return {nullptr, i < 0 ? nullptr : found.value->GetContainerInstance(GeneratorsId(i))};
}

ostrid::Result<void> SetDirtyAffectedGenerators(const PatchloftRegistryLock&, const BaseContainer* generators,
												const BaseDocument* document, BaseObject* generator)
{
	if (generators == nullptr || generator == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT, SCENEHOOKDATA, __LINE__)};
	BrowseContainer entries(generators);
	ostrid::Int32 id = 0;
	GeData* value = nullptr;
	// The list's entries are browsed rather than counted, skipping the count at id 0. Each entry
	// at 10 or above must hold a link, and every other generator that still resolves is dirtied in
	// full, the calling generator excepted.
	while (entries.GetNext(&id, &value))
	{
		if (id < FIRST_GENERATOR)
			continue;
		BaseLink* link = value != nullptr ? value->GetBaseLink() : nullptr;
		if (link == nullptr)
			return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, SCENEHOOKDATA, __LINE__)};
		auto* other = static_cast<BaseObject*>(link->GetLink(document));
		if (other != nullptr && other != generator)
			other->SetDirty(DIRTYFLAGS_ALL);
	}
	return {};
}
