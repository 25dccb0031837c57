// The host's ids, each declared once: the hld_main and plug-in messages, plug-in and registry types, object, instance,
// tag, value and data types, node messages and the containers of host messages, dirty flags, object info bits, node
// bits, modelling commands, and the parameters of host nodes that plug-ins read. The host bridge, the stand-in host
// and the plug-ins take them from here. Ids whose meaning only the host knows are named by their number.
#pragma once

#include "ostrid/apibase.h"

// ---- hld_main ----

enum HLDMAIN : ostrid::Int32
{
	HLDMAIN_INITSYS = 1,
	HLDMAIN_START = 2,
	HLDMAIN_END = 3,
	HLDMAIN_QUERYVERSION = 4,
	HLDMAIN_MESSAGE = 6,
};

// The plug-in message (hld_main message 6) after which a plug-in initialises its global resource.
inline constexpr ostrid::Int32 PLUGINMESSAGE_INITRESOURCE = 1;

// ---- the host's registries ----

enum PLUGINTYPE : ostrid::Int32
{
	PLUGINTYPE_COMMAND = 4,
	PLUGINTYPE_OBJECT = 5,
	PLUGINTYPE_VIDEOPOST = 8,
	PLUGINTYPE_SCENEHOOK = 10,
	PLUGINTYPE_NODE = 11,
	PLUGINTYPE_BITMAPSAVER = 14,
	PLUGINTYPE_CUSTOMDATATYPE = 19,
	PLUGINTYPE_RESOURCEDATATYPE = 20,
	PLUGINTYPE_FALLOFF = 33,
};

enum REGISTRYTYPE : ostrid::Int32
{
	REGISTRYTYPE_LIBRARY = 17,
	// Registered data types; each entry's data begins with the Int32 data type id.
	REGISTRYTYPE_DATATYPE = 27,
};

// ---- node types ----

// Object types. An instance object stands for the object its parameter INSTANCEOBJECT_REFERENCE links.
inline constexpr ostrid::Int32 Opolygon = 5100;
inline constexpr ostrid::Int32 O5103 = 5103;
inline constexpr ostrid::Int32 OBJECT_INSTANCE = 5126;
inline constexpr ostrid::Int32 O5137 = 5137;
// The empty group: what a generator gives when it cannot build, and the root of a hierarchy clone.
inline constexpr ostrid::Int32 Onull = 5140;

// Instance types of the link look-ups.
inline constexpr ostrid::Int32 INSTANCETYPE_OBJECT = 5155;
// What every object with points of its own answers to: polygons, splines and point-object plug-ins.
inline constexpr ostrid::Int32 INSTANCETYPE_POINTOBJECT = 5156;
inline constexpr ostrid::Int32 INSTANCETYPE_5702 = 5702;

// Tag types. Points, polygons and tangents are the element arrays of point, polygon and spline objects.
inline constexpr ostrid::Int32 Tpoint = 5600;
inline constexpr ostrid::Int32 Tpolygon = 5604;
inline constexpr ostrid::Int32 Tphong = 5612;
inline constexpr ostrid::Int32 T5616 = 5616;
inline constexpr ostrid::Int32 Ttangent = 5617;
inline constexpr ostrid::Int32 Tuvw = 5671;
inline constexpr ostrid::Int32 T5672 = 5672;
inline constexpr ostrid::Int32 T5682 = 5682;
inline constexpr ostrid::Int32 T5690 = 5690;
inline constexpr ostrid::Int32 T5711 = 5711;
inline constexpr ostrid::Int32 T1001149 = 1001149;
inline constexpr ostrid::Int32 T1007579 = 1007579;
inline constexpr ostrid::Int32 T431000045 = 431000045;

// Value types the framework relies on; the host numbers the others.
enum GEDATATYPE : ostrid::Int32
{
	GEDATATYPE_NONE = 0,
	GEDATATYPE_INT32 = 15,
	GEDATATYPE_FLOAT = 19,
	GEDATATYPE_POINTER = 23,
};

// The one data type whose links SetLinkParameter stores.
inline constexpr ostrid::Int32 DATATYPE_1001073 = 1001073;
// The custom data type that CompareCustomData2117 takes from its nodes.
inline constexpr ostrid::Int32 DATATYPE_200000275 = 200000275;

// ---- messages ----

// Node messages (HLDAtom::Message). An object is sent MSG_5 after its elements changed.
inline constexpr ostrid::Int32 MSG_5 = 5;
// Before an edit of the node; the data is a DocumentMessageData (hld_basedocument.h).
inline constexpr ostrid::Int32 MSG_16 = 16;
// A description command such as a button; the data is a DescriptionCommand (hld_description.h).
inline constexpr ostrid::Int32 MSG_18 = 18;
inline constexpr ostrid::Int32 MSG_22 = 22;
inline constexpr ostrid::Int32 MSG_23 = 23;
inline constexpr ostrid::Int32 MSG_1054802 = 1054802;

