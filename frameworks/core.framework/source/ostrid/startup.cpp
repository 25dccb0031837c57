/*
 * Before the host binds its interfaces, puts local placeholder functions into the Free,
 * RemoveWeakReference and PrivateHandleUnreferencedType slots of three host method tables, and
 * records the zero block's address. RunStartupHooks performs these steps and then builds the first
 * data-type entry. WriteStartupPlaceholders can also be called on its own to restore the three
 * slots.
 */
#include "startup.h"

#include "console.h"
#include "datatype.h"
#include "interfaces.h"
#include "module.h"

#include <type_traits>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::WeakRefServices::reference.header,
	&::ostrid::hostif::DataTypeLib::reference.header)

namespace ostrid
{

const void* g_sharedZeroBlock = nullptr;

void UnboundFree(void* block)
{
	if (block != nullptr)
		ReportStop(__FILE__, __LINE__);
}

void UnboundRemoveWeakReference(void*)
{
}

void UnboundHandleUnreferencedType(const DataTypeObject*)
{
}

// Each placeholder's type must match its slot's caller function type, because the slot stores it
// as void* and callers cast it back to that type before calling.
static_assert(std::is_same_v<decltype(&UnboundFree), hostif::System::Free_Caller::Function>);
static_assert(std::is_same_v<decltype(&UnboundRemoveWeakReference),
							 hostif::WeakRefServices::RemoveWeakReference_Caller::Function>);
static_assert(std::is_same_v<decltype(&UnboundHandleUnreferencedType),
							 hostif::DataTypeLib::PrivateHandleUnreferencedType_Caller::Function>);

void WriteStartupPlaceholders()
{
	hostif::System::table[hostif::System::SLOT_Free] = reinterpret_cast<void*>(&UnboundFree);
	hostif::WeakRefServices::table[hostif::WeakRefServices::SLOT_RemoveWeakReference] =
		reinterpret_cast<void*>(&UnboundRemoveWeakReference);
	hostif::DataTypeLib::table[hostif::DataTypeLib::SLOT_PrivateHandleUnreferencedType] =
		reinterpret_cast<void*>(&UnboundHandleUnreferencedType);
}

void RunStartupHooks()
{
	g_sharedZeroBlock = g_zeroBlock;
	WriteStartupPlaceholders();
	BuildFirstDataTypeEntry();
}

} // namespace ostrid
