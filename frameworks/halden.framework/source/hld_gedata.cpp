/*
 * Implements GeData's out-of-line members: copies made by the host, a release that tolerates a
 * missing host table, the plain writes that fill the record directly, and link lookup through the
 * held BaseLink.
 */
#include "hld_gedata.h"

#include "hld_baselink.h"

#include <cstring>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

GeData::GeData(const GeData& source)
{
	hld::GeDataFunctions::CopyFrom(this, &source, nullptr);
}

GeData& GeData::operator=(const GeData& source)
{
	if (this != &source)
		hld::GeDataFunctions::CopyFrom(this, &source, nullptr);
	return *this;
}

void GeData::Free()
{
	// A value can outlive the host's table: a global released at unload, or one built before the first message.
	if (hld::t_HLDOS != nullptr && hld::t_HLDOS->GeDataFunctions != nullptr)
		hld::GeDataFunctions::Free(this);
}

void GeData::WriteInt32(ostrid::Int32 value)
{
	// No release happens here: the Set functions call Free first, and the constructors start from
	// an empty value.
	_type = GEDATATYPE_INT32;
	_padding = 0;
	// Going through the unsigned word zero-extends the payload, so -1 stores 0xFFFFFFFF in the low
	// half and zero in the high half.
	const ostrid::UInt32 word = static_cast<ostrid::UInt32>(value);
	_payload = word;
}

void GeData::WriteFloat(ostrid::Float value)
{
	_type = GEDATATYPE_FLOAT;
	_padding = 0;
	std::memcpy(&_payload, &value, sizeof(value));
}

BaseList2D* GeData::GetLink(const BaseDocument* document, ostrid::Int32 instanceType) const
{
	const BaseLink* link = GetBaseLink();
	return link != nullptr ? link->GetLink(document, instanceType) : nullptr;
}

BaseList2D* GeData::GetLinkVariant(const BaseDocument* document, ostrid::Int32 instanceType) const
{
	const BaseLink* link = GetBaseLink();
	return link != nullptr ? link->GetLinkVariant(document, instanceType) : nullptr;
}
