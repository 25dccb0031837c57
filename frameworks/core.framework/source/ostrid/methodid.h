// Method ids: "Name@hash", the hash being the 64-bit hash of the method's signature in lower-case hexadecimal without
// leading zeros. Where the host's hash is fixed it is used as it stands; otherwise it is FNV-1a over the signature
// text "Ret(Params)" as the tables spell it, so methods of one signature share it.
#pragma once

#include "apibase.h"

#include <array>
#include <cstddef>

namespace ostrid::methodid
{

constexpr UInt64 SignatureHash(const Char* signature)
{
	UInt64 hash = 0xcbf29ce484222325ULL;
	for (const Char* p = signature; *p != 0; ++p)
	{
		hash ^= static_cast<UChar>(*p);
		hash *= 0x100000001b3ULL;
	}
	return hash;
}

struct MethodSpec
{
	const Char* text;       // the method's name as it appears in its id
	const Char* signature;  // "Ret(Params)"
	UInt64 fixedHash;       // the host's hash, or 0
	UInt32 call;            // CallKind bits

	constexpr UInt64 Hash() const { return fixedHash != 0 ? fixedHash : SignatureHash(signature); }
};

constexpr std::size_t Length(const Char* text)
{
	std::size_t n = 0;
	while (text[n] != 0)
		++n;
	return n;
}

constexpr std::size_t HexDigits(UInt64 value)
{
	std::size_t digits = 1;
	while ((value >>= 4) != 0)
		++digits;
	return digits;
}

constexpr std::size_t DecimalDigits(std::size_t value)
{
	std::size_t digits = 1;
	while ((value /= 10) != 0)
		++digits;
	return digits;
}

// Writes "text@hash" and its zero at out; returns the position after the zero.
constexpr std::size_t WriteId(Char* out, std::size_t at, const Char* text, UInt64 hash)
{
	for (std::size_t i = 0; text[i] != 0; ++i)
		out[at++] = text[i];
	out[at++] = '@';
	std::size_t digits = HexDigits(hash);
	for (std::size_t i = 0; i < digits; ++i)
		out[at + digits - 1 - i] = "0123456789abcdef"[(hash >> (4 * i)) & 0xf];
	at += digits;
	out[at++] = 0;
	return at;
}

template <std::size_t N>
constexpr std::size_t IdListLength(const MethodSpec (&methods)[N])
{
	std::size_t total = 0;
	for (const MethodSpec& m : methods)
		total += Length(m.text) + 1 + HexDigits(m.Hash()) + 1;
	return total;
}

template <std::size_t Size, std::size_t N>
constexpr std::array<Char, Size> BuildIdList(const MethodSpec (&methods)[N])
{
	std::array<Char, Size> list{};
	std::size_t at = 0;
	for (const MethodSpec& m : methods)
		at = WriteId(list.data(), at, m.text, m.Hash());
	return list;
}

// Interfaces whose methods the system never calls: Method0 ... Method<count-1>, all of the signature "void()".
inline constexpr const Char* UNCALLED_SIGNATURE = "void()";

constexpr std::size_t UncalledIdListLength(std::size_t count)
{
	std::size_t total = 0;
	for (std::size_t k = 0; k < count; ++k)
		total += 6 + DecimalDigits(k) + 1 + HexDigits(SignatureHash(UNCALLED_SIGNATURE)) + 1;
	return total;
}

template <std::size_t Size>
constexpr std::array<Char, Size> BuildUncalledIdList(std::size_t count)
{
	std::array<Char, Size> list{};
	std::size_t at = 0;
	for (std::size_t k = 0; k < count; ++k)
	{
		Char name[32] = {'M', 'e', 't', 'h', 'o', 'd'};
		std::size_t digits = DecimalDigits(k);
		for (std::size_t i = 0, v = k; i < digits; ++i, v /= 10)
			name[6 + digits - 1 - i] = static_cast<Char>('0' + v % 10);
		name[6 + digits] = 0;
		at = WriteId(list.data(), at, name, SignatureHash(UNCALLED_SIGNATURE));
	}
	return list;
}

// Walks a list of zero-terminated ids; calls f(slot, id) for each of `count` ids.
template <typename F>
void ForEachId(const Char* list, UInt64 count, F&& f)
{
	for (UInt64 slot = 0; slot < count && list != nullptr; ++slot)
	{
		f(slot, list);
		list += Length(list) + 1;
	}
}

} // namespace ostrid::methodid
