// Documents: the host's scenes with their settings and time, the active document, modelling commands on objects and
// on copies of a document, and the two helpers a generator's evaluation receives (HierarchyHelp, PriorityList).
#pragma once

#include "hld_basetime.h"
#include "hld_filename.h"
#include "hld_ids.h"
#include "hld_listnode.h"
#include "hldos.h"

#include <cstddef>

// The command record the host reads by address. Only the result array belongs to it: the destructor frees that and
// nothing else.
struct ModelingCommandData
{
	BaseDocument* doc = nullptr;        // 0
	BaseObject* op = nullptr;           // 8
	BaseContainer* bc = nullptr;        // 16
	ostrid::Int32 mode = 0;				// 24: MODELINGCOMMANDMODE, what the command works on
	ostrid::Int32 flags = 0;			// 28
	AtomArray* arr = nullptr;           // 32: objects to work on
	AtomArray* result = nullptr;        // 40: filled by the host

	ModelingCommandData() = default;
	ModelingCommandData(const ModelingCommandData&) = delete;
	ModelingCommandData& operator=(const ModelingCommandData&) = delete;
	~ModelingCommandData() { AtomArray::Free(result); }
};
static_assert(sizeof(ModelingCommandData) == 48);
static_assert(offsetof(ModelingCommandData, op) == 8);
static_assert(offsetof(ModelingCommandData, bc) == 16);
static_assert(offsetof(ModelingCommandData, mode) == 24);
static_assert(offsetof(ModelingCommandData, flags) == 28);
static_assert(offsetof(ModelingCommandData, arr) == 32);
static_assert(offsetof(ModelingCommandData, result) == 40);

// The selection that the commands on active objects take, and the undo step of a change to one node alone.
inline constexpr ostrid::Int32 GETACTIVEOBJECTFLAGS_CHILDREN = 1;
inline constexpr ostrid::Int32 UNDOTYPE_CHANGE_NOCHILDREN = 41;

class BaseDocument;

// The data of message 16: the document the node is about to be edited in.
struct DocumentMessageData
{
	BaseDocument* document;
};

class BaseDocument : public BaseList2D
{
public:
	BaseDocument() = delete;
	~BaseDocument() = delete;

	// A new empty document that the caller owns and frees with Free; null when the host has no memory.
	static BaseDocument* Alloc() { return hld::BaseDocumentFunctions::Alloc(); }
	// Frees the document with everything in it and clears the pointer; nothing for null.
	static void Free(BaseDocument*& document);

	BaseObject* GetFirstObject() const { return hld::BaseDocumentFunctions::GetFirstObject(this); }
	BaseObject* GetActiveObject() const { return hld::BaseDocumentFunctions::GetActiveObject(this); }
	// Below `parent` when one is given, else after `predecessor`, else first at top level.
	void InsertObject(BaseObject* object, BaseObject* parent, BaseObject* predecessor, ostrid::Bool checkNames = false)
	{
		hld::BaseDocumentFunctions::InsertObject(this, object, parent, predecessor, checkNames);
	}
	void GetActiveObjects(AtomArray& selection, ostrid::Int32 flags) const
	{
		hld::BaseDocumentFunctions::GetActiveObjects(this, &selection, flags);
	}
	// The thread is tested for breaks while the scene builds; null builds without.
	ostrid::Bool EvaluateScene(BaseThread* thread, ostrid::Bool animation, ostrid::Bool expressions,
							   ostrid::Bool caches, ostrid::Int32 buildFlags)
	{
		return hld::BaseDocumentFunctions::EvaluateScene(this, thread, animation, expressions, caches, buildFlags);
	}
	ostrid::Bool AddUndo(ostrid::Int32 type, GeListNode* node, void* data = nullptr)
	{
		return hld::BaseDocumentFunctions::AddUndo(this, type, node, data);
	}

	// Settings. A read that fails answers the setting's neutral value (0/1 for a time).
	BaseTime GetTime();
	void SetTime(const BaseTime& time);
	ostrid::Int32 GetFps();
	void SetFps(ostrid::Int32 fps);
	BaseTime GetMinTime();
	void SetMinTime(const BaseTime& time);
	BaseTime GetMaxTime();
	void SetMaxTime(const BaseTime& time);
	BaseTime GetTime1004();
	void SetTime1004(const BaseTime& time);
	BaseTime GetTime1005();
	void SetTime1005(const BaseTime& time);
	ostrid::Float GetFloat1006();
	void SetFloat1006(ostrid::Float value);
	ostrid::Bool GetFlag1007();
	void SetFlag1007(ostrid::Bool value);
	Filename GetFilename1012();
	void SetFilename1012(const Filename& name);
	Filename GetFilename1013();
	void SetFilename1013(const Filename& name);
	ostrid::Bool GetFlag1018();
	// The setting only ever turns on.
	void SetFlag1018();
	ostrid::Int32 GetMode1019();
	void SetMode1019(ostrid::Int32 mode);
	// Modes 5, 6 and 7 edit components.
	ostrid::Bool IsComponentEditMode();
	ostrid::Int32 GetInt1020();
	void SetInt1020(ostrid::Int32 value);

