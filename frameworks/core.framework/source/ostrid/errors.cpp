#include "errors.h"

#include "interfaces.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

namespace
{

DeclarationReference& DeclarationOf(ERROR_TYPE kind)
{
	switch (kind)
	{
		case ERROR_TYPE::OUT_OF_MEMORY: return hostif::decl::ErrorOutOfMemory::reference;
		case ERROR_TYPE::NULLPTR: return hostif::decl::ErrorNullptr::reference;
		case ERROR_TYPE::UNRESOLVED: return hostif::decl::ErrorUnresolved::reference;
		default: return hostif::decl::ErrorUnresolved::reference;
	}
}

} // namespace

// First form: the shared error of the kind is made current unstamped; stamping a private copy comes with the class
// interface.
ErrorWord SetCurrentErrorOfType(const SourceLocation&, ERROR_TYPE kind)
{
	const ObjectInstance* shared = DeclarationObject(DeclarationOf(kind));
	ErrorWord word = hostif::System::SetCurrentErrorShared(shared);
	return word != nullptr ? word : FrameworkUnresolvedError();
}

} // namespace ostrid
