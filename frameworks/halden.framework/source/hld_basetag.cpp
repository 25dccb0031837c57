#include "hld_basetag.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

namespace
{
template <typename T>
void FreeAndClear(T*& tag)
{
	BaseList2D* node = tag;
	tag = nullptr;
	BaseList2D::Free(node);
}
} // namespace

void BaseTag::Free(BaseTag*& tag)
{
	FreeAndClear(tag);
}

void VariableTag::Free(VariableTag*& tag)
{
	FreeAndClear(tag);
}

void UVWTag::Free(UVWTag*& tag)
{
	FreeAndClear(tag);
}
