// Persistent links: a host record that refers to a node by its identity and resolves it in a given document.
#pragma once

#include "hld_basecontainer.h"
#include "hldos.h"

class BaseLink
{
public:
	BaseLink() = delete;
	~BaseLink() = delete;

	// A new link that refers to nothing; null when the host has no memory.
	static BaseLink* Alloc() { return hld::BaseLinkFunctions::Alloc(); }
	// Frees the link and clears the pointer; nothing for null.
	static void Free(BaseLink*& link);

	// The linked node when it lies in `document` and is of the instance type (0: any); null otherwise, also once the
	// node is gone.
	BaseList2D* GetLink(const BaseDocument* document, ostrid::Int32 instanceType = 0) const
	{
		return hld::BaseLinkFunctions::GetLink(this, document, instanceType);
	}
	// The host's second resolution.
	BaseList2D* GetLinkVariant(const BaseDocument* document, ostrid::Int32 instanceType = 0) const
	{
		return hld::BaseLinkFunctions::GetLinkVariant(this, document, instanceType);
	}
	void SetLink(HLDAtomGoal* atom) { hld::BaseLinkFunctions::SetLink(this, atom); }

	ostrid::Bool Read(HyperFile* file) { return hld::BaseLinkFunctions::Read(this, file); }
	ostrid::Bool Write(HyperFile* file) const { return hld::BaseLinkFunctions::Write(this, file); }
	ostrid::Bool CopyTo(BaseLink* destination, COPYFLAGS flags, AliasTrans* translator) const
	{
		return hld::BaseLinkFunctions::CopyTo(this, destination, flags, translator);
	}

	// The host's second link record, freed and cleared like the link; nothing for null.
	static void* AllocSecond() { return hld::BaseLinkFunctions::AllocSecond(); }
	static void FreeSecond(void*& record);
};
