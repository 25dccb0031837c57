// Data-type descriptors as the host makes them: a counter word, then the header the module reads (the descriptor's
// identifier, and its flags word at byte 32). The host keeps the descriptors of interfaces, of the built-in types
// and of every instantiation of a parametric type for the life of the process; the module only counts them.
#pragma once

#include "ostrid/datatype.h"
#include "ostrid/records.h"

#include <string>

namespace standin::datatypes
{

// The descriptor of an interface, written into its reference record when the host binds it.
const ostrid::DataTypeObject* InterfaceType(const std::string& interfaceId);
// The object of a declaration the host resolves among the data types (the parametric types, and the element types
// "char" and "utf32char" of the framework's arrays); null for any other.
const ostrid::ObjectInstance* DeclaredObject(const std::string& declarationId);
// Puts the data-type word of an interface reference back as it was at load.
void ForgetInterfaceType(ostrid::EntityHeader& reference);

// A kept descriptor by name: "void", "datatype", "parametrictype", an interface id, an instantiation such as
// "strongreference<const<net.ostrid.interface.class>>", or one a test defined; null when the host has none.
const ostrid::DataTypeObject* Find(const std::string& name);
// Defines a kept descriptor (tests); answers the existing one for a known name.
const ostrid::DataTypeObject* Define(const std::string& name);
// A descriptor the host does not keep: made with one reference for the caller and freed when the last one goes.
const ostrid::DataTypeObject* MakeLoose(const std::string& name);
std::string NameOf(const ostrid::DataTypeObject* type);
// Types handed to PrivateHandleUnreferencedType so far.
int UnreferencedCount();

// A shared error of the host, by its error interface id, made the calling thread's current error (the host's
// answer to a call it refuses).
ostrid::ErrorWord CurrentError(const std::string& errorInterfaceId);

} // namespace standin::datatypes
