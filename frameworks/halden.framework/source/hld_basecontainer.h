// Containers: id-keyed sets of variant values in a 32-byte record that only the host reads and writes. The framework
// reserves the record, the host constructs it, and the framework releases it through the host exactly once.
#pragma once

#include "hld_basetime.h"
#include "hld_filename.h"
#include "hld_gedata.h"
#include "hld_ids.h"
#include "hld_vector.h"
#include "hldos.h"

enum COPYFLAGS : ostrid::Int32
{
	COPYFLAGS_NONE = 0,
	COPYFLAGS_DOCUMENT = 1024,
};

class BaseContainer
{
public:
	// Own id -1.
	BaseContainer();
	explicit BaseContainer(ostrid::Int32 id);
	// Own id -1 and the source's entries.
	BaseContainer(const BaseContainer& source);
	~BaseContainer();
	// The host's copy: the destination ends with exactly the source's entries.
	BaseContainer& operator=(const BaseContainer& source);
	ostrid::Bool operator==(const BaseContainer& other) const;
	ostrid::Bool operator!=(const BaseContainer& other) const;

	void FlushAll();
	ostrid::Bool CopyTo(BaseContainer* destination, COPYFLAGS flags, AliasTrans* translator) const
	{
		return hld::BaseContainerFunctions::CopyTo(this, destination, flags, translator);
	}

	ostrid::Int32 GetId() const { return hld::BaseContainerFunctions::GetId(this); }
	void SetId(ostrid::Int32 id) { hld::BaseContainerFunctions::SetId(this, id); }

	// Setters replace an existing entry of the same id.
	void SetFloat(ostrid::Int32 id, ostrid::Float value) { hld::BaseContainerFunctions::SetFloat(this, id, value); }
	void SetBool(ostrid::Int32 id, ostrid::Bool value) { hld::BaseContainerFunctions::SetBool(this, id, value); }
	void SetInt32(ostrid::Int32 id, ostrid::Int32 value) { hld::BaseContainerFunctions::SetInt32(this, id, value); }
	void SetInt64(ostrid::Int32 id, ostrid::Int64 value) { hld::BaseContainerFunctions::SetInt64(this, id, value); }
	void SetString(ostrid::Int32 id, const ostrid::String& value)
	{
		hld::BaseContainerFunctions::SetString(this, id, &value);
	}
	void SetFilename(ostrid::Int32 id, const Filename& value)
	{
		hld::BaseContainerFunctions::SetFilename(this, id, &value);
	}
	void SetTime(ostrid::Int32 id, const BaseTime& value) { hld::BaseContainerFunctions::SetTime(this, id, &value); }
	void SetContainer(ostrid::Int32 id, const BaseContainer& value)
	{
		hld::BaseContainerFunctions::SetContainer(this, id, &value);
	}
	void SetVector(ostrid::Int32 id, const Vector64& value)
	{
		hld::BaseContainerFunctions::SetVector(this, id, &value);
	}
	void SetLink(ostrid::Int32 id, HLDAtomGoal* atom) { hld::BaseContainerFunctions::SetLink(this, id, atom); }
	void SetData(ostrid::Int32 id, const GeData& value) { hld::BaseContainerFunctions::SetData(this, id, &value); }

