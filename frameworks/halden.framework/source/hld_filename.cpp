/*
 * Filename hands each operation to hld::FilenameFunctions, acting on this object. Every
 * constructor calls Construct before any setter, and the destructor calls Destruct. The _object
 * pointer is reference-counted only when hld::memory::CLASSIC is false. In that case the SHARE
 * constructor takes the source's object and adds a reference instead of copying, and ReleaseObject
 * drops a reference. With CLASSIC set, sharing is a plain copy and ReleaseObject does nothing.
 */
#include "hld_filename.h"

#include "hld_memory.h"

#include "ostrid/interfaces.h"
#include "ostrid/module.h"
#include "ostrid/refcount.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{

// The host's Destruct releases the object in the bridge-only builds; with the core framework the object is counted
// and the last reference frees it.
void ReleaseObject(FilenameObject* object)
{
	// With CLASSIC the whole body compiles away. Otherwise a null object is skipped, and Free runs
	// only when DropReference answers true.
	if constexpr (!hld::memory::CLASSIC)
		if (object != nullptr && ostrid::DropReference(object))
			ostrid::hostif::System::Free(object);
}

} // namespace

Filename::Filename()
{
	hld::FilenameFunctions::Construct(this);
}

Filename::Filename(const ostrid::Char* path)
{
	hld::FilenameFunctions::Construct(this);
	hld::FilenameFunctions::SetCString(this, path);
}

Filename::Filename(const ostrid::String& path)
{
	hld::FilenameFunctions::Construct(this);
	hld::FilenameFunctions::SetString(this, &path);
}

Filename::Filename(const Filename& source)
{
	hld::FilenameFunctions::Construct(this);
	hld::FilenameFunctions::CopyTo(&source, this);
}

Filename::Filename(const Filename& source, SHARE)
{
	hld::FilenameFunctions::Construct(this);
	if constexpr (hld::memory::CLASSIC)
	{
		// Without counted objects a shared name is a copy.
		hld::FilenameFunctions::CopyTo(&source, this);
		return;
	}
	// Construct may already have given this name its own object. That object is set aside and
	// released only after the source's object has been taken and referenced, so it doesn't leak.
	FilenameObject* fresh = _object;
	_object = source._object;
	if (_object != nullptr)
		ostrid::AddReference(_object);
	ReleaseObject(fresh);
}

Filename::~Filename()
{
	hld::FilenameFunctions::Destruct(this);
	// Destruct runs first, and then this name's reference on the counted object is dropped; in
	// CLASSIC builds the second step does nothing.
	ReleaseObject(_object);
}

Filename& Filename::operator=(const Filename& source)
{
	hld::FilenameFunctions::CopyTo(&source, this);
	return *this;
}

ostrid::Bool Filename::IsPopulated() const
{
	return hld::FilenameFunctions::IsPopulated(this);
}

ostrid::String Filename::GetString() const
{
	ostrid::String result;
	hld::FilenameFunctions::GetString(&result, this);
	return result;
}

void Filename::SetString(const ostrid::String& path)
{
	hld::FilenameFunctions::SetString(this, &path);
}

Filename Filename::GetDirectory() const
{
	Filename result;
	hld::FilenameFunctions::GetDirectory(&result, this);
	return result;
}

Filename Filename::GetFile() const
{
	Filename result;
	hld::FilenameFunctions::GetFile(&result, this);
	return result;
}

ostrid::String Filename::GetFileString() const
{
	// This builds a temporary Filename for the file part and returns its string, at the cost of
	// one extra Filename construction and destruction.
	return GetFile().GetString();
}

ostrid::String Filename::GetSuffix() const
{
	ostrid::String result;
	hld::FilenameFunctions::GetSuffix(&result, this);
	return result;
}

void Filename::SetSuffix(const ostrid::String& suffix)
{
	hld::FilenameFunctions::SetSuffix(this, &suffix);
}

void Filename::ClearSuffixComplete()
{
	hld::FilenameFunctions::ClearSuffixComplete(this);
}

ostrid::Bool Filename::CheckSuffix(const ostrid::String& suffix) const
{
	return hld::FilenameFunctions::CheckSuffix(this, &suffix);
}

void Filename::CopyTo(Filename* destination) const
{
	hld::FilenameFunctions::CopyTo(this, destination);
}

Filename& Filename::operator+=(const Filename& other)
{
	hld::FilenameFunctions::Append(this, &other);
	return *this;
}

ostrid::Bool Filename::operator==(const Filename& other) const
{
	return hld::FilenameFunctions::IsEqual(this, &other);
}

ostrid::Bool Filename::operator!=(const Filename& other) const
{
	// Defined as the negation of IsEqual, so == and != always give opposite answers.
	return !hld::FilenameFunctions::IsEqual(this, &other);
}

ostrid::Bool Filename::FileSelect(FILESELECTTYPE type, FILESELECT flags, const ostrid::String& title,
								  const ostrid::String& forceSuffix)
{
	return hld::FilenameFunctions::FileSelect(this, type, flags, &title, &forceSuffix);
}

Filename operator+(const Filename& first, const Filename& second)
{
	// The first operand is copied, so neither operand changes; Append then works on the copy.
	Filename result(first);
	result += second;
	return result;
}
