/*
 * Implements the documents' out-of-line members. RunCommandOnCopy copies the document and runs
 * command 245 over its top-level objects in two phases, keeping the first result of each
 * second-phase run. It then frees every other top-level object and inserts the results in order,
 * and on any failure one cleanup frees the copy and stray results. Beside it are sending commands
 * to a document's active objects, appending to entry 39's list, and forwards that put the document
 * where each host entry expects it. RunCallbackObject stores the callbacks in the object and gives
 * the host four trampolines into its virtual functions.
 */
#include "hld_basedocument.h"

#include "hld_basecontainer.h"
#include "hld_description.h"
#include "hld_gedata.h"
#include "ostrid/collections.h"
#include "ostrid/errors.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;

namespace
{

// Object handles are list nodes of the host; the object classes add members, never data.
GeListNode* AsNode(BaseObject* object)
{
	return reinterpret_cast<GeListNode*>(object);
}

BaseObject* AsObject(GeListNode* node)
{
	return reinterpret_cast<BaseObject*>(node);
}

void FreeObject(BaseObject* object)
{
	BaseList2D* node = reinterpret_cast<BaseList2D*>(object);
	// Only a local pointer is passed, so the caller's own pointer is left as it was.
	BaseList2D::Free(node);
}

const ostrid::SourceLocation COMMAND_LIST_LOCATION{"hld_basedocument.cpp", 1, nullptr};

// A copy's own object lies in the copy; one a command made lies nowhere until it is inserted.
Bool LiesIn(BaseObject* object, const BaseDocument* document)
{
	return AsNode(object)->GetDocument() == document;
}

Bool SendToActiveObjects(BaseDocument* document, Int32 command)
{
	// The selection is allocated even for a null document, so that the one Free at the end covers
	// every path.
	AtomArray* selection = AtomArray::Alloc();
	Bool sent = true;
	if (document != nullptr)
	{
		// A document whose selection cannot be gathered has not had the command.
		sent = false;
		if (selection != nullptr)
		{
			document->GetActiveObjects(*selection, GETACTIVEOBJECTFLAGS_CHILDREN);
			ModelingCommandData data;
			data.doc = document;
			data.arr = selection;
			sent = SendModelingCommand(command, data);
		}
	}
	AtomArray::Free(selection);
	return sent;
}

} // namespace

void BaseDocument::Free(BaseDocument*& document)
{
	BaseList2D* node = document;
	BaseList2D::Free(node);
	document = nullptr;
}

