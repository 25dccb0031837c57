// A plug-in library without classes whose messages each call one of the bridge's general wrappers, built for the
// generations whose general table holds those entries elsewhere than 23000's, or in another form: the tests load each
// build through the stand-in with its generation's table and see which entry the call reached.
#include "bridgeprobe.h"

#include "hld_basedocument.h"
#include "hld_general.h"
#include "hld_pmain.h"

ostrid::Bool PluginStart()
{
	return true;
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(ostrid::Int32 id, void* data)
{
	auto* request = static_cast<bridgeprobe::Request*>(data);
	switch (id)
	{
		case bridgeprobe::ACTIVE_DOCUMENT:
			request->document = GetActiveDocument();
			return true;
		case bridgeprobe::STATUS_TEXT:
		{
			const ostrid::String text(request->text);
			hld::GeneralFunctions::SetStatusBarText(&text);
			return true;
		}
		case bridgeprobe::OPEN_URL:
		{
			const ostrid::String address(request->text);
			hld::GeneralFunctions::OpenUrl(&address);
			return true;
		}
		case bridgeprobe::PRINT:
			GePrint(ostrid::String(request->text));
			return true;
		case bridgeprobe::VIEW_COLOR:
		{
			const Vector64 colour = GetViewColor(request->colour, request->flag);
			request->answer[0] = colour.x;
			request->answer[1] = colour.y;
			request->answer[2] = colour.z;
			return true;
		}
		default:
			return false;
	}
}
