// Node data as the host holds it: an instance of a registered class, made through the registration record's
// allocation callback and driven through the record's method entries in the host's order: Init first, the other
// methods while the node lives, Free last, then the destructor callback, after which the host releases the memory.
#pragma once

#include "hld_generations.h"
#include "hld_nodeplugin.h"
#include "hld_objectplugin.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace standin::nodes
{

using ostrid::Bool;
using ostrid::Int32;

using hld::generations::Generation;

// The value a registration record holds at a byte offset; the record must hold the whole value there.
template <typename T>
T ReadAt(const std::vector<unsigned char>& record, ostrid::Int offset)
{
	T value;
	std::memcpy(&value, record.data() + offset, sizeof(value));
	return value;
}

// A registration record's node part as the stand-in's own build lays it out, read from the record at the offsets of
// the generation that wrote it; false when the record is shorter than a node part.
bool NodePartOf(const std::vector<unsigned char>& record, const Generation& generation, NODEPLUGIN* nodePart);

// The same for an object record: the node part, the icon and the entries that follow it.
bool ObjectRecordOf(const std::vector<unsigned char>& record, const Generation& generation, OBJECTPLUGIN* object);

class Instance
{
public:
	// Reads the node part of a registration record (at least 320 bytes, laid out by `generation`), allocates through
	// its callback and calls Init with `node`. Null, with the reason, when the record is too short, the callback makes
	// no instance, or Init answers false (the instance is then freed and destroyed as at the end of its life).
	static std::unique_ptr<Instance> Create(const std::vector<unsigned char>& record, const Generation& generation,
											GeListNode* node, std::string* error);
	// The same for a record laid out as the stand-in's own build lays it out.
	static std::unique_ptr<Instance> Create(const std::vector<unsigned char>& record, GeListNode* node,
											std::string* error)
	{
		return Create(record, hld::generations::THIS_GENERATION, node, error);
	}
	// Free, then the destructor callback.
	~Instance();
	Instance(const Instance&) = delete;
	Instance& operator=(const Instance&) = delete;

	NodeData* Data() const { return _data; }
	GeListNode* Node() const { return _node; }
	const NODEPLUGIN& Record() const { return _record; }

	// One call per method entry, with the instance put first, as the host calls them. An entry the record leaves
	// null is reported as a trap and answers zero.
#define STANDIN_NODE_CALL(Method, Ret, Params)                                                                       \
	template <typename... A>                                                                                         \
	Ret Method(A&&... arguments) const                                                                               \
	{                                                                                                                \
		if (_record.Method == nullptr)                                                                               \
		{                                                                                                            \
			ReportMissing(#Method, (offsetof(NODEPLUGIN, Method) - offsetof(NODEPLUGIN, Init)) / sizeof(void*));     \
			return Zero<Ret>();                                                                                      \
		}                                                                                                            \
		Trace(#Method);                                                                                              \
		return _record.Method(_data, std::forward<A>(arguments)...);                                                 \
	}
	HLD_NODE_ENTRIES(STANDIN_NODE_CALL)
#undef STANDIN_NODE_CALL

private:
	Instance(const NODEPLUGIN& record, const Generation& generation, NodeData* data, GeListNode* node)
		: _record(record), _generation(generation), _data(data), _node(node)
	{
	}

	template <typename R>
	static R Zero()
	{
		if constexpr (!std::is_void_v<R>)
			return R{};
	}
	// Names the entry by its place in the record as the library laid it out.
	void ReportMissing(const char* method, std::size_t index) const;
	void Trace(const char* method) const;

	NODEPLUGIN _record;
	const Generation& _generation;
	NodeData* _data;
	GeListNode* _node;
};

} // namespace standin::nodes
