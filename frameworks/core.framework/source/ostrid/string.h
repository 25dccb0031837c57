// Framework strings: one pointer to a host string object; null is the empty string.
#pragma once

#include "hosttypes.h"
#include "refcount.h"

namespace ostrid
{

// Drops one reference of a host string; the last one frees it through the string interface.
void ReleaseStringObject(const StringObject* object);

class String
{
public:
	String() = default;
	~String() { Reset(); }
	String(const String& other) : _object(other._object)
	{
		if (_object != nullptr)
			AddReference(_object);
	}
	String(String&& other) noexcept : _object(other._object) { other._object = nullptr; }
	String& operator=(const String& other)
	{
		if (other._object != nullptr)
			AddReference(other._object);
		Reset();
		_object = other._object;
		return *this;
	}
	String& operator=(String&& other) noexcept
	{
		if (this != &other)
		{
			Reset();
			_object = other._object;
			other._object = nullptr;
		}
		return *this;
	}

	// Adopts one reference the caller owns.
	static String Adopt(StringObject* object)
	{
		String s;
		s._object = object;
		return s;
	}

	const StringObject* Object() const { return _object; }
	StringObject*& ObjectSlot() { return _object; }

	void Reset()
	{
		if (_object != nullptr)
		{
			const StringObject* object = _object;
			_object = nullptr;
			ReleaseStringObject(object);
		}
	}

private:
	StringObject* _object = nullptr;
};
static_assert(sizeof(String) == sizeof(void*));

} // namespace ostrid