// The host message of the command functions ('CMci'), the containers it carries, and the host's information
// container ('gOGL').
inline constexpr ostrid::Int32 MESSAGE_COMMAND = 1129145193;
inline constexpr ostrid::Int32 COMMAND_RUN = 200000023;
inline constexpr ostrid::Int32 COMMAND_SUBID = 300001036;
inline constexpr ostrid::Int32 COMMAND_NAME = 200000033;
inline constexpr ostrid::Int32 COMMAND_HELP = 200000234;
inline constexpr ostrid::Int32 COMMAND_ENABLED = 200000035;
inline constexpr ostrid::Int32 COMMAND_CHECKED = 300000115;
inline constexpr ostrid::Int32 CONTAINER_HOST_INFO = 1733248844;

// Input state: the keyboard device ('keyb'), the entry of its state that holds the key held ('ipca'), and the code of
// the ESC key there.
inline constexpr ostrid::Int32 INPUT_DEVICE_KEYBOARD = 1801812322;
inline constexpr ostrid::Int32 INPUT_CHANNEL = 1768973153;
inline constexpr ostrid::Int32 KEY_ESC = 61723;

// Entries of a dialog element's message that say it does not concern the element's value alone ('mest', 'medr'): a
// multi-edit merge takes the value only while both are 0.
inline constexpr ostrid::Int32 DIALOG_MESSAGE_MEST = 1835365236;
inline constexpr ostrid::Int32 DIALOG_MESSAGE_MEDR = 1835361394;

// ---- flags and bits ----

enum DIRTYFLAGS : ostrid::Int32
{
	DIRTYFLAGS_NONE = 0,
	DIRTYFLAGS_MATRIX = 2,
	DIRTYFLAGS_DATA = 4,
	DIRTYFLAGS_CACHE = 8,
	DIRTYFLAGS_CHILDREN = 32,
	DIRTYFLAGS_ALL = -1,
};

enum HDIRTYFLAGS : ostrid::Int32
{
	HDIRTYFLAGS_ALL = -1,
};

// Info bits of object plug-ins and objects. An object plug-in's info selects the record entries it gets; a spline
// object's info has OBJECTINFO_SPLINECONTOUR.
inline constexpr ostrid::Int32 OBJECTINFO_MODIFIER = 1;
inline constexpr ostrid::Int32 OBJECTINFO_GENERATOR = 4;
inline constexpr ostrid::Int32 OBJECTINFO_8 = 8;
inline constexpr ostrid::Int32 OBJECTINFO_PARTICLEMODIFIER = 0x20;
inline constexpr ostrid::Int32 OBJECTINFO_SPLINECONTOUR = 0x80;
// The plug-in's objects are point objects: they keep points of their own.
inline constexpr ostrid::Int32 OBJECTINFO_POINTOBJECT = 0x800;

// The node bit the cache walk carries over from an object's related object.
inline constexpr ostrid::Int32 NBIT_CACHE_MARK = 94;

// ---- modelling commands ----

// Commands and the entries of their settings containers.
inline constexpr ostrid::Int32 MCOMMAND_245 = 245;
inline constexpr ostrid::Int32 MCOMMAND_200000060 = 200000060;
inline constexpr ostrid::Int32 MCOMMAND_200000061 = 200000061;
inline constexpr ostrid::Int32 MDATA_OPTION_2141 = 2141;
inline constexpr ostrid::Int32 MDATA_PHASE_2162 = 2162;

// ---- parameters of host nodes ----

inline constexpr ostrid::Int32 SPLINEOBJECT_TYPE = 1000;
inline constexpr ostrid::Int32 SPLINEOBJECT_CLOSED = 1002;
inline constexpr ostrid::Int32 PHONGTAG_PHONG_ANGLELIMIT = 1001;
inline constexpr ostrid::Int32 PHONGTAG_PHONG_ANGLE = 1002;
inline constexpr ostrid::Int32 PHONGTAG_PHONG_USEEDGES = 1003;
inline constexpr ostrid::Int32 INSTANCEOBJECT_REFERENCE = 1001;
// A node's custom data of type DATATYPE_200000275.
inline constexpr ostrid::Int32 NODE_CUSTOMDATA_2117 = 2117;

// The document settings.
enum DOCUMENT_SETTING : ostrid::Int32
{
	DOCUMENT_TIME = 1000,
	DOCUMENT_FPS = 1001,
	DOCUMENT_MINTIME = 1002,
	DOCUMENT_MAXTIME = 1003,
	DOCUMENT_TIME1004 = 1004,
	DOCUMENT_TIME1005 = 1005,
	DOCUMENT_FLOAT1006 = 1006,
	DOCUMENT_FLAG1007 = 1007,
	DOCUMENT_FILENAME1012 = 1012,
	DOCUMENT_FILENAME1013 = 1013,
	DOCUMENT_FLAG1018 = 1018,
	DOCUMENT_MODE1019 = 1019,
	DOCUMENT_INT1020 = 1020,
};
