/*
 * Serves the host table's document entries from the scene: a new document is a scene node, its
 * objects hang below the node's object head, and the active document is whatever node
 * SetActiveDocument last recorded.
 */
#include "documents.h"

#include "dispatch.h"
#include "tables.h"

namespace standin
{

namespace documents
{

namespace
{

using ostrid::Bool;
using ostrid::Int32;

scene::Node* g_active = nullptr;

BaseDocument* GetActiveDocument()
{
	// Answers null when nothing was set or when scene::NodeOf no longer resolves the recorded
	// node.
	return scene::NodeOf(g_active) != nullptr ? scene::HandleOf<BaseDocument>(g_active) : nullptr;
}

BaseDocument* Alloc()
{
	return scene::HandleOf<BaseDocument>(scene::NewDocument());
}

scene::Node* DocumentNode(const BaseDocument* document, const char* function)
{
	scene::Node* node = scene::NodeOf(document);
	// Anything but a live document node is recorded as a trap under entry -1 with the function's
	// name, and every caller then returns without acting.
	if (node == nullptr || scene::TypeOf(node) != scene::NODETYPE_DOCUMENT)
	{
		ReportTrap("BaseDocumentFunctions", -1, std::string(function) + ": not a live document");
		return nullptr;
	}
	return node;
}

BaseObject* GetFirstObject(const BaseDocument* document)
{
	scene::Node* node = DocumentNode(document, "GetFirstObject");
	if (node == nullptr)
		return nullptr;
	return scene::HandleOf<BaseObject>(scene::FirstChildOf(scene::ObjectHead(node)));
}

// Below the parent, else after the predecessor, else first at top level; an object already in a list leaves it.
void InsertObject(BaseDocument* document, BaseObject* object, BaseObject* parent, BaseObject* predecessor, Bool)
{
	scene::Node* node = DocumentNode(document, "InsertObject");
	if (node == nullptr || object == nullptr)
		return;
	scene::Node* inserted = scene::NodeOf(object);
	if (inserted == nullptr)
		return;
	// Parent and predecessor go to PlaceNode as given; only when both are null does the object go
	// under the document's object head. The last flag is not read.
	if (parent != nullptr || predecessor != nullptr)
		scene::PlaceNode(inserted, scene::NodeOf(parent), scene::NodeOf(predecessor));
	else
		scene::PlaceNode(inserted, scene::ObjectHead(node), nullptr);
}

// The stand-in keeps no selection: every document has no active object.
BaseObject* GetActiveObject(const BaseDocument* document)
{
	// Called only for its check, so a bad document still records a trap.
	DocumentNode(document, "GetActiveObject");
	return nullptr;
}

void GetActiveObjects(const BaseDocument* document, AtomArray*, Int32)
{
	// The array is left untouched.
	DocumentNode(document, "GetActiveObjects");
}

} // namespace

void SetActiveDocument(scene::Node* document)
{
	g_active = document;
}

} // namespace documents

void RegisterDocumentEntries()
{
	using namespace documents;
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetActiveDocument, GetActiveDocument);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, Alloc, Alloc);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, GetFirstObject, GetFirstObject);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, InsertObject, InsertObject);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, GetActiveObject, GetActiveObject);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, GetActiveObjects, GetActiveObjects);
}

} // namespace standin
