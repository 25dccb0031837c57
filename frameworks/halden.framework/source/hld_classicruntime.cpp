// The runtime of the bridge-only generations (14000 to 19000): what the framework generations take from the core
// framework, done here through the host table's classic entries. Every block comes from the classic allocation;
// there are no module records.
#include "hld_baseplugin.h"
#include "hld_classicmemory.h"
#include "hld_general.h"
#include "hld_nodeplugin.h"
#include "hld_pmain.h"
#include "hldos_generations.h"

static_assert(hld::generations::THIS_GENERATION.runtime == hld::generations::Runtime::BRIDGE_ONLY,
			  "the classic runtime belongs to the bridge-only builds");

namespace
{

namespace general = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::GeneralFunctions;
namespace filename = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::FilenameFunctions;

constexpr const ostrid::Char PATH_FILE[] = "frameworks/halden.framework/source/hld_pmain.cpp";
constexpr ostrid::Int32 PATH_LINE = 48;

// The path record is the host's: built and destroyed through its file-name entries, its bytes never read here.
void DestroyPathRecord(void* record)
{
	filename::Destruct(static_cast<Filename*>(record));
}

// Destroys without freeing: the classic free gives the block back after this returns.
void RunDestructor(void* object)
{
	static_cast<BaseData*>(object)->~BaseData();
}

} // namespace

namespace hld
{

Filename* NewPathRecord(const Filename* hostPath)
{
	auto* record = static_cast<Filename*>(
		classicmemory::AllocClear(generations::THIS_GENERATION.pathRecordBytes, PATH_FILE, PATH_LINE));
	if (record == nullptr)
		return nullptr;
	filename::Construct(record);
	filename::CopyTo(hostPath, record);
	return record;
}

void DeletePathRecord(Filename* record)
{
	classicmemory::FreeWithDestructor(record, &DestroyPathRecord);
}

} // namespace hld

void BaseData::operator delete(void* block)
{
	hld::classicmemory::Free(block);
}

void DestroyBaseData(BaseData* data)
{
	hld::classicmemory::FreeWithDestructor(data, &RunDestructor);
}

void DestroyNodeData(NodeData* data)
{
	DestroyBaseData(data);
}

ostrid::Bool GeRegisterPlugin(PLUGINTYPE type, ostrid::Int32 id, const ostrid::String& name, void* record,
							  ostrid::Int32 recordSize)
{
	static_assert(hld::generations::THIS_GENERATION.registrationEntry == 45);
	return general::RegisterPlugin(hld::API_FLOOR, static_cast<ostrid::Int32>(type), id, &name, record, recordSize);
}
