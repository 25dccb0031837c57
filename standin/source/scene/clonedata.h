// The host's clone data library: the records in which clone generators keep their clones. A record holds a clone
// count and arrays, each under an Int32 id with an element type code and count x element-size bytes; everything is
// on the host heap, through the failable allocator, so a record left behind shows in the leak check. The views the
// library hands out point into the record's arrays: a write through a view changes the record.
//
// Element type codes and their sizes (the codes are the record kinds of the host's files):
//   3, 23  Vector64 (24 bytes)     15  Int32 (4)          16  UInt32 (4)
//   25     Matrix64 (96 bytes)     17  Int64 (8)          19  Float64 (8)
//   21     Bool (1)                11  Char (1)           12  UChar (1)
// Each view kind of the library reads only arrays of its own codes; for another array it answers as for none.
//
// What Write puts into a HyperFile, one chunk:
//   INT32 format version (1), INT64 clone count, INT32 array count n, then n arrays: INT32 id, INT32 type code and
//   one MEMORY record of count x element-size bytes, the elements as the record holds them (little-endian; a
//   Matrix64 as 12 binary64: offset x, y, z, then v1, v2, v3).
// Read checks every array's byte size against what is left of the chunk before it allocates for it, refuses a
// negative count, an unknown type code, an id given twice, a MEMORY of another size than count x element size and
// a Bool byte other than 0 and 1, and builds the record apart: a file that is corrupt, truncated or lies about its
// counts reads false, leaves the record as it was and leaves nothing allocated.
//
// The entries no part of the system calls answer 0, false or nothing and change nothing; a by-key view answers as
// for a missing array.
#pragma once

#include "hldos.h"

#include <vector>

class CloneData;

namespace standin::clonedata
{

// An empty record; null when memory is short.
CloneData* New();
// Frees the record and its arrays; nothing for null.
void Delete(CloneData* data);
// A new record with the count and arrays of `source`; null when memory is short.
CloneData* Copy(const CloneData* source);
// Every array resized to `count` elements, the elements kept up to the smaller count and new ones zero; false, with
// the record unchanged, for a negative or too large count or when memory is short.
bool SetCount(CloneData* data, ostrid::Int64 count);
// Adds an array of `count` zero elements. True when an array of the id and type is there already; false for an
// unknown type, an id present with another type, or memory short.
bool AddArray(CloneData* data, ostrid::Int32 id, ostrid::Int32 type);
// The first element of the array; null when absent or empty.
void* ArrayData(const CloneData* data, ostrid::Int32 id);
// The array's element type code; 0 when absent.
ostrid::Int32 ArrayType(const CloneData* data, ostrid::Int32 id);
ostrid::Int64 Count(const CloneData* data);
// The ids of the record's arrays, in the order they were added.
std::vector<ostrid::Int32> ArrayIds(const CloneData* data);
// Bytes of one element of a type code; 0 for an unknown type.
ostrid::Int64 ElementSize(ostrid::Int32 type);

} // namespace standin::clonedata
