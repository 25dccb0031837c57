// The host's files of typed records, reached by pointer. Each record carries its kind, so a read of another kind
// fails instead of taking the bytes of the wrong value. A file the host hands to a node's Read or Write stays the
// host's.
#pragma once

#include "hld_basefile.h"
#include "hldos.h"

// The kind of a record.
enum HYPERFILEVALUE : ostrid::Int32
{
	HYPERFILEVALUE_NONE = 0,
	HYPERFILEVALUE_START = 1,
	HYPERFILEVALUE_STOP = 2,
	HYPERFILEVALUE_CSTOP = 3,
	HYPERFILEVALUE_CHAR = 11,
	HYPERFILEVALUE_UCHAR = 12,
	HYPERFILEVALUE_INT16 = 13,
	HYPERFILEVALUE_UINT16 = 14,
	HYPERFILEVALUE_INT32 = 15,
	HYPERFILEVALUE_UINT32 = 16,
	HYPERFILEVALUE_INT64 = 17,
	HYPERFILEVALUE_UINT64 = 18,
	HYPERFILEVALUE_FLOAT = 19,
	HYPERFILEVALUE_FLOAT64 = 20,
	HYPERFILEVALUE_BOOLEAN = 21,
	HYPERFILEVALUE_TIME = 22,
	HYPERFILEVALUE_VECTOR = 23,
	HYPERFILEVALUE_VECTOR64 = 24,
	HYPERFILEVALUE_MATRIX = 25,
	HYPERFILEVALUE_MATRIX64 = 26,
	HYPERFILEVALUE_VECTOR32 = 27,
	HYPERFILEVALUE_MATRIX32 = 28,
	HYPERFILEVALUE_FLOAT32 = 29,
	HYPERFILEVALUE_MEMORY = 128,
	HYPERFILEVALUE_IMAGE = 129,
	HYPERFILEVALUE_STRING = 130,
	HYPERFILEVALUE_FILENAME = 131,
	HYPERFILEVALUE_CONTAINER = 132,
	HYPERFILEVALUE_VECTOR_ARRAY_EX = 133,
	HYPERFILEVALUE_POLYGON_ARRAY_EX = 134,
	HYPERFILEVALUE_UINT16_ARRAY_EX = 135,
	HYPERFILEVALUE_PARTICLE_ARRAY_EX = 136,
	HYPERFILEVALUE_SREAL_ARRAY_EX = 137,
	HYPERFILEVALUE_ALIASLINK = 138,
	HYPERFILEVALUE_LMEMORY = 139,
	HYPERFILEVALUE_ARRAY = 140,
	HYPERFILEVALUE_UUID = 141,
};

// The element type of an array record.
enum HYPERFILEARRAY : ostrid::Int32
{
	HYPERFILEARRAY_CHAR = 1,
	HYPERFILEARRAY_WORD = 2,
	HYPERFILEARRAY_LONG = 3,
	HYPERFILEARRAY_LLONG = 4,
	HYPERFILEARRAY_SREAL = 5,
	HYPERFILEARRAY_LREAL = 6,
	HYPERFILEARRAY_REAL = 7,
};

class Filename;

// One wrapper per entry of the host's table, each one host call with the arguments unchanged. The entries named
// EntryN pass their words through (see hldos.def).
class HyperFile
{
public:
	HyperFile() = delete;
	~HyperFile() = delete;

	// A new closed file the caller frees with Free; null when the host has none.
	static HyperFile* Alloc() { return hld::HyperFileFunctions::Alloc(); }
	// Hands the host the address of the pointer (the host closes an open file and frees it), then clears the pointer.
	static void Free(HyperFile*& file);

	// Opens the file for reading or writing records under the ident: a file read must carry the same ident. Static
	// so that the file Alloc could not give can be handed on: a null file answers false without a host call.
	static ostrid::Bool Open(HyperFile* file, ostrid::Int32 ident, const Filename& name, FILEOPEN mode,
							 FILEDIALOG errorDialog);

