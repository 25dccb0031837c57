/*
 * Manages the character blocks behind identifiers. Owned text lives in counted blocks taken from
 * the host, and each Id's word packs length, owned bit and hash through IdWordOf. Every setter
 * releases the previous block first, so an Id holds at most one reference at a time, and borrowed
 * text is never freed.
 */
#include "id.h"

#include "console.h"
#include "interfaces.h"
#include "module.h"
#include "refcount.h"

#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace ostrid
{

namespace
{

// The location the host sees for identifier character blocks.
const SourceLocation ID_BLOCK_LOCATION = OSTRID_FRAMEWORK_LOCATION(LOCATION_APIBASEID, 19);

// The block is freed only when its last reference drops.
void ReleaseBlock(const Char* block)
{
	if (DropReference(block))
		hostif::System::Free(const_cast<Char*>(block));
}

} // namespace

void ReleaseIdWords(IdWords& id)
{
	// Borrowed text is left alone, and the Id is emptied either way.
	if (id.IsOwned() && id.characters != nullptr)
		ReleaseBlock(id.characters);
	id.characters = nullptr;
	id.word = 0;
}

void Id::ReleaseChars()
{
	ReleaseIdWords(*this);
}

static Bool InitCopy(Id& id, const Char* text, UInt64 length)
{
	if (length > ID_MAX_LENGTH)
		return false;
	// The block takes length + 1 bytes for the terminating zero, so "abc" takes 4. This Id then
	// takes one reference to the new block.
	Char* block = static_cast<Char*>(hostif::System::Alloc(static_cast<Int>(length + 1), ID_BLOCK_LOCATION));
	if (block == nullptr)
		return false;
	AddReference(block);
	std::memcpy(block, text, length);
	block[length] = 0;
	id.characters = block;
	id.word = IdWordOf(block, length, true);
	return true;
}

Bool Id::Init(const Char* text, Bool copy)
{
	ReleaseChars();
	const UInt64 length = TextLength(text);
	if (length == 0)
		return true;
	// A longer text would not fit the 20-bit length field.
	if (length > ID_MAX_LENGTH)
		return false;
	if (!copy)
	{
		characters = text;
		word = IdWordOf(text, length, false);
		return true;
	}
	return InitCopy(*this, text, length);
}

Bool Id::InitFromBlock(const Char* text, Int maxLength)
{
	ReleaseChars();
	if (text == nullptr || maxLength <= 0)
		return true;
	// strnlen stops at maxLength, so a block without a zero still gives a bounded copy: "ab\0cd"
	// with maxLength 5 gives length 2. Lengths above ID_MAX_LENGTH are refused in InitCopy.
	const UInt64 length = strnlen(text, static_cast<size_t>(maxLength));
	if (length == 0)
		return true;
	return InitCopy(*this, text, length);
}

void Id::Assign(const IdWords* source)
{
	if (source == this)
		return;
	if (source == nullptr)
	{
		ReleaseChars();
		return;
	}
	// Take the new reference before dropping the old one: both may be the same block.
	if (source->IsOwned() && source->characters != nullptr)
		AddReference(source->characters);
	const IdWords copy = *source;
	ReleaseChars();
	characters = copy.characters;
	word = copy.word;
}

void Id::SetBlock(const Char* block)
{
	// The reference is taken before the release, as in Assign, because block may be the one this
	// Id already holds.
	if (block != nullptr)
		AddReference(block);
	ReleaseChars();
	if (block == nullptr)
		return;
	characters = block;
	word = IdWordOf(block, TextLength(block), true);
}

} // namespace ostrid
