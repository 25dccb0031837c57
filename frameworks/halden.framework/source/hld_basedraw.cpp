/*
 * Out-of-line members of BaseView and BaseDraw: the two projections pass the view and their
 * reference point and direction or normal by address to the host entries, and ReadParameter reads
 * one view parameter by value.
 */
#include "hld_basedraw.h"

#include "hld_description.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

Vector64* BaseView::ProjectPointOnLine(Vector64* result, const Vector64& linePoint, const Vector64& lineDirection,
									   ostrid::Float64 mouseX, ostrid::Float64 mouseY, ostrid::Float64* offset,
									   ostrid::Int32* error)
{
	// The offset and error pointers go to the host as given, null included.
	return hld::BaseViewFunctions::ProjectPointOnLine(result, this, &linePoint, &lineDirection, mouseX, mouseY, offset,
													  error);
}

Vector64* BaseView::ProjectPointOnPlane(Vector64* result, const Vector64& planePoint, const Vector64& planeNormal,
										ostrid::Float64 mouseX, ostrid::Float64 mouseY, ostrid::Int32* error)
{
	return hld::BaseViewFunctions::ProjectPointOnPlane(result, this, &planePoint, &planeNormal, mouseX, mouseY, error);
}

GeData BaseDraw::ReadParameter(ostrid::Int32 id)
{
	GeData result;
	{
		const DescID descId(id);
		GetParameter(descId, result, DESCFLAGS_GET_NONE);
	}
	return result;
}
