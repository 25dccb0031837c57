#include "hld_filename.h"

#include "ostrid/interfaces.h"
#include "ostrid/refcount.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

Filename::Filename()
{
	hld::FilenameFunctions::Construct(this);
}

Filename::Filename(const Filename& source)
{
	hld::FilenameFunctions::Construct(this);
	hld::FilenameFunctions::CopyTo(&source, this);
}

Filename::~Filename()
{
	hld::FilenameFunctions::Destruct(this);
	if (_object != nullptr && ostrid::DropReference(_object))
		ostrid::hostif::System::Free(_object);
}

Filename& Filename::operator=(const Filename& source)
{
	hld::FilenameFunctions::CopyTo(&source, this);
	return *this;
}

Filename Filename::GetDirectory() const
{
	Filename result;
	hld::FilenameFunctions::GetDirectory(&result, this);
	return result;
}
