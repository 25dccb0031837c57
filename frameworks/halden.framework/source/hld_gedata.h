// The host's variant value: a 16-byte record of fixed layout. The framework builds the plain types itself (Int32 and
// Bool as type 15, Float as type 19); every other type is built and read by the host, which may hang data of its own
// on the record. Whatever built it, the record is released through the host before its space is reused.
#pragma once

#include "hld_ids.h"
#include "hldos.h"

#include <cstddef>

class GeData
{
public:
	GeData() = default;
	explicit GeData(ostrid::Int32 value) { WriteInt32(value); }
	explicit GeData(ostrid::Bool value) { WriteInt32(value ? 1 : 0); }
	explicit GeData(ostrid::Float value) { WriteFloat(value); }
	GeData(const GeData& source);
	GeData& operator=(const GeData& source);
	~GeData() { Free(); }

	// Releases the host's data and leaves an empty value. Without the host's table there is nothing to release.
	void Free();

	ostrid::Int32 GetType() const { return hld::GeDataFunctions::GetType(this); }
	ostrid::Bool operator==(const GeData& other) const { return hld::GeDataFunctions::Compare(this, &other); }
	ostrid::Bool operator!=(const GeData& other) const { return !(*this == other); }

	void SetInt32(ostrid::Int32 value)
	{
		Free();
		WriteInt32(value);
	}
	void SetBool(ostrid::Bool value) { SetInt32(value ? 1 : 0); }
	void SetFloat(ostrid::Float value)
	{
		Free();
		WriteFloat(value);
	}
	void SetFilename(const Filename& value) { hld::GeDataFunctions::SetFilename(this, &value); }
	void SetTime(const BaseTime& value) { hld::GeDataFunctions::SetTime(this, &value); }
	void SetCustomDataType(ostrid::Int32 type, const CustomDataType& data)
	{
		hld::GeDataFunctions::SetCustomDataType(this, type, &data);
	}

	ostrid::Int32 GetInt32() const { return hld::GeDataFunctions::GetInt32(this); }
	ostrid::Bool GetBool() const { return GetInt32() != 0; }
	ostrid::Float GetFloat() const { return hld::GeDataFunctions::GetFloat(this); }
	// The value of a type-23 value; only meaningful after GetType answered 23.
	void* GetPointer() const { return hld::GeDataFunctions::GetPointer(this); }
	const ostrid::String& GetString() const { return *hld::GeDataFunctions::GetString(this); }
	const Filename& GetFilename() const { return *hld::GeDataFunctions::GetFilename(this); }
	const BaseTime& GetTime() const { return *hld::GeDataFunctions::GetTime(this); }
	// Null when the value holds no container.
	BaseContainer* GetContainer() const { return hld::GeDataFunctions::GetContainer(this); }
	// Null when the value holds no link.
	BaseLink* GetBaseLink() const { return hld::GeDataFunctions::GetBaseLink(this); }
	// Null when the value is of another type.
	CustomDataType* GetCustomDataType(ostrid::Int32 type) const
	{
		return hld::GeDataFunctions::GetCustomDataType(this, type);
	}

	// The linked node resolved in `document`; null without a link, or when it does not resolve there.
	BaseList2D* GetLink(const BaseDocument* document, ostrid::Int32 instanceType = 0) const;
	// The same through the host's second resolution.
	BaseList2D* GetLinkVariant(const BaseDocument* document, ostrid::Int32 instanceType = 0) const;

private:
	void WriteInt32(ostrid::Int32 value);
	void WriteFloat(ostrid::Float value);

	ostrid::Int32 _type = GEDATATYPE_NONE;
	ostrid::Int32 _padding = 0;
	ostrid::UInt64 _payload = 0;

	friend struct GeDataLayout;
};

struct GeDataLayout
{
	static_assert(sizeof(GeData) == 16);
	static_assert(offsetof(GeData, _type) == 0);
	static_assert(offsetof(GeData, _payload) == 8);
};
