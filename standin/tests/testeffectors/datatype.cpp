#include "datatype.h"

#include "hld_basecontainer.h"
#include "hld_customdatatype.h"

namespace
{

using ostrid::Int32;
using namespace testeffectors;

const ostrid::SourceLocation ALLOCATION{"standin/tests/testeffectors/datatype.cpp", 20, nullptr};

class TestDataType : public CustomTypeClass
{
public:
	Int32 GetId() override { return TEST_DATATYPE_ID; }
	Int32 GetResourceTypeId() override { return TEST_RESOURCETYPE_ID; }
	void FillDefaults(BaseContainer* settings) override
	{
		if (settings != nullptr)
			settings->SetFloat(TEST_DEFAULT_ID, TEST_DEFAULT_VALUE);
	}
};

// Registered under the resource type id: a plug-in id is unique in the host, and the custom type holds the data type
// id already.
class TestResourceDataType : public ResourceDataTypeClass
{
public:
	using ResourceDataTypeClass::ResourceDataTypeClass;

	Int32 GetId() override { return TEST_RESOURCETYPE_ID; }
};

} // namespace

ostrid::Bool RegisterTestDataTypes()
{
	if (!RegisterCustomDataType(ostrid::String("Test effector data"), 0, NewDataTypeClass<TestDataType>(ALLOCATION), 0))
		return false;
	const CustomDataTypeRegistration* wrapped = FindDataTypeRegistration(TEST_DATATYPE_ID);
	return RegisterResourceDataType(ostrid::String("Test effector data resource"), 0,
									NewDataTypeClass<TestResourceDataType>(ALLOCATION, TEST_RESOURCETYPE_ID, wrapped),
									0);
}