	// A new document holding the results of command 245 on each top-level object of a copy of this one; null when
	// any step fails, with nothing left allocated.
	BaseDocument* RunCommandOnCopy(ostrid::Bool option);
	// Commands 200000061 and 200000060 on the active objects of `document`. True without sending for no document;
	// static, as a null document is a valid argument.
	static ostrid::Bool SendCommandToActiveObjects61(BaseDocument* document);
	static ostrid::Bool SendCommandToActiveObjects60(BaseDocument* document);
	// At the end of the list of entry 39, or as its first entry when it has none.
	void AppendObject(GeListNode* object);

	// Entries that write a value record into `record` and answer it. Entry 3 takes the record first, the others
	// after the document; 51 with its flag set or clear, 101 with a value (0 in the short form).
	void* Entry3(void* record, ostrid::Int value);
	void* Entry51(void* record);
	void* Entry51Clear(void* record);
	void* Entry101(void* record, ostrid::Int value = 0);
	void* Entry107(void* record);

	// General entries 195 and 248, which take the document after the caller's values.
	ostrid::Int General195(ostrid::Int first, ostrid::Int second);
	ostrid::Int General248(ostrid::Int value);
};

// The host's active document; null when it has none.
inline BaseDocument* GetActiveDocument()
{
	return hld::GeneralFunctions::GetActiveDocument();
}

inline ostrid::Bool SendModelingCommand(ostrid::Int32 command, ModelingCommandData& data)
{
	return hld::GeneralFunctions::SendModelingCommand(command, &data);
}

// A new document filled by General entry 205 from `source`; null when either fails, with nothing left allocated.
BaseDocument* General205WithNewDocument(BaseDocument* source, ostrid::Int32 flags, ostrid::Int third,
										ostrid::Int fourth);
// General entry 205 with flag 0x20 added and the fifth argument 0.
ostrid::Bool General205WithFlag20(BaseDocument* destination, BaseDocument* source, ostrid::Int32 flags,
								  ostrid::Int fourth, ostrid::Int sixth);
// General entry 193 with a copy of the file name, which the host gets to keep for the call.
ostrid::Int General193(ostrid::Int first, Filename name);

namespace hld
{

// The free-and-clear of general entry 39: nothing for null.
inline void FreeGeneral39(void*& object)
{
	FreeAndClear<&GeneralFunctions::Entry39_Entry::Call>(object);
}

} // namespace hld

// An object the host calls back while it runs document entry 32 (RunCallbackObject). The host reaches the four
// functions below through trampolines, each with three words of its own; which prototypes the host has in mind is
// open, so the words go through unchanged and a word comes back. The object keeps the two callbacks it is run with
// in its second and third words, after its table of virtual functions, where the host reads them.
class CallbackObject
{
public:
	CallbackObject() = default;
	CallbackObject(const CallbackObject&) = delete;
	CallbackObject& operator=(const CallbackObject&) = delete;

	virtual ostrid::Int Callback0(ostrid::Int first, ostrid::Int second, ostrid::Int third) = 0;
	virtual ostrid::Int Callback1(ostrid::Int first, ostrid::Int second, ostrid::Int third) = 0;
	virtual ostrid::Int Callback2(ostrid::Int first, ostrid::Int second, ostrid::Int third) = 0;
	virtual ostrid::Int Callback3(ostrid::Int first, ostrid::Int second, ostrid::Int third) = 0;

protected:
	// Never destroyed through the host.
	~CallbackObject() = default;

private:
	friend ostrid::Int RunCallbackObject(CallbackObject*, void*, void*, ostrid::Int, ostrid::Int, ostrid::Int,
										 ostrid::Int, ostrid::Bool);

	void* _first = nullptr;
	void* _second = nullptr;
};
static_assert(sizeof(CallbackObject) == 24);

// Hands the object, with the first callback in its second word and the second in its third, the two callbacks, the
// five values and the four trampolines to document entry 32; the host's answer. Nothing is sent for a null object,
// which the host would call back through (answer 0).
ostrid::Int RunCallbackObject(CallbackObject* object, void* first, void* second, ostrid::Int a, ostrid::Int b,
							  ostrid::Int c, ostrid::Int d, ostrid::Bool e);

// What a generator's evaluation is handed: the thread it runs on, for break tests.
class HierarchyHelp
{
public:
	HierarchyHelp() = delete;
	~HierarchyHelp() = delete;

	BaseThread* GetThread() const { return hld::BaseDocumentFunctions::HierarchyHelpGetThread(this); }
};

class PriorityList
{
public:
	PriorityList() = delete;
	~PriorityList() = delete;

	void Add(BaseObject* object, ostrid::Int32 priority, ostrid::Int32 flags)
	{
		hld::BaseDocumentFunctions::PriorityListAdd(this, object, priority, flags);
	}
};
