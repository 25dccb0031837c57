// A Reverix cache file (.rvx) read as the effector loads one: a record file of ident 0 whose clone record the
// plug-in reads through CloneData::Read. A refused file leaves the record empty; a record read whole writes a file that
// reads back the same count, arrays and elements. Every block comes back.
#include "hld_clonedata.h"
#include "hld_pmain.h"

#include "binding.h"
#include "clonedata.h"
#include "fuzzhost.h"
#include "recordfiles.h"
#include "tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace standin;
using ostrid::Int;
using ostrid::Int64;
using recordfiles::RecordFile;

// The plug-in opens its cache files with ident 0.
constexpr ostrid::Int32 CACHE_IDENT = 0;

// This program's framework bound by the host and given the host table of 23000, once.
void Bind()
{
	static const bool bound = [] {
		fuzzhost::ResetHost();
		static Binding binding;
		std::string error;
		fuzzhost::Require(binding.Bind(&ostrid::g_ostrid, BindOptions{}, &error), "reverix",
						  "the framework is not bound");
		static HostTable host{23000};
		hld::InitOS(host.Get());
		return true;
	}();
	static_cast<void>(bound);
}

bool SameRecords(const CloneData* a, const CloneData* b)
{
	if (clonedata::Count(a) != clonedata::Count(b) || clonedata::ArrayIds(a) != clonedata::ArrayIds(b))
		return false;
	for (const ostrid::Int32 id : clonedata::ArrayIds(a))
	{
		const ostrid::Int32 type = clonedata::ArrayType(a, id);
		const void* left = clonedata::ArrayData(a, id);
		const void* right = clonedata::ArrayData(b, id);
		const Int64 bytes = clonedata::Count(a) * clonedata::ElementSize(type);
		if (type != clonedata::ArrayType(b, id) || (left == nullptr) != (right == nullptr)
			|| (left != nullptr && std::memcmp(left, right, static_cast<size_t>(bytes)) != 0))
			return false;
	}
	return true;
}

// The record written as a cache file and read back.
void WritesBackTheSame(CloneData* record)
{
	RecordFile* writer = RecordFile::New();
	fuzzhost::Require(writer != nullptr && writer->OpenMemory(CACHE_IDENT), "reverix", "no memory file to write");
	if (record->Write(writer->Handle()) && writer->Close())
	{
		const std::vector<unsigned char> bytes = writer->Bytes();
		RecordFile* reader = RecordFile::New();
		CloneData* back = clonedata::New();
		fuzzhost::Require(reader != nullptr && back != nullptr
							  && reader->OpenMemory(CACHE_IDENT, bytes.data(), static_cast<Int>(bytes.size())),
						  "reverix", "a written cache file does not open");
		fuzzhost::Require(back->Read(reader->Handle()), "reverix", "a written cache file does not read back");
		fuzzhost::Require(SameRecords(record, back), "reverix", "a record read back differs from the one written");
		clonedata::Delete(back);
		RecordFile::Free(reader);
	}
	RecordFile::Free(writer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Bind();
	const memory::Counts before = memory::Live();
	RecordFile* file = RecordFile::New();
	CloneData* record = clonedata::New();
	fuzzhost::Require(file != nullptr && record != nullptr, "reverix", "no record file or clone record");
	if (file->OpenMemory(CACHE_IDENT, data, static_cast<Int>(size)))
	{
		if (record->Read(file->Handle()))
			WritesBackTheSame(record);
		else
			fuzzhost::Require(clonedata::Count(record) == 0 && clonedata::ArrayIds(record).empty(), "reverix",
							  "a refused cache file changed the record");
	}
	clonedata::Delete(record);
	RecordFile::Free(file);
	fuzzhost::CheckHost(before, "reverix");
	return 0;
}
