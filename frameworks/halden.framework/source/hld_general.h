// General host functions.
#pragma once

#include "hldos.h"

enum PLUGINTYPE : ostrid::Int32
{
	PLUGINTYPE_COMMAND = 4,
	PLUGINTYPE_OBJECT = 5,
	PLUGINTYPE_VIDEOPOST = 8,
	PLUGINTYPE_SCENEHOOK = 10,
	PLUGINTYPE_NODE = 11,
};

// Hands a registration record to the host, with this build's API floor in front; true when the host accepted it.
ostrid::Bool GeRegisterPlugin(PLUGINTYPE type, ostrid::Int32 id, const ostrid::String& name, void* record,
							  ostrid::Int32 recordSize);
