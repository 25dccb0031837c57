// The tests' host table (classichost.h) widened to the sub-tables the render and help bridges reach: the whole
// general table with the classic reallocation, and empty render, container, list, document and list-node tables for a
// test to fill. Reallocations count with the other allocations, so one of them can be answered with null.
#pragma once

#include "classichost.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace renderhost
{

using namespace classichost;

inline void* Realloc(void* block, Int size)
{
	if (++g_host.allocations == g_host.failAt)
		return nullptr;
	void* grown = ::operator new(static_cast<std::size_t>(size));
	std::memset(grown, 0, static_cast<std::size_t>(size));
	if (block != nullptr)
	{
		const Int kept = std::min(size, g_host.blocks.at(block));
		std::memcpy(grown, block, static_cast<std::size_t>(kept));
		g_host.blocks.erase(block);
		::operator delete(block);
	}
	g_host.blocks[grown] = size;
	return grown;
}

struct Table : classichost::Table
{
	std::array<void*, 261> wideGeneral{};
	std::array<void*, 109> render{};
	std::array<void*, 62> containers{};
	std::array<void*, 12> lists{};
	std::array<void*, 29> documents{};
	std::array<void*, 31> listNodes{};

	explicit Table(Int32 version) : classichost::Table(version)
	{
		std::copy(general.begin(), general.end(), wideGeneral.begin());
		wideGeneral[49] = reinterpret_cast<void*>(&Realloc);
		hldos.GeneralFunctions = wideGeneral.data();
		hldos.RenderFunctions = render.data();
		hldos.BaseContainerFunctions = containers.data();
		hldos.BaseList2DFunctions = lists.data();
		hldos.BaseDocumentFunctions = documents.data();
		hldos.GeListNodeFunctions = listNodes.data();
	}
};

// Puts a function of the test's into an entry of one of the table's sub-tables.
template <std::size_t N, typename F>
void Serve(std::array<void*, N>& subTable, Int entry, F* function)
{
	subTable.at(static_cast<std::size_t>(entry)) = reinterpret_cast<void*>(function);
}

} // namespace renderhost
