// Host values the plug-ins hold by pointer: strings, file names, and instances of host classes (error objects).
#pragma once

#include "ostrid/interfaces.h"
#include "hoststrings.h"

class Filename;

#include <string>
#include <vector>

struct FilenameObject;

namespace standin
{

// Host file-name objects. Made with one reference.
FilenameObject* MakeFilenameObject(const std::string& path);
std::string PathOf(const FilenameObject* filename);
// Drops the host's reference to a file-name object.
void FreeFilenameObject(FilenameObject* object);

// The method-table layout every host class follows: word 0 leads to the class, word 1 is the table's size, and each
// virtual interface has its place at one displacement, the same in every class.
struct VirtualLayout
{
	std::vector<std::string> ids;
	std::vector<ostrid::UInt64> displacements;
	std::vector<ostrid::UInt64> methodCounts;
	ostrid::UInt64 size = 0;

	// UINT64_MAX for an id the host does not know.
	ostrid::UInt64 DisplacementOf(const std::string& id) const;
};
const VirtualLayout& Layout();
// Puts a method into a method table of that layout: method `slot` of the interface, called with the object itself.
void SetVirtualMethod(ostrid::UChar* table, const std::string& interfaceId, ostrid::Int slot, void* function);

// The error kinds the host makes objects for, by declaration id; null for an unknown id.
const char* ErrorInterfaceOfDeclaration(const std::string& declarationId);

// A host error object implementing the error interface and the named specific one. Made with one reference.
ostrid::ObjectInstance* MakeError(const std::string& specificInterfaceId);
// The same, kept for the life of the process: persistent, and not counted among the live blocks.
ostrid::ObjectInstance* MakeSharedError(const std::string& specificInterfaceId);
// A counted host object of a plain class, reading as `name`. Made with one reference.
ostrid::ObjectInstance* MakeObject(const std::string& name);
// Releases an instance of a host class (one reference); the last one ends it through its class and frees it.
void ReleaseObject(const ostrid::ObjectInstance* object);
// The location an error carries (file null when none was set).
ostrid::SourceLocation LocationOf(const ostrid::ObjectInstance* error);
// The specific error interface of a host error object.
std::string ErrorKindOf(const ostrid::ObjectInstance* error);
// An error word as a person reads it: the error's message or kind, and its location when it has one.
std::string DescribeError(const ostrid::ObjectInstance* error);

// Registers the stand-in's implementations for host values.
void RegisterValueMethods();

} // namespace standin
