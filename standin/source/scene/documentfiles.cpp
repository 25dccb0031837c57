// The records of a document file, in order (each a record of the record file's own kinds):
//
//   Int32 DOCUMENT_VERSION, the document's container, Int32 count of top-level objects, then each object:
//
//   object     Int32 type, Bool plug-in, String name, Vector offset, v1, v2, v3 (the local matrix), Container
//              parameters, Int32 tag count and the tags, Int32 selection count and the selections, for a plug-in
//              object Int32 disk level and a chunk of what its Write wrote, Int32 child count and the children
//   tag        Int32 type, String name, Container, Int32 element count, Int32 bytes per element, then the elements'
//              bytes as Int64 words; a custom data tag's elements are its records of 16, 32 or 64 bytes, and a 64-byte
//              record is four fields, each Bool whether it has a text, the text as String when it has, Int64 value
//   selection  Int32 kind (objects::SelectionKind), then the selection record: Int32 version 0, Int32 segment
//              count, and Int32 first, Int32 last per segment
//
// Objects are numbered in the order they are written, from 0; a link to one of them is its number, and so is an
// entry of an object link list (with its flags).
#include "documentfiles.h"

#include "customdata.h"
#include "hoststrings.h"
#include "linklists.h"
#include "memory.h"
#include "nodedata.h"
#include "objects.h"
#include "recordfiles.h"
#include "selections.h"

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace standin::documentfiles
{

using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
using ostrid::UInt64;
using recordfiles::RecordFile;
using scene::Node;

namespace
{

// The ident of a document file ("HLDD").
constexpr Int32 DOCUMENT_IDENT = 0x44444c48;
constexpr Int32 DOCUMENT_VERSION = 0;
constexpr Int32 SELECTION_VERSION = 0;
// Objects nest at most this deep in a file read; loading, evaluating and freeing go down one level at a time.
constexpr int MAX_DEPTH = 1000;
// A custom data tag's record of this size holds four texts, each followed by a value word.
constexpr Int TEXT_RECORD_SIZE = 64;
constexpr int TEXT_FIELDS = 4;
constexpr Int TEXT_FIELD_SIZE = 16;

struct FileDeleter
{
	void operator()(RecordFile* file) const { RecordFile::Free(file); }
};
using File = std::unique_ptr<RecordFile, FileDeleter>;

std::vector<Node*> ChildrenOf(const Node* node)
{
	std::vector<Node*> children;
	for (Node* child = scene::FirstChildOf(node); child != nullptr; child = scene::NextOf(child))
		children.push_back(child);
	return children;
}

// ---- writing ----

class Writer
{
public:
	Writer(RecordFile& file, const evaluation::Evaluator& evaluator) : _file(file), _evaluator(evaluator) {}

	// Numbers the objects below `first` in the order they are written.
	void Number(Node* first)
	{
		for (Node* object = first; object != nullptr; object = scene::NextOf(object))
		{
			_numbers.emplace(object, static_cast<Int32>(_numbers.size()));
			Number(scene::FirstChildOf(object));
		}
	}

	Int32 NumberOf(Node* node) const
	{
		const auto found = _numbers.find(node);
		return found != _numbers.end() ? found->second : recordfiles::NO_NUMBER;
	}

	bool Objects(const Node* parent, std::string* error)
	{
		const std::vector<Node*> children = ChildrenOf(parent);
		if (!_file.WriteInt32(static_cast<Int32>(children.size())))
			return false;
		for (Node* object : children)
			if (!Object(object, error))
				return false;
		return true;
	}

private:
	bool Object(Node* object, std::string* error)
	{
		const nodes::Instance* instance = _evaluator.InstanceOf(object);
		const Matrix64 ml = objects::LocalMatrix(object);
		bool ok = _file.WriteInt32(scene::TypeOf(object)) && _file.WriteBool(instance != nullptr)
				  && _file.WriteString(scene::NameOf(object));
		for (const Vector64& v : {ml.off, ml.v1, ml.v2, ml.v3})
			ok = ok && _file.WriteVector({v.x, v.y, v.z});
		ok = ok && _file.WriteContainer(scene::DataOf(object)) && Tags(object) && Selections(object);
		if (ok && instance != nullptr)
		{
			ok = _file.WriteInt32(instance->Record().diskLevel) && _file.BeginChunk();
			if (ok && !instance->Write(scene::HandleOf<GeListNode>(object), _file.Handle()))
			{
				*error = "object \"" + scene::NameOf(object) + "\": its plug-in could not write its data";
				return false;
			}
			ok = ok && _file.EndChunk();
		}
		if (!ok && error->empty())
			*error = "object \"" + scene::NameOf(object)
					 + "\": " + (_file.Failed() ? "out of memory" : "a parameter of a kind a file cannot hold");
		return ok && Objects(object, error);
	}

	bool Tags(Node* object)
	{
		const std::vector<Node*> tags = objects::TagsOf(object);
		bool ok = _file.WriteInt32(static_cast<Int32>(tags.size()));
		for (Node* tag : tags)
		{
			Int32 count = 0;
			Int size = 0;
			const auto* bytes = static_cast<const unsigned char*>(objects::ElementsOfTag(tag, &count, &size));
			ok = ok && _file.WriteInt32(scene::TypeOf(tag)) && _file.WriteString(scene::NameOf(tag))
				 && _file.WriteContainer(scene::DataOf(tag)) && _file.WriteInt32(count)
				 && _file.WriteInt32(static_cast<Int32>(size));
			if (customdata::IsTag(tag) && size == TEXT_RECORD_SIZE)
			{
				for (Int at = 0; ok && at < count * size; at += TEXT_FIELD_SIZE)
					ok = TextField(bytes + at);
				continue;
			}
			for (Int at = 0; ok && at + Int{sizeof(Int64)} <= count * size; at += sizeof(Int64))
			{
				Int64 word = 0;
				std::memcpy(&word, bytes + at, sizeof(word));
				ok = _file.WriteInt64(word);
			}
		}
		return ok;
	}

	// A text field of a custom data record: whether it has a text, the text, and the value word after it.
	bool TextField(const unsigned char* field)
	{
		const ostrid::StringObject* text = customdata::TextAt(field, 0);
		Int64 value = 0;
		std::memcpy(&value, field + sizeof(text), sizeof(value));
		return _file.WriteBool(text != nullptr) && (text == nullptr || _file.WriteString(TextOf(text)))
			   && _file.WriteInt64(value);
	}

	bool Selections(const Node* object)
	{
		std::vector<std::pair<Int32, const BaseSelect*>> kept;
		for (size_t kind = 0; kind < objects::SELECTION_KINDS; ++kind)
			if (const BaseSelect* selection = objects::FindSelection(object, static_cast<objects::SelectionKind>(kind)))
				kept.emplace_back(static_cast<Int32>(kind), selection);
		bool ok = _file.WriteInt32(static_cast<Int32>(kept.size()));
		for (const auto& [kind, selection] : kept)
		{
			const std::vector<std::pair<Int32, Int32>> segments = selections::Segments(selection);
			ok = ok && _file.WriteInt32(kind) && _file.WriteInt32(SELECTION_VERSION)
				 && _file.WriteInt32(static_cast<Int32>(segments.size()));
			for (const auto& [first, last] : segments)
				ok = ok && _file.WriteInt32(first) && _file.WriteInt32(last);
		}
		return ok;
	}

	RecordFile& _file;
	const evaluation::Evaluator& _evaluator;
	std::unordered_map<Node*, Int32> _numbers;
};

// ---- reading ----

class Reader
{
public:
	Reader(RecordFile& file, evaluation::Evaluator& evaluator) : _file(file), _evaluator(evaluator) {}

	// The objects of one level, placed below `parent` (a list head or an object) in file order.
	bool Objects(Node* parent, int depth, std::string* error)
	{
		Int32 count = 0;
		if (!ReadCount(&count, error))
			return false;
		if (count > 0 && depth > MAX_DEPTH)
		{
			*error = "objects nest deeper than " + std::to_string(MAX_DEPTH) + " levels";
			return false;
		}
		Node* previous = nullptr;
		for (Int32 i = 0; i < count; ++i)
		{
			Node* object = Object(error);
			if (object == nullptr)
				return false;
			if (previous != nullptr)
				scene::PlaceNode(object, nullptr, previous);
			else
				scene::PlaceNode(object, parent, nullptr);
			previous = object;
			if (!Fill(object, error) || !Objects(object, depth + 1, error))
				return false;
		}
		return true;
	}

	// The object of a link's number; null for none.
	Node* ObjectOf(Int32 number) const
	{
		return number >= 0 && static_cast<size_t>(number) < _loaded.size() ? _loaded[static_cast<size_t>(number)]
																		   : nullptr;
	}

	// A count of what follows; false, saying so, for one no file holds.
	bool ReadCount(Int32* count, std::string* error)
	{
		return (_file.ReadInt32(count) && *count >= 0) || Corrupt(error);
	}

	bool Corrupt(std::string* error)
	{
		if (error->empty())
		{
			*error =
				memory::RefusedAllocations() != _refusedBefore ? "out of memory" : "the file is corrupt or cut short";
			if (!_loaded.empty())
				*error +=
					" (at object " + std::to_string(_loaded.size()) + ", \"" + scene::NameOf(_loaded.back()) + "\")";
		}
		return false;
	}

private:
	// A new object of the file's type, made as the host makes one: a plug-in object through its registration, with
	// its Init.
	Node* Object(std::string* error)
	{
		Int32 type = 0;
		bool plugin = false;
		std::string name;
		if (!_file.ReadInt32(&type) || !_file.ReadBool(&plugin) || !_file.ReadString(&name))
		{
			Corrupt(error);
			return nullptr;
		}
		Node* object = plugin ? _evaluator.NewPluginObject(type, error) : objects::NewObject(type);
		if (object == nullptr)
		{
			if (error->empty())
				*error = "out of memory";
			*error = "object \"" + name + "\": " + *error;
			return nullptr;
		}
		scene::SetNameOf(object, name);
		_loaded.push_back(object);
		return object;
	}

	// Everything of the object but its children; it lies in place already, so a failure leaves it to be freed with
	// the rest.
	bool Fill(Node* object, std::string* error)
	{
		containers::VectorRecord parts[4] = {};
		for (containers::VectorRecord& part : parts)
			if (!_file.ReadVector(&part))
				return Corrupt(error);
		Matrix64 ml;
		Vector64* vectors[] = {&ml.off, &ml.v1, &ml.v2, &ml.v3};
		for (size_t i = 0; i < 4; ++i)
			*vectors[i] = Vector64{parts[i].x, parts[i].y, parts[i].z};
		objects::SetLocalMatrix(object, ml);
		if (!Container(scene::DataOf(object), error) || !Tags(object, error) || !Selections(object, error))
			return false;
		const nodes::Instance* instance = _evaluator.InstanceOf(object);
		if (instance == nullptr)
			return true;
		Int32 level = 0;
		if (!_file.ReadInt32(&level) || !_file.EnterChunk())
			return Corrupt(error);
		const bool read = instance->Read(scene::HandleOf<GeListNode>(object), _file.Handle(), level);
		// The plug-in may have read less or more than its chunk holds: reading goes on at the chunk's end.
		if (!_file.LeaveChunk())
			return Corrupt(error);
		if (!read)
		{
			*error = "object \"" + scene::NameOf(object) + "\": its plug-in (type "
					 + std::to_string(scene::TypeOf(object)) + ") could not read its data of disk level "
					 + std::to_string(level);
			return false;
		}
		return true;
	}

	bool Container(containers::ContainerRecord* container, std::string* error)
	{
		return _file.ReadContainer(container, true) || Corrupt(error);
	}

	bool Tags(Node* object, std::string* error)
	{
		Int32 count = 0;
		if (!ReadCount(&count, error))
			return false;
		// The file's tags are the object's: they replace what its Init made (a point-object plug-in's own points).
		objects::RemoveTags(object);
		for (Int32 t = 0; t < count; ++t)
		{
			Int32 type = 0;
			std::string name;
			Int32 elements = 0;
			Int32 size = 0;
			if (!_file.ReadInt32(&type) || !_file.ReadString(&name))
				return Corrupt(error);
			// The tag is made before its elements are read, so its container has a place to go; its elements are
			// made once they all came, so that a count the file cannot hold allocates nothing.
			Node* tag = objects::AppendTag(object, type, 0);
			if (tag == nullptr)
				return OutOfMemory(error);
			scene::SetNameOf(tag, name);
			if (!Container(scene::DataOf(tag), error) || !_file.ReadInt32(&elements) || !_file.ReadInt32(&size))
				return Corrupt(error);
			Int32 unused = 0;
			Int hostSize = 0;
			objects::ElementsOfTag(tag, &unused, &hostSize);
			if (type == customdata::TAG_TYPE && customdata::IsRecordSize(size))
			{
				// A custom data tag keeps records of the size its file gives: it takes the place of the one made.
				Node* custom = customdata::AppendTag(object, size, 0);
				if (custom == nullptr)
					return OutOfMemory(error);
				scene::SetNameOf(custom, name);
				std::swap(*scene::DataOf(custom), *scene::DataOf(tag));
				objects::FreeTag(tag);
				tag = custom;
				hostSize = size;
				if (size == TEXT_RECORD_SIZE)
				{
					if (elements < 0)
						return Corrupt(error);
					if (!TextRecords(tag, elements, error))
						return false;
					continue;
				}
			}
			if (elements < 0 || size != hostSize || size % Int{sizeof(Int64)} != 0)
				return Corrupt(error);
			std::vector<Int64> words;
			for (Int w = 0; w < Int{elements} * size / Int{sizeof(Int64)}; ++w)
			{
				Int64 word = 0;
				if (!_file.ReadInt64(&word))
					return Corrupt(error);
				words.push_back(word);
			}
			if (!objects::ResizeTagElements(tag, elements))
				return OutOfMemory(error);
			Int32 made = 0;
			void* data = objects::ElementsOfTag(tag, &made, &hostSize);
			if (!words.empty())
				std::memcpy(data, words.data(), words.size() * sizeof(Int64));
		}
		return true;
	}

	// The 64-byte records of a custom data tag, each of four text fields; the records are made once they all came.
	bool TextRecords(Node* tag, Int32 elements, std::string* error)
	{
		struct Field
		{
			bool hasText = false;
			std::string text;
			Int64 value = 0;
		};
		std::vector<Field> fields;
		for (Int f = 0; f < Int{elements} * TEXT_FIELDS; ++f)
		{
			Field field;
			if (!_file.ReadBool(&field.hasText) || (field.hasText && !_file.ReadString(&field.text))
				|| !_file.ReadInt64(&field.value))
				return Corrupt(error);
			fields.push_back(std::move(field));
		}
		if (!objects::ResizeTagElements(tag, elements))
			return OutOfMemory(error);
		Int32 made = 0;
		Int size = 0;
		auto* records = static_cast<unsigned char*>(objects::ElementsOfTag(tag, &made, &size));
		for (size_t f = 0; f < fields.size(); ++f)
		{
			unsigned char* at = records + static_cast<Int>(f) * TEXT_FIELD_SIZE;
			if (fields[f].hasText && !customdata::SetTextAt(at, 0, fields[f].text))
				return OutOfMemory(error);
			std::memcpy(at + sizeof(void*), &fields[f].value, sizeof(Int64));
		}
		return true;
	}

	bool Selections(Node* object, std::string* error)
	{
		Int32 count = 0;
		if (!ReadCount(&count, error))
			return false;
		for (Int32 s = 0; s < count; ++s)
		{
			Int32 kind = 0;
			Int32 version = -1;
			Int32 segmentCount = 0;
			if (!_file.ReadInt32(&kind) || !_file.ReadInt32(&version) || !_file.ReadInt32(&segmentCount) || kind < 0
				|| static_cast<size_t>(kind) >= objects::SELECTION_KINDS
				|| !objects::KeepsSelection(object, static_cast<objects::SelectionKind>(kind))
				|| version != SELECTION_VERSION || segmentCount < 0)
				return Corrupt(error);
			std::vector<std::pair<Int32, Int32>> segments;
			for (Int32 i = 0; i < segmentCount; ++i)
			{
				Int32 first = 0;
				Int32 last = 0;
				if (!_file.ReadInt32(&first) || !_file.ReadInt32(&last))
					return Corrupt(error);
				segments.emplace_back(first, last);
			}
			BaseSelect* selection = objects::Selection(object, static_cast<objects::SelectionKind>(kind));
			if (selection == nullptr)
				return OutOfMemory(error);
			if (!selections::Assign(selection, segments))
				return Corrupt(error);
		}
		return true;
	}

	bool OutOfMemory(std::string* error)
	{
		*error = "out of memory";
		return false;
	}

	RecordFile& _file;
	evaluation::Evaluator& _evaluator;
	std::vector<Node*> _loaded;
	// A read that fails when memory ran out since the load began says so.
	const Int _refusedBefore = memory::RefusedAllocations();
};

} // namespace

bool Save(Node* document, const evaluation::Evaluator& evaluator, std::string* bytes, std::string* error)
{
	File file(RecordFile::New());
	if (file == nullptr || !file->OpenMemory(DOCUMENT_IDENT))
	{
		*error = "out of memory";
		return false;
	}
	Writer writer(*file, evaluator);
	Node* head = scene::ObjectHead(document);
	writer.Number(scene::FirstChildOf(head));
	const recordfiles::LinkNumbering numbering{document, [&writer](Node* node) { return writer.NumberOf(node); }};
	file->SetLinkNumbering(&numbering);
	error->clear();
	bool ok = file->WriteInt32(DOCUMENT_VERSION) && file->WriteContainer(scene::DataOf(document));
	if (!ok)
		*error = file->Failed() ? "out of memory" : "a document parameter of a kind a file cannot hold";
	ok = ok && writer.Objects(head, error);
	file->SetLinkNumbering(nullptr);
	if (!file->Close() && ok)
	{
		*error = "out of memory";
		ok = false;
	}
	if (!ok)
		return false;
	const std::vector<unsigned char> written = file->Bytes();
	bytes->assign(written.begin(), written.end());
	return true;
}

namespace
{

// The link lists of an object, its tags and everything below it, their objects' numbers turned into the objects'
// identities.
void ResolveListLinks(Node* node, const std::function<UInt64(UInt64)>& identityOf)
{
	linklists::MapIdentities(scene::DataOf(node), identityOf);
	for (Node* tag : objects::TagsOf(node))
		linklists::MapIdentities(scene::DataOf(tag), identityOf);
	for (Node* child = scene::FirstChildOf(node); child != nullptr; child = scene::NextOf(child))
		ResolveListLinks(child, identityOf);
}

} // namespace

bool Load(const std::string& bytes, Node* document, evaluation::Evaluator& evaluator, std::string* error)
{
	error->clear();
	File file(RecordFile::New());
	Node* loaded = file != nullptr ? scene::NewDocument() : nullptr;
	if (loaded == nullptr)
	{
		RecordFile::Free(file.release());
		*error = "out of memory";
		return false;
	}
	recordfiles::PendingLinks pending;
	Reader reader(*file, evaluator);
	const Int refused = memory::RefusedAllocations();
	bool ok = file->OpenMemory(DOCUMENT_IDENT, bytes.data(), static_cast<Int>(bytes.size()));
	if (!ok)
		*error = memory::RefusedAllocations() != refused ? "out of memory" : "not a document file";
	Int32 version = -1;
	if (ok && (!file->ReadInt32(&version) || version != DOCUMENT_VERSION))
	{
		*error = "not a document file of version " + std::to_string(DOCUMENT_VERSION);
		ok = false;
	}
	file->SetPendingLinks(&pending);
	ok = ok && (file->ReadContainer(scene::DataOf(loaded), true) || reader.Corrupt(error))
		 && reader.Objects(scene::ObjectHead(loaded), 1, error);
	// Bytes after the last object are no part of a document this host wrote.
	if (ok && file->Remaining() != 0)
	{
		const Int beyond = file->Remaining();
		*error = std::to_string(beyond) + (beyond == 1 ? " byte" : " bytes") + " after the last object";
		ok = false;
	}
	file->SetPendingLinks(nullptr);
	if (ok)
	{
		pending.Resolve([&reader](Int32 number) { return reader.ObjectOf(number); });
		const auto identityOf = [&reader](UInt64 identity) {
			if ((identity & recordfiles::UNRESOLVED_LINK) == 0)
				return identity;
			const UInt64 number = identity & ~recordfiles::UNRESOLVED_LINK;
			return number <= static_cast<UInt64>(INT32_MAX)
					   ? scene::IdentityOf(reader.ObjectOf(static_cast<Int32>(number)))
					   : UInt64{0};
		};
		linklists::MapIdentities(scene::DataOf(loaded), identityOf);
		for (Node* object = scene::FirstChildOf(scene::ObjectHead(loaded)); object != nullptr;
			 object = scene::NextOf(object))
			ResolveListLinks(object, identityOf);
	}

	// The loaded objects replace the document's only now, so that a failed load leaves the document as it was.
	Node* from = ok ? document : loaded;
	while (Node* object = scene::FirstChildOf(scene::ObjectHead(from)))
		evaluator.Delete(object);
	if (ok)
	{
		Node* previous = nullptr;
		while (Node* object = scene::FirstChildOf(scene::ObjectHead(loaded)))
		{
			scene::PlaceNode(object, previous == nullptr ? scene::ObjectHead(document) : nullptr, previous);
			previous = object;
		}
		std::swap(*scene::DataOf(document), *scene::DataOf(loaded));
	}
	scene::FreeNode(loaded);
	return ok;
}

} // namespace standin::documentfiles
