// A record file read from memory: listed as `hldhost dump` lists it, and opened as a reader does with the ident its
// header gives, its containers read one after the other. A container read whole is written to a memory file, read
// back and written again to the same bytes; the file and its containers give back every block.
#include "containers.h"
#include "fuzzhost.h"
#include "recordfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace standin;
using ostrid::Int;
using ostrid::Int32;
using recordfiles::RecordFile;

// The bytes of a memory file of `ident` holding the container; false when it cannot be written.
bool Written(const containers::ContainerRecord* container, Int32 ident, std::vector<unsigned char>* bytes)
{
	RecordFile* writer = RecordFile::New();
	fuzzhost::Require(writer != nullptr && writer->OpenMemory(ident), "recordfile", "no memory file to write");
	const bool written = writer->WriteContainer(container) && writer->Close();
	if (written)
		*bytes = writer->Bytes();
	RecordFile::Free(writer);
	return written;
}

// The container written to a memory file and read back from its bytes writes the same bytes again (compared as bytes,
// so that a float that is not a number counts as itself).
void WritesBackTheSame(const containers::ContainerRecord* container, Int32 ident)
{
	std::vector<unsigned char> bytes;
	if (!Written(container, ident, &bytes))
		return;
	RecordFile* reader = RecordFile::New();
	fuzzhost::Require(reader != nullptr && reader->OpenMemory(ident, bytes.data(), static_cast<Int>(bytes.size())),
					  "recordfile", "a written file does not open");
	containers::ContainerRecord back;
	containers::ConstructContainer(&back, 0);
	fuzzhost::Require(reader->ReadContainer(&back, true), "recordfile", "a written container does not read back");
	std::vector<unsigned char> again;
	fuzzhost::Require(Written(&back, ident, &again) && again == bytes, "recordfile",
					  "a container read back writes other bytes than the one written");
	containers::FlushContainer(&back);
	RecordFile::Free(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzzhost::ResetHost();
	const memory::Counts before = memory::Live();
	std::string listing;
	std::string error;
	if (!recordfiles::DumpBytes(data, static_cast<Int>(size), &listing, &error))
		fuzzhost::Require(!error.empty(), "recordfile", "a refused listing gives no reason");

	// The ident is the header's third word.
	Int32 ident = 0;
	if (size >= 12)
		std::memcpy(&ident, data + 8, sizeof(ident));
	RecordFile* file = RecordFile::New();
	fuzzhost::Require(file != nullptr, "recordfile", "no record file");
	if (file->OpenMemory(ident, data, static_cast<Int>(size)))
	{
		containers::ContainerRecord container;
		containers::ConstructContainer(&container, 0);
		while (file->Remaining() > 0 && file->ReadContainer(&container, true))
			WritesBackTheSame(&container, ident);
		containers::FlushContainer(&container);
	}
	RecordFile::Free(file);
	fuzzhost::CheckHost(before, "recordfile");
	return 0;
}
