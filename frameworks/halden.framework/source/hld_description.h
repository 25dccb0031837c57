// Description ids and descriptions. A DescID is a record the description library initialises, copies, compares and
// frees; the framework only reserves its storage. A DescLevel is a plain record handled here. Without the library
// every operation answers its neutral value, and an id reads as having no levels.
#pragma once

#include "hld_basecontainer.h"
#include "hldlibraries.h"

class LocalResource;

struct DescLevel
{
	ostrid::Int32 id = 0;
	ostrid::Int32 dtype = 0;
	ostrid::Int32 creator = 0;

	DescLevel() = default;
	explicit DescLevel(ostrid::Int32 levelId) : id(levelId) {}
	DescLevel(ostrid::Int32 levelId, ostrid::Int32 dataType, ostrid::Int32 creatorId)
		: id(levelId), dtype(dataType), creator(creatorId)
	{
	}

	ostrid::Bool IsEmpty() const { return id == 0 && dtype == 0 && creator == 0; }

	// Equal ids; the empty level equals only itself; a data type or creator of 0 matches any.
	ostrid::Bool operator==(const DescLevel& other) const;
	ostrid::Bool operator!=(const DescLevel& other) const { return !(*this == other); }
};
static_assert(sizeof(DescLevel) == 12);

class DescID
{
public:
	DescID();
	DescID(const DescID& source);
	explicit DescID(ostrid::Int32 id);
	explicit DescID(const DescLevel& level);
	DescID(const DescLevel& first, const DescLevel& second);
	DescID(const DescLevel& first, const DescLevel& second, const DescLevel& third);
	// The library's id made from another and a value; a copy of the other when the library has no such entry.
	DescID(const DescID& source, ostrid::Int value);
	~DescID();
	DescID& operator=(const DescID& source);

	// False without the library.
	ostrid::Bool operator==(const DescID& other) const;
	ostrid::Bool operator!=(const DescID& other) const { return !(*this == other); }

	// The level at a position; the empty level past the end or without the library.
	const DescLevel& operator[](ostrid::Int32 position) const;
	void SetSingle(const DescLevel& level);
	void PushId(const DescLevel& level);

	// Levels before the first level of id 0, at most DESCID_MAX_DEPTH.
	ostrid::Int32 GetDepth() const;
	// True when every level of this id equals the level at the same position of `other`; `count` receives the number
	// of equal leading levels. An empty id is part of nothing.
	ostrid::Bool IsPartOf(const DescID& other, ostrid::Int32* count) const;

	// Ids the library derives from this one; without it, a one-level id of the empty level.
	DescID Derive224(ostrid::Int32 value) const;
	DescID Derive248(ostrid::Int value) const;
	// Lets the library change this id through a temporary it fills.
	DescID& Apply408(ostrid::Int value);
	void Entry208() { hld::LibDescription::DescIdEntry208(this); }
	// 0 without the library.
	ostrid::Int Query376(ostrid::Int value) const { return hld::LibDescription::DescIdQuery376(this, value); }
	ostrid::Int Query384(ostrid::Int value) const { return hld::LibDescription::DescIdQuery384(this, value); }
	ostrid::Int Query424() const { return hld::LibDescription::DescIdQuery424(this); }

private:
	// Storage only, for the library to fill.
	struct Unset
	{
	};
	explicit DescID(Unset) {}
	void BuildSingle(const DescLevel& level);

	alignas(8) ostrid::UChar _record[hld::DESCID_RECORD_SIZE] = {};
};
static_assert(sizeof(DescID) == hld::DESCID_RECORD_SIZE);

// A node type's parameter layout, kept by the host.
// The data of message 18: the description id of the command, such as a button, the user gave.
struct DescriptionCommand
{
	DescID id;
};

// The data of message 27, the host's request for a bitmap the description shows, such as a banner: the id of the
// element, and the bitmap the node answers with, which the host then owns (null when the node has none).
struct DescriptionBitmapRequest
{
	DescID id;					  // 0
	BaseBitmap* bitmap = nullptr; // 16
};
static_assert(sizeof(DescriptionBitmapRequest) == 24);

// The value of a bitmap button (custom data type 1001053): the node it belongs to and the parameter id it stands
// for. Plain words, so that the host can copy the value as bytes.
struct BitmapButtonValue
{
	static constexpr ostrid::Int32 TYPE = 1001053;

	BaseList2D* node = nullptr; // 0
	ostrid::Int32 id = 0;		// 8
	ostrid::Int32 reserved = 0; // 12
};
static_assert(sizeof(BitmapButtonValue) == 16);

class Description
{
public:
	Description() = delete;
	~Description() = delete;

	// Null without the library.
	static Description* Alloc() { return hld::LibDescription::Alloc(); }
	// Hands the description to the library and clears the pointer; nothing for null or without the library.
	static void Free(Description*& description);

	ostrid::Bool LoadDescription(ostrid::Int32 nodeType)
	{
		return hld::LibDescription::LoadDescription(this, nodeType);
	}
	// Adds or replaces an element with its settings in a group.
	ostrid::Bool SetParameter(const DescID& id, const BaseContainer& settings, const DescID& group)
	{
		return hld::LibDescription::SetParameter(this, &id, &settings, &group);
	}
	// The one element the host asks for; null when it wants every element.
	const DescID* GetSingleDescID() { return hld::LibDescription::GetSingleDescID(this); }
	// False at once for a null pointer.
	ostrid::Bool Entry32(void* pointer, ostrid::Bool flag);
};

// Registers a plug-in's description resource under its id; false without the library.
ostrid::Bool Description_Register(ostrid::Int32 pluginId, const ostrid::String& resourceName, LocalResource* resource);

namespace hld
{
// Lets the library fill `*result`; without the library `*result` becomes null.
void DescriptionEntry368(void** result, Int value);
} // namespace hld