BaseDocument* BaseDocument::RunCommandOnCopy(Bool option)
{
	BaseDocument* copy = BaseDocument::Alloc();
	if (copy == nullptr)
		return nullptr;
	// The settings live in this frame and data.bc points at them, so both end together when the
	// call returns.
	BaseContainer settings(-1);
	ModelingCommandData data;
	data.doc = copy;
	data.bc = &settings;
	settings.SetBool(MDATA_OPTION_2141, option);
	ostrid::BaseArray<BaseObject*> results;

	const auto fail = [&]() -> BaseDocument* {
		// What a command made lies nowhere yet and is ours to free; the copy's own objects go with the copy.
		for (BaseObject* object : results)
			if (!LiesIn(object, copy))
				FreeObject(object);
		BaseDocument::Free(copy);
		return nullptr;
	};

	// COPYFLAGS 0 copies without the document flag and with no alias translator; at this point
	// results is empty, so fail frees only the copy.
	if (!CopyTo(copy, static_cast<COPYFLAGS>(0), nullptr))
		return fail();

	settings.SetBool(MDATA_PHASE_2162, true);
	for (BaseObject* object = copy->GetFirstObject(); object != nullptr;)
	{
		// The successor is taken before the command runs, so the walk does not depend on where the
		// object stands afterwards.
		BaseObject* next = AsObject(AsNode(object)->GetNext());
		data.op = object;
		if (!SendModelingCommand(MCOMMAND_245, data))
			return fail();
		// This is freed for each object because every run stores a new array in data.result, and
		// the destructor frees only the one left at the end.
		AtomArray::Free(data.result);
		object = next;
	}

	// In the second phase the phase flag is off. Each top-level object must yield a result array,
	// and its first entry becomes that object's result in list order.
	settings.SetBool(MDATA_PHASE_2162, false);
	for (BaseObject* object = copy->GetFirstObject(); object != nullptr;)
	{
		BaseObject* next = AsObject(AsNode(object)->GetNext());
		data.op = object;
		if (!SendModelingCommand(MCOMMAND_245, data) || data.result == nullptr)
			return fail();
		HLDAtom* first = data.result->GetIndex(0);
		if (first == nullptr)
			return fail();
		if (results.Append(reinterpret_cast<BaseObject*>(first)) == nullptr)
		{
			// The error is made current before the cleanup, so a caller that receives null can
			// read out-of-memory as the cause.
			ostrid::SetCurrentErrorOfType(COMMAND_LIST_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
			// The result is not in the list yet: it is freed here unless the copy owns it.
			BaseObject* made = reinterpret_cast<BaseObject*>(first);
			if (!LiesIn(made, copy))
				FreeObject(made);
			return fail();
		}
		AtomArray::Free(data.result);
		object = next;
	}

	// An object a command handed back unchanged stays: it is one of the results.
	for (BaseObject* object = copy->GetFirstObject(); object != nullptr;)
	{
		BaseObject* next = AsObject(AsNode(object)->GetNext());
		Bool kept = false;
		// This is a linear scan, so n top-level objects against n results take n×n comparisons;
		// kept stays true once any result matches.
		for (BaseObject* result : results)
			kept = kept || result == object;
		if (!kept)
			FreeObject(object);
		object = next;
	}

	// The results go in at top level. With predecessor null the first goes first, and each later
	// one goes after the one before it, in the order of the objects that made them.
	BaseObject* predecessor = nullptr;
	for (BaseObject* object : results)
	{
		copy->InsertObject(object, nullptr, predecessor, false);
		predecessor = object;
	}
	return copy;
}

Bool BaseDocument::SendCommandToActiveObjects61(BaseDocument* document)
{
	return SendToActiveObjects(document, MCOMMAND_200000061);
}

Bool BaseDocument::SendCommandToActiveObjects60(BaseDocument* document)
{
	return SendToActiveObjects(document, MCOMMAND_200000060);
}

void BaseDocument::AppendObject(GeListNode* object)
{
	// With an empty list, entry 40 makes the object the first entry. Otherwise it is placed last
	// under the head that holds the first entry.
	GeListNode* first = hld::BaseDocumentFunctions::FirstEntry39(this);
	if (first == nullptr)
	{
		hld::BaseDocumentFunctions::InsertEntry40(this, object, nullptr);
		return;
	}
	object->InsertUnderLast(first->GetListHead());
}

void* BaseDocument::Entry3(void* record, Int value)
{
	hld::BaseDocumentFunctions::Entry3(record, this, value);
	return record;
}

void* BaseDocument::Entry51(void* record)
{
	// The flag passed to entry 51 is the only difference from Entry51Clear.
	hld::BaseDocumentFunctions::Entry51(this, record, true);
	return record;
}

void* BaseDocument::Entry51Clear(void* record)
{
	hld::BaseDocumentFunctions::Entry51(this, record, false);
	return record;
}

void* BaseDocument::Entry101(void* record, Int value)
{
	hld::BaseDocumentFunctions::Entry101(this, record, value);
	return record;
}

void* BaseDocument::Entry107(void* record)
{
	hld::BaseDocumentFunctions::Entry107(this, record);
	return record;
}

Int BaseDocument::General195(Int first, Int second)
{
	return hld::GeneralFunctions::Entry195(first, second, this);
}

Int BaseDocument::General248(Int value)
{
	return hld::GeneralFunctions::Entry248(value, this);
}

BaseDocument* General205WithNewDocument(BaseDocument* source, Int32 flags, Int third, Int fourth)
{
	BaseDocument* document = BaseDocument::Alloc();
	if (document == nullptr)
		return nullptr;
	// When entry 205 fails, Free clears document, so null is answered and nothing stays allocated.
	if (!hld::GeneralFunctions::Entry205(document, source, flags, third, 0, fourth))
		BaseDocument::Free(document);
	return document;
}

Bool General205WithFlag20(BaseDocument* destination, BaseDocument* source, Int32 flags, Int fourth, Int sixth)
{
	// 0x20 is ORed in, so flags that already carry it, such as 0x21, pass unchanged.
	return hld::GeneralFunctions::Entry205(destination, source, flags | 0x20, fourth, 0, sixth);
}

Int General193(Int first, Filename name)
{
	// The host receives the address of this by-value copy, which lives only for the call.
	return hld::GeneralFunctions::Entry193(first, &name);
}

namespace
{

template <Int (CallbackObject::*Callback)(Int, Int, Int)>
Int CallBack(CallbackObject* object, Int first, Int second, Int third)
{
	// Each instance of the trampoline is bound at compile time to one virtual function and
	// dispatches through the object, so the derived class's override is what runs.
	return (object->*Callback)(first, second, third);
}

} // namespace

Int RunCallbackObject(CallbackObject* object, void* first, void* second, Int a, Int b, Int c, Int d, Bool e)
{
	if (object == nullptr)
		return 0;
	// The two callbacks are stored in the object before entry 32 runs, as the host reads them from
	// there.
	object->_second = second;
	object->_first = first;
	return hld::BaseDocumentFunctions::RunCallbackObject(
		object, first, second, a, b, c, d, e, &CallBack<&CallbackObject::Callback0>,
		&CallBack<&CallbackObject::Callback1>, &CallBack<&CallbackObject::Callback2>,
		&CallBack<&CallbackObject::Callback3>);
}
