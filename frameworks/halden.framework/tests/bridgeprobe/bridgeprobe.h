// What a test hands the bridge probe (main.cpp) with hld_main message 6: the id says which of the bridge's general
// wrappers the library calls, as its generation's build calls it, and the request carries the arguments and takes the
// answer. Plain words only: the test and the library are built for different generations.
#pragma once

namespace bridgeprobe
{

enum Call : int
{
	ACTIVE_DOCUMENT = 1000701, // GetActiveDocument into `document`
	STATUS_TEXT,			   // the status-bar text `text`
	OPEN_URL,				   // the address `text` opened
	PRINT,					   // GePrint of `text`
	VIEW_COLOR,				   // GetViewColor(colour, flag) into `answer`
};

struct Request
{
	const char* text = nullptr;
	int colour = 0;
	bool flag = false;
	void* document = nullptr;
	double answer[3] = {};
};

} // namespace bridgeprobe
