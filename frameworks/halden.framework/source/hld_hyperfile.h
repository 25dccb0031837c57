// The host's files of typed records, reached by pointer. A file the host hands to a node's Read or Write stays the
// host's.
#pragma once

#include "hldos.h"

class HyperFile
{
public:
	HyperFile() = delete;
	~HyperFile() = delete;

	// Hands the pointer and the value to the host's channel function with this file; the host's answer.
	ostrid::Int PassToChannel(void* data, ostrid::Int32 value)
	{
		return hld::ChannelFunctions::PassToChannel(data, value, this);
	}
};
