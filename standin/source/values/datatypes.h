// Data-type descriptors as the host makes them: a counter word, then the descriptor laid out as the module reads it
// (ostrid/datatypelayout.h), then what only the host keeps. The host keeps the descriptors of interfaces, of the
// built-in types and of every instantiation of a parametric type for the life of the process; the module only counts
// them. Loose descriptors (tuples, and those a test makes) go at their last reference.
#pragma once

#include "ostrid/datatypelayout.h"
#include "ostrid/records.h"
#include "ostrid/refcount.h"

#include <string>

namespace standin::datatypes
{

// The descriptor of an interface, written into its reference record when the host binds it.
const ostrid::DataTypeObject* InterfaceType(const std::string& interfaceId);
// The object of a declaration the host resolves among the data types: a parametric type, or a built-in type such as
// "net.ostrid.datatype.internedid" or the element types "char" and "utf32char" of the framework's arrays; null for
// any other.
const ostrid::ObjectInstance* DeclaredObject(const std::string& declarationId);
// Puts the data-type word of an interface reference back as it was at load.
void ForgetInterfaceType(ostrid::EntityHeader& reference);

// What a descriptor is made with.
struct TypeShape
{
	ostrid::Int size = 0;
	ostrid::UInt64 flags = 0;
	// The new descriptor takes a reference of its own.
	const ostrid::DataTypeObject* base = nullptr;
	const ostrid::DataTypeOperations* operations = nullptr;
	const ostrid::DataTypeConverter* converter = nullptr;
	// What GetDataTypeName answers with the full flag; empty: the host has no full name for it.
	std::string fullName;
};

// A kept descriptor by name: "void", "datatype", "parametrictype", "net.ostrid.datatype.internedid", an interface
// id, an instantiation such as "strongreference<const<net.ostrid.interface.class>>", or one a test defined; null
// when the host has none.
const ostrid::DataTypeObject* Find(const std::string& name);
// Defines a kept descriptor (tests); answers the existing one for a known name, whatever its shape.
const ostrid::DataTypeObject* Define(const std::string& name, const TypeShape& shape = {});
// A descriptor the host does not keep: made with one reference for the caller and freed, with its conversion list and
// member table, when the last one goes. Null when memory is short.
const ostrid::DataTypeObject* MakeLoose(const std::string& name, const TypeShape& shape = {});
std::string NameOf(const ostrid::DataTypeObject* type);
// Types handed to PrivateHandleUnreferencedType so far.
int UnreferencedCount();
// The entries of a descriptor's conversion list.
ostrid::Int ConversionCount(const ostrid::DataTypeObject* type);

// The type of data types (GetDataTypeType): its values are counted references to descriptors.
const ostrid::DataTypeObject* TypeOfDataTypes();

// The host's tuple factory: its member-list entry makes a loose tuple descriptor with a member table and the
// members' offsets.
const ostrid::ParametricTypeObject* TupleFactory();

// One more reference to a type (none for a persistent one), and its release; the host frees a loose type at the last.
void AddTypeReference(const ostrid::DataTypeObject* type);
void ReleaseTypeReference(const ostrid::DataTypeObject* type);

// A shared error of the host, by its error interface id, made the calling thread's current error (the host's
// answer to a call it refuses).
ostrid::ErrorWord CurrentError(const std::string& errorInterfaceId);

} // namespace standin::datatypes