	// Each write answers whether its record was written; each read whether it read a record of its kind, leaving
	// the target as it was when not. The float entries take a double: a word would arrive in the wrong register.
	ostrid::Bool Close() { return hld::HyperFileFunctions::Close(this); }
	ostrid::Int Entry2(ostrid::Int value) { return hld::HyperFileFunctions::Entry2(this, value); }
	ostrid::Int Entry3(ostrid::Int value) { return hld::HyperFileFunctions::Entry3(this, value); }
	ostrid::Int Entry4(ostrid::Int value) { return hld::HyperFileFunctions::Entry4(this, value); }
	ostrid::Int Entry5(ostrid::Int value) { return hld::HyperFileFunctions::Entry5(this, value); }
	ostrid::Bool WriteInt32(ostrid::Int32 value) { return hld::HyperFileFunctions::WriteInt32(this, value); }
	ostrid::Int Entry7(ostrid::Int value) { return hld::HyperFileFunctions::Entry7(this, value); }
	ostrid::Bool WriteFloat(ostrid::Float value) { return hld::HyperFileFunctions::WriteFloat(this, value); }
	ostrid::Int Entry9(ostrid::Float value) { return hld::HyperFileFunctions::Entry9(this, value); }
	ostrid::Int Entry10(ostrid::Float value) { return hld::HyperFileFunctions::Entry10(this, value); }
	ostrid::Bool WriteBool(ostrid::Bool value) { return hld::HyperFileFunctions::WriteBool(this, value); }
	ostrid::Int Entry12(ostrid::Int value) { return hld::HyperFileFunctions::Entry12(this, value); }
	ostrid::Int Entry13(ostrid::Int value) { return hld::HyperFileFunctions::Entry13(this, value); }
	ostrid::Int Entry14(ostrid::Int value) { return hld::HyperFileFunctions::Entry14(this, value); }
	ostrid::Int Entry15(ostrid::Int value) { return hld::HyperFileFunctions::Entry15(this, value); }
	ostrid::Int Entry16(ostrid::Int value) { return hld::HyperFileFunctions::Entry16(this, value); }
	ostrid::Int Entry17(ostrid::Int value) { return hld::HyperFileFunctions::Entry17(this, value); }
	ostrid::Int Entry18(ostrid::Int value) { return hld::HyperFileFunctions::Entry18(this, value); }
	ostrid::Int Entry19(ostrid::Int value) { return hld::HyperFileFunctions::Entry19(this, value); }
	ostrid::Int Entry20(ostrid::Int value) { return hld::HyperFileFunctions::Entry20(this, value); }
	ostrid::Bool WriteContainer(const BaseContainer* container)
	{
		return hld::HyperFileFunctions::WriteContainer(this, container);
	}
	ostrid::Int Entry22(ostrid::Int value1, ostrid::Int value2)
	{
		return hld::HyperFileFunctions::Entry22(this, value1, value2);
	}
	ostrid::Bool WriteInt64(ostrid::Int64 value) { return hld::HyperFileFunctions::WriteInt64(this, value); }
	ostrid::Int Entry24(void* value) { return hld::HyperFileFunctions::Entry24(this, value); }
	ostrid::Int Entry25(void* value) { return hld::HyperFileFunctions::Entry25(this, value); }
	ostrid::Int Entry26(void* value) { return hld::HyperFileFunctions::Entry26(this, value); }
	ostrid::Int Entry27(void* value) { return hld::HyperFileFunctions::Entry27(this, value); }
	ostrid::Bool ReadInt32(ostrid::Int32* value) { return hld::HyperFileFunctions::ReadInt32(this, value); }
	ostrid::Int Entry29(void* value) { return hld::HyperFileFunctions::Entry29(this, value); }
	ostrid::Bool ReadFloat(ostrid::Float* value) { return hld::HyperFileFunctions::ReadFloat(this, value); }
	ostrid::Int Entry31(void* value) { return hld::HyperFileFunctions::Entry31(this, value); }
	ostrid::Int Entry32(void* value) { return hld::HyperFileFunctions::Entry32(this, value); }
	ostrid::Bool ReadBool(ostrid::Bool* value) { return hld::HyperFileFunctions::ReadBool(this, value); }
	ostrid::Int Entry34(void* value) { return hld::HyperFileFunctions::Entry34(this, value); }
	ostrid::Int Entry35(void* value) { return hld::HyperFileFunctions::Entry35(this, value); }
	ostrid::Int Entry36(void* value) { return hld::HyperFileFunctions::Entry36(this, value); }
	ostrid::Int Entry37(void* value) { return hld::HyperFileFunctions::Entry37(this, value); }
	ostrid::Int Entry38(void* value) { return hld::HyperFileFunctions::Entry38(this, value); }
	ostrid::Int Entry39(void* value) { return hld::HyperFileFunctions::Entry39(this, value); }
	ostrid::Int Entry40(void* value) { return hld::HyperFileFunctions::Entry40(this, value); }
	ostrid::Int Entry41(void* value) { return hld::HyperFileFunctions::Entry41(this, value); }
	ostrid::Int Entry42(void* value) { return hld::HyperFileFunctions::Entry42(this, value); }
	ostrid::Int Entry43(void* value) { return hld::HyperFileFunctions::Entry43(this, value); }
	ostrid::Bool ReadContainer(BaseContainer* container, ostrid::Bool flush)
	{
		return hld::HyperFileFunctions::ReadContainer(this, container, flush);
	}
	ostrid::Int Entry45(void* value1, void* value2) { return hld::HyperFileFunctions::Entry45(this, value1, value2); }
	ostrid::Bool ReadInt64(ostrid::Int64* value) { return hld::HyperFileFunctions::ReadInt64(this, value); }
	ostrid::Int Entry47() { return hld::HyperFileFunctions::Entry47(this); }
	ostrid::Int Entry48(ostrid::Int value) { return hld::HyperFileFunctions::Entry48(this, value); }
	ostrid::Int Entry49(ostrid::Int value) { return hld::HyperFileFunctions::Entry49(this, value); }
	ostrid::Int Entry50(ostrid::Int value) { return hld::HyperFileFunctions::Entry50(this, value); }
	ostrid::Int Entry51(ostrid::Int value1, ostrid::Int value2)
	{
		return hld::HyperFileFunctions::Entry51(this, value1, value2);
	}
	ostrid::Int Entry52() { return hld::HyperFileFunctions::Entry52(this); }
	ostrid::Int Entry53(void* value1, void* value2) { return hld::HyperFileFunctions::Entry53(this, value1, value2); }
	ostrid::Int Entry54() { return hld::HyperFileFunctions::Entry54(this); }
	ostrid::Int Entry55() { return hld::HyperFileFunctions::Entry55(this); }
	ostrid::Int Entry56() { return hld::HyperFileFunctions::Entry56(this); }
	ostrid::Int Entry57() { return hld::HyperFileFunctions::Entry57(this); }
	ostrid::Int Entry58(ostrid::Int value1, ostrid::Int value2, ostrid::Int value3)
	{
		return hld::HyperFileFunctions::Entry58(this, value1, value2, value3);
	}
	ostrid::Int Entry59(ostrid::Int value1, ostrid::Int value2, ostrid::Int value3)
	{
		return hld::HyperFileFunctions::Entry59(this, value1, value2, value3);
	}
	ostrid::Int Entry60(ostrid::Int value1, ostrid::Int value2, ostrid::Int value3)
	{
		return hld::HyperFileFunctions::Entry60(this, value1, value2, value3);
	}
	ostrid::Int Entry63(ostrid::Int value1, ostrid::Int value2, ostrid::Int value3)
	{
		return hld::HyperFileFunctions::Entry63(this, value1, value2, value3);
	}
	ostrid::Int Entry64(ostrid::Int value1, ostrid::Int value2, ostrid::Int value3)
	{
		return hld::HyperFileFunctions::Entry64(this, value1, value2, value3);
	}
	ostrid::Int Entry65(ostrid::Int value) { return hld::HyperFileFunctions::Entry65(this, value); }
	ostrid::Int Entry66(void* value) { return hld::HyperFileFunctions::Entry66(this, value); }
	ostrid::Int Entry67(void* value) { return hld::HyperFileFunctions::Entry67(this, value); }
	ostrid::Int Entry68(ostrid::Int value) { return hld::HyperFileFunctions::Entry68(this, value); }
	ostrid::Int Entry69(ostrid::Int value) { return hld::HyperFileFunctions::Entry69(this, value); }
	ostrid::Int Entry70(ostrid::Int value) { return hld::HyperFileFunctions::Entry70(this, value); }
	ostrid::Int Entry71(ostrid::Int value) { return hld::HyperFileFunctions::Entry71(this, value); }
	ostrid::Int Entry72() { return hld::HyperFileFunctions::Entry72(this); }
	ostrid::Int Entry73() { return hld::HyperFileFunctions::Entry73(this); }

	// Hands the pointer and the value to the host's channel function with this file; the host's answer.
	ostrid::Int PassToChannel(void* data, ostrid::Int32 value)
	{
		return hld::ChannelFunctions::PassToChannel(data, value, this);
	}
};