	// Getters answer the default when the container has no value of that type for the id.
	ostrid::Float GetFloat(ostrid::Int32 id, ostrid::Float preset = 0.0) const
	{
		return hld::BaseContainerFunctions::GetFloat(this, id, preset);
	}
	ostrid::Bool GetBool(ostrid::Int32 id, ostrid::Bool preset = false) const
	{
		return hld::BaseContainerFunctions::GetBool(this, id, preset);
	}
	ostrid::Int32 GetInt32(ostrid::Int32 id, ostrid::Int32 preset = 0) const
	{
		return hld::BaseContainerFunctions::GetInt32(this, id, preset);
	}
	ostrid::Int64 GetInt64(ostrid::Int32 id, ostrid::Int64 preset = 0) const
	{
		return hld::BaseContainerFunctions::GetInt64(this, id, preset);
	}
	// An integer entry as a 64-bit word.
	ostrid::UInt64 GetWord(ostrid::Int32 id, ostrid::UInt64 preset = 0) const
	{
		return hld::BaseContainerFunctions::GetWord(this, id, preset);
	}
	ostrid::String GetString(ostrid::Int32 id, const ostrid::String& preset = ostrid::String()) const
	{
		ostrid::String result;
		hld::BaseContainerFunctions::GetString(this, &result, id, &preset);
		return result;
	}
	Filename GetFilename(ostrid::Int32 id) const { return GetFilename(id, Filename()); }
	Filename GetFilename(ostrid::Int32 id, const Filename& preset) const
	{
		Filename result;
		hld::BaseContainerFunctions::GetFilename(this, &result, id, &preset);
		return result;
	}
	BaseTime GetTime(ostrid::Int32 id, const BaseTime& preset = BaseTime()) const
	{
		BaseTime result;
		hld::BaseContainerFunctions::GetTime(this, &result, id, &preset);
		return result;
	}
	Vector64 GetVector(ostrid::Int32 id, const Vector64& preset = Vector64()) const
	{
		Vector64 result;
		hld::BaseContainerFunctions::GetVector(this, &result, id, &preset);
		return result;
	}
	// A copy of the sub-container; empty when there is none.
	BaseContainer GetContainer(ostrid::Int32 id) const
	{
		BaseContainer result;
		hld::BaseContainerFunctions::GetContainer(this, &result, id);
		return result;
	}

	// The sub-container inside this one; null when absent. It belongs to this container.
	BaseContainer* GetContainerInstance(ostrid::Int32 id)
	{
		return hld::BaseContainerFunctions::GetContainerInstance(this, id);
	}
	const BaseContainer* GetContainerInstance(ostrid::Int32 id) const
	{
		return hld::BaseContainerFunctions::GetContainerInstance(this, id);
	}
	// The host's second form of the same look-up.
	BaseContainer* GetContainerInstance61(ostrid::Int32 id)
	{
		return hld::BaseContainerFunctions::GetContainerInstance61(this, id);
	}

	// The linked node resolved in `document`; null when absent, unresolved there, or not of the instance type.
	BaseList2D* GetLink(ostrid::Int32 id, const BaseDocument* document, ostrid::Int32 instanceType = 0) const
	{
		return hld::BaseContainerFunctions::GetLink(this, id, document, instanceType);
	}
	BaseList2D* GetObjectLink(ostrid::Int32 id, const BaseDocument* document) const;
	BaseList2D* GetLink5702(ostrid::Int32 id, const BaseDocument* document) const;
	// The link of an entry; null when the entry is absent or holds no link.
	BaseLink* GetBaseLink(ostrid::Int32 id) const;
	// The custom data of an entry; null when the entry is absent or of another type.
	CustomDataType* GetCustomDataType(ostrid::Int32 id, ostrid::Int32 type) const;

	const GeData* GetData(ostrid::Int32 id) const { return hld::BaseContainerFunctions::GetData(this, id); }
	// Null when absent.
	GeData* GetDataPointer(ostrid::Int32 id) const { return hld::BaseContainerFunctions::GetDataPointer(this, id); }
	// The value type of an entry; 0 when absent.
	ostrid::Int32 GetType(ostrid::Int32 id) const;

	// Stores the entry clamped to [min, max], the lower bound applied first; an absent entry counts as 0.
	void ClampFloat(ostrid::Int32 id, ostrid::Float min, ostrid::Float max);
	void ClampVector(ostrid::Int32 id, const Vector64& min, const Vector64& max);

private:
	void* _record[4] = {};
};
static_assert(sizeof(BaseContainer) == 32);

// Walks a container's entries in the host's order. The container must not change while it is browsed.
class BrowseContainer
{
public:
	// A null container has no entries.
	explicit BrowseContainer(const BaseContainer* container);

	// The next entry; false, with the outputs untouched, once every entry was delivered.
	ostrid::Bool GetNext(ostrid::Int32* id, GeData** value);
	// Starts again from the first entry.
	void Reset();

private:
	const BaseContainer* _container;
	void* _position;
};
static_assert(sizeof(BrowseContainer) == 16);
