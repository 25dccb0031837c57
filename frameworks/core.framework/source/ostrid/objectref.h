// Counted references to instances of host classes (errors among them). An instance's first word leads to its
// class's method table, whose word 0 leads to the class itself.
#pragma once

#include "hosttypes.h"
#include "refcount.h"

namespace ostrid
{

inline const ClassObject* ClassOf(const ObjectInstance* object)
{
	const void* const* table = *reinterpret_cast<const void* const* const*>(object);
	return static_cast<const ClassObject*>(table[0]);
}

// Drops one reference; the last one hands the instance to the host, which runs its class's destructor and frees it.
void ReleaseObject(const ObjectInstance* object);

class ObjectRef
{
public:
	ObjectRef() = default;
	// Takes one more reference to `object`.
	explicit ObjectRef(const ObjectInstance* object) : _object(const_cast<ObjectInstance*>(object))
	{
		if (_object != nullptr)
			AddReference(_object);
	}
	~ObjectRef() { Reset(); }
	ObjectRef(const ObjectRef& other) : ObjectRef(other._object) {}
	ObjectRef(ObjectRef&& other) noexcept : _object(other._object) { other._object = nullptr; }
	// The new object gets its reference before the old one is released, so self-assignment changes nothing.
	ObjectRef& operator=(const ObjectRef& other)
	{
		Assign(other._object);
		return *this;
	}
	ObjectRef& operator=(ObjectRef&& other) noexcept
	{
		if (this != &other)
		{
			Reset();
			_object = other._object;
			other._object = nullptr;
		}
		return *this;
	}

	void Assign(const ObjectInstance* object)
	{
		if (object != nullptr)
			AddReference(object);
		ObjectInstance* old = _object;
		_object = const_cast<ObjectInstance*>(object);
		if (old != nullptr)
			ReleaseObject(old);
	}

	void Reset()
	{
		ObjectInstance* old = _object;
		_object = nullptr;
		if (old != nullptr)
			ReleaseObject(old);
	}

	// Copy-on-write through the instance's class: a private copy, or null when the copy failed (with
	// clearOnFailure the reference is then dropped). A null reference stays null.
	ObjectInstance* MakeWritable(Bool clearOnFailure);

	ObjectInstance* Get() const { return _object; }
	ObjectInstance*& Slot() { return _object; }
	explicit operator bool() const { return _object != nullptr; }

private:
	ObjectInstance* _object = nullptr;
};
static_assert(sizeof(ObjectRef) == sizeof(void*));

} // namespace ostrid
