// A document's settings (time, frame rate, range, file names, modes) read and written as its parameters: what every
// generation whose plug-ins show a document's time or rate reaches, without the command lists of the document unit.
#include "hld_basedocument.h"

#include "hld_description.h"
#include "hld_gedata.h"

// Each setting is read and written through the document's own parameters, so no helper needs
// anything but the document and the setting id.
OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int32;

namespace
{

// Reads setting `id` into `value`; false, with `value` empty, when the document has no such parameter.
Bool ReadSetting(BaseDocument* document, Int32 id, GeData& value)
{
	// The id is wrapped in a one-level DescID. GetParameter's own answer is returned, so on
	// failure each Read helper below returns its own default instead of using `value`.
	const DescID descId(id);
	return document->GetParameter(descId, value, DESCFLAGS_GET_NONE);
}

// Writes skip the host's min/max check by default, so a value outside a parameter's range is
// handed on as given. Only SetInt1020 passes other flags.
void WriteSetting(BaseDocument* document, Int32 id, const GeData& value,
				  DESCFLAGS_SET flags = DESCFLAGS_SET_DONTCHECKMINMAX)
{
	const DescID descId(id);
	document->SetParameter(descId, value, flags);
}

BaseTime ReadTime(BaseDocument* document, Int32 id)
{
	GeData value;
	// An unreadable setting yields a default-constructed BaseTime rather than any partly filled
	// value.
	return ReadSetting(document, id, value) ? value.GetTime() : BaseTime();
}

void WriteTime(BaseDocument* document, Int32 id, const BaseTime& time)
{
	GeData value;
	value.SetTime(time);
	WriteSetting(document, id, value);
}

Int32 ReadInt32(BaseDocument* document, Int32 id)
{
	GeData value;
	// An unreadable setting reads as 0, which can't be told from a stored 0. The flag getters rely
	// on this, so a missing flag reads as false.
	return ReadSetting(document, id, value) ? value.GetInt32() : 0;
}

Filename ReadFilename(BaseDocument* document, Int32 id)
{
	GeData value;
	// The stored name is copied into a new Filename; an unreadable setting gives an empty one.
	return ReadSetting(document, id, value) ? Filename(value.GetFilename()) : Filename();
}

void WriteFilename(BaseDocument* document, Int32 id, const Filename& name)
{
	GeData value;
	value.SetFilename(name);
	WriteSetting(document, id, value);
}

} // namespace

BaseTime BaseDocument::GetTime()
{
	return ReadTime(this, DOCUMENT_TIME);
}

void BaseDocument::SetTime(const BaseTime& time)
{
	WriteTime(this, DOCUMENT_TIME, time);
}

Int32 BaseDocument::GetFps()
{
	return ReadInt32(this, DOCUMENT_FPS);
}

void BaseDocument::SetFps(Int32 fps)
{
	WriteSetting(this, DOCUMENT_FPS, GeData(fps));
}

BaseTime BaseDocument::GetMinTime()
{
	return ReadTime(this, DOCUMENT_MINTIME);
}

void BaseDocument::SetMinTime(const BaseTime& time)
{
	WriteTime(this, DOCUMENT_MINTIME, time);
}

BaseTime BaseDocument::GetMaxTime()
{
	return ReadTime(this, DOCUMENT_MAXTIME);
}

void BaseDocument::SetMaxTime(const BaseTime& time)
{
	WriteTime(this, DOCUMENT_MAXTIME, time);
}

BaseTime BaseDocument::GetTime1004()
{
	return ReadTime(this, DOCUMENT_TIME1004);
}

void BaseDocument::SetTime1004(const BaseTime& time)
{
	WriteTime(this, DOCUMENT_TIME1004, time);
}

BaseTime BaseDocument::GetTime1005()
{
	return ReadTime(this, DOCUMENT_TIME1005);
}

void BaseDocument::SetTime1005(const BaseTime& time)
{
	WriteTime(this, DOCUMENT_TIME1005, time);
}

Float BaseDocument::GetFloat1006()
{
	GeData value;
	return ReadSetting(this, DOCUMENT_FLOAT1006, value) ? value.GetFloat() : 0.0;
}

void BaseDocument::SetFloat1006(Float value)
{
	WriteSetting(this, DOCUMENT_FLOAT1006, GeData(value));
}

Bool BaseDocument::GetFlag1007()
{
	// Flags go through the Int32 path, so any nonzero stored value counts as true.
	return ReadInt32(this, DOCUMENT_FLAG1007) != 0;
}

void BaseDocument::SetFlag1007(Bool value)
{
	WriteSetting(this, DOCUMENT_FLAG1007, GeData(value));
}

Filename BaseDocument::GetFilename1012()
{
	return ReadFilename(this, DOCUMENT_FILENAME1012);
}

void BaseDocument::SetFilename1012(const Filename& name)
{
	WriteFilename(this, DOCUMENT_FILENAME1012, name);
}

Filename BaseDocument::GetFilename1013()
{
	return ReadFilename(this, DOCUMENT_FILENAME1013);
}

void BaseDocument::SetFilename1013(const Filename& name)
{
	WriteFilename(this, DOCUMENT_FILENAME1013, name);
}

Bool BaseDocument::GetFlag1018()
{
	return ReadInt32(this, DOCUMENT_FLAG1018) != 0;
}

void BaseDocument::SetFlag1018()
{
	// This setter takes no argument and can only store true; nothing in this file clears the flag.
	WriteSetting(this, DOCUMENT_FLAG1018, GeData(true));
}

Int32 BaseDocument::GetMode1019()
{
	return ReadInt32(this, DOCUMENT_MODE1019);
}

void BaseDocument::SetMode1019(Int32 mode)
{
	WriteSetting(this, DOCUMENT_MODE1019, GeData(mode));
}

Bool BaseDocument::IsComponentEditMode()
{
	GeData value;
	// This reads directly rather than through ReadInt32, so a missing parameter returns false
	// without testing 0 against the range.
	if (!ReadSetting(this, DOCUMENT_MODE1019, value))
		return false;
	const Int32 mode = value.GetInt32();
	// The range check is inclusive. For example, 5, 6 or 7 gives true, while 4 or 8 gives false.
	return mode >= 5 && mode <= 7;
}

Int32 BaseDocument::GetInt1020()
{
	return ReadInt32(this, DOCUMENT_INT1020);
}

void BaseDocument::SetInt1020(Int32 value)
{
	// The flags DESCFLAGS_SET_FORCESET and DESCFLAGS_SET_DONTCHECKMINMAX are combined as integers
	// and cast back to DESCFLAGS_SET. Only this writer adds FORCESET to the default.
	WriteSetting(this, DOCUMENT_INT1020, GeData(value),
				 static_cast<DESCFLAGS_SET>(DESCFLAGS_SET_FORCESET | DESCFLAGS_SET_DONTCHECKMINMAX));
}
