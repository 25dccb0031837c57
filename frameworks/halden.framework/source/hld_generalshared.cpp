// The general functions that the object, scene-hook and dialog units of every generation reach: at the numbers every table that
// has them shares with 23000, or, for the view colour, in the form without the Bool where the generation has that.
#include "hld_general.h"

#include "hldos_generations.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int32;

Vector64 GetViewColor(Int32 colorId, Bool flag)
{
	Vector64 color;
	// The 20004 entry takes no Bool (its difference row); the later ones do.
	if constexpr (hld::generations::THIS_GENERATION.viewColorTakesBool)
		hld::GeneralFunctions::GetViewColor(&color, colorId, flag);
	else
		hld::api20004::GeneralFunctions::GetViewColor(&color, colorId);
	return color;
}

void GePrint(const ostrid::String& text)
{
	hld::GeneralFunctions::Print(&text);
}

HostPlugin* FindPlugin(Int32 id, PLUGINTYPE type)
{
	return hld::GeneralFunctions::FindPlugin(id, type);
}

Bool SendModelingCommand(Int32 command, ModelingCommandData* data)
{
	return hld::GeneralFunctions::SendModelingCommand(command, data);
}

void NotifyInteractionStart()
{
	hld::GeneralFunctions::NotifyInteractionStart(1, true, true);
}

void NotifyInteractionStartPlain()
{
	hld::GeneralFunctions::NotifyInteractionStart(1, false, false);
}

void ShowValueRangeError(Int32 range, ostrid::Float minimum, ostrid::Float maximum, Int32 format)
{
	hld::GeneralFunctions::ShowValueRangeError(range, minimum, maximum, format);
}
