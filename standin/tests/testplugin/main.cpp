// A small plug-in for the stand-in's own tests: it starts, registers one record and answers messages, so that the
// entry point and the binding are exercised through a real dlopen.
#include "hld_basebitmap.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
#include "hld_library.h"
#include "hld_pmain.h"
#include "hld_resource.h"
#include "hld_string.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <cstring>

OSTRID_PLUGIN_MODULE("net.ostridexample.support.single_plugins.hld_testplugin",
					 ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"),
					 ostrid::LiteralId::Of("net.ostrid.geom.framework"),
					 ostrid::LiteralId::Of("net.ostrid.mesh_misc.framework"))

namespace
{

constexpr ostrid::Int32 TEST_PLUGIN_ID = 1000001;

// Messages the tests send through hld_main message 6; each answers true or false.
enum TestMessage : ostrid::Int32
{
	ANSWER_TRUE = 1,         // what a plug-in answers to the host's first message, after initialising its resource
	ANSWER_FALSE = 3,
	PATH_IS_STORED = 2,      // the entry point kept the plug-in path
	PLUGIN_PATH = 4,         // writes GeGetPluginPath into the host's buffer of PATH_BUFFER bytes
	STARTUP_PATH = 5,        // writes GeGetStartupPath there
	LOAD_STRING = 10,        // fills the host's StringRequest from the plug-in's string resources
	REGISTER_ICON = 11,      // loads the IconRequest's file from res/ and registers it with the icon library
	PLUGIN_END_CALLS = 1000, // 1000 + n: PluginEnd has run n times
};

constexpr ostrid::Int PATH_BUFFER = 4096;

int g_endCalls = 0;

// The path's text, zero-terminated; false when it does not fit.
ostrid::Bool CopyPath(const Filename& path, void* buffer)
{
	const ostrid::CString text(path.GetString());
	ostrid::Int length = 0;
	const ostrid::Char* characters = text.GetInternalData(length);
	if (buffer == nullptr || length >= PATH_BUFFER)
		return false;
	if (length > 0)
		std::memcpy(buffer, characters, static_cast<size_t>(length));
	static_cast<ostrid::Char*>(buffer)[length] = 0;
	return true;
}

// A string the host asks for: GeLoadString of the id with `count` parameters, its text written back as UTF-8.
struct StringRequest
{
	ostrid::Int32 id;
	ostrid::Int32 count;
	const ostrid::Char* parameters[2];
	ostrid::Char text[256];
};

// An icon the host asks the plug-in to register: the whole image of `file` under `iconId`.
struct IconRequest
{
	ostrid::Int32 iconId;
	const ostrid::Char* file;
	ostrid::Float pixelRatio;
};

ostrid::Bool LoadString(StringRequest* request)
{
	const ostrid::String first(request->parameters[0]);
	const ostrid::String second(request->parameters[1]);
	ostrid::String text;
	if (request->count == 0)
		text = GeLoadString(request->id);
	else if (request->count == 1)
		text = GeLoadString(request->id, first);
	else
		text = GeLoadString(request->id, first, second);
	request->text[0] = 0;
	ostrid::Char* characters = CopyToNewCString(text, STRINGENCODING_UTF8);
	if (characters == nullptr)
		return true;
	const size_t length = std::strlen(characters);
	const ostrid::Bool fits = length < sizeof(request->text);
	if (fits)
		std::memcpy(request->text, characters, length + 1);
	ostrid::hostif::System::Free(characters);
	return fits;
}

// The AutoBitmap frees the plug-in's bitmap on return: the icon library keeps a copy of its own.
ostrid::Bool RegisterResourceIcon(const IconRequest* request)
{
	const AutoBitmap icon(ostrid::String(request->file), request->pixelRatio);
	BaseBitmap* bitmap = icon;
	return bitmap != nullptr &&
		   RegisterIcon(request->iconId, bitmap, 0, 0, bitmap->GetBw(), bitmap->GetBh(), static_cast<ICONFLAG>(1));
}

struct TestRecord
{
	ostrid::Int32 words[8];
};

} // namespace

ostrid::Bool PluginStart()
{
	TestRecord record{{1, 2, 3, 4, 5, 6, 7, 8}};
	return GeRegisterPlugin(PLUGINTYPE_NODE, TEST_PLUGIN_ID, ostrid::String(), &record, sizeof(record));
}

void PluginEnd()
{
	++g_endCalls;
}

ostrid::Bool PluginMessage(ostrid::Int32 id, void* data)
{
	switch (id)
	{
		case PLUGIN_PATH:
			return CopyPath(GeGetPluginPath(), data);
		case STARTUP_PATH:
			return CopyPath(GeGetStartupPath(), data);
		case ANSWER_TRUE:
			resource.Init();
			return true;
		case LOAD_STRING:
			return LoadString(static_cast<StringRequest*>(data));
		case REGISTER_ICON:
			return RegisterResourceIcon(static_cast<const IconRequest*>(data));
		case PATH_IS_STORED:
			return hld::path_storage != nullptr;
		case ANSWER_FALSE:
			return false;
		default:
			return id >= PLUGIN_END_CALLS && id - PLUGIN_END_CALLS == g_endCalls;
	}
}
