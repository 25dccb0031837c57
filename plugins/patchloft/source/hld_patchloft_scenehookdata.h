// The scene hook whose registration container holds the Patchloft curve registry. The class itself only answers the
// host: the registry lives in the registration, one for the whole process, so copies of the hook keep nothing.
#pragma once

#include "hld_scenehookplugin.h"
#include "ostrid/result.h"

class BaseContainer;
class BaseDocument;
class BaseObject;

class hld_patchloft_SceneHook : public SceneHookData
{
public:
	static constexpr ostrid::Int32 PLUGIN_ID = 1038330;

	static NodeData* Alloc();

	Bool Init(GeListNode* node) override;
	void Free(GeListNode* node) override;
	Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
				AliasTrans* translator) override;

private:
	ostrid::Int _reserved = 0;
};

// The curve registry: for every curve a link-mode generator has used, the generators that use it. Entry 0 holds the
// number of curves n; curve i is the link 10 + 2i and its generators the container 11 + 2i (0: their number m,
// 10 .. 10 + m - 1: the links). Entries are only ever added. Links are resolved in the document of the generator
// being rebuilt, where its curves and the generators sharing them lie.
//
// The registry is one for the whole process and generators of two documents may rebuild on two threads: every
// operation takes the lock as proof that its caller holds it, and what one answers is valid only while it is held.
class PatchloftRegistryLock
{
public:
	PatchloftRegistryLock();
	~PatchloftRegistryLock();
	PatchloftRegistryLock(const PatchloftRegistryLock&) = delete;
	PatchloftRegistryLock& operator=(const PatchloftRegistryLock&) = delete;
};

// The registration's container; the null-pointer error when the scene hook is not registered.
ostrid::Result<BaseContainer*> RetrievePatchloftSceneHookBC(const PatchloftRegistryLock& lock);
// Records that the generator uses the curve; nothing new when it is recorded already.
ostrid::Result<void> AddCurveToPatchloftSceneHookBC(const PatchloftRegistryLock& lock, BaseObject* curve,
													BaseObject* generator, const BaseDocument* document);
// The generators' container of the curve; null when none was recorded for it (or for a null curve).
ostrid::Result<BaseContainer*> RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(const PatchloftRegistryLock& lock,
																				   BaseObject* curve,
																				   const BaseDocument* document);
// Marks every generator of the container but the calling one dirty. A link that no longer resolves in the document
// (its generator was deleted) is passed over: the registry is never pruned, and the generators left must still build.
ostrid::Result<void> SetDirtyAffectedGenerators(const PatchloftRegistryLock& lock, const BaseContainer* generators,
												const BaseDocument* document, BaseObject* generator);
