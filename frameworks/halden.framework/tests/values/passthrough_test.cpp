// The wrappers over the host libraries: every row is driven through its wrapper against recorders built from the
// same rows and reaches its entry with its arguments in order. The members of the container, value, node and link
// classes that reorder, add or derive arguments are checked beside them (every plain row of HLDOS is checked once,
// by the pass-through test of the host table).
#include "hld_baselink.h"
#include "hld_description.h"
#include "hld_library.h"
#include "hld_listnode.h"

#include "valuestest.h"
#include "../recording.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

namespace
{

using namespace valuestest;
using namespace recording;
using ostrid::Int32;

// The neutral answer of a library wrapper whose library is missing; nothing is called.
template <typename R, typename... P, typename Wrapper>
void CheckNeutral(R (*row)(P...), const char* name, Wrapper wrapper)
{
	// Clears the record so the check at the end sees only what this wrapper did, not calls left
	// over from an earlier row.
	g_calls.clear();
	// At every call site in this file the row pointer is a null of the entry's signature type, so
	// only its type matters: it gives the parameter list that the distinct arguments are built
	// for, and the wrapper is called with them.
	const std::optional<UInt64> answered = CallWithDistinctArguments(row, wrapper);
	// A void row has no answer to compare; it is checked only for making no call.
	if constexpr (!std::is_void_v<R>)
	{
		// The neutral answer is the value-initialized return type turned into a word: zero for a
		// number, false for a bool, null for a pointer.
		EXPECT_EQ(answered, WordOf(R())) << name;
	}
	// With the library reported missing, no recorder may have run.
	EXPECT_TRUE(g_calls.empty()) << name;
}

using TablePassThroughTest = RecordingTest;

// The table numbers that the expected calls below name: each expected call pairs one of these with
// an entry number in that group and the argument words it must record.
constexpr Int CONTAINERS = hld::BaseContainerFunctions::OFFSET;
constexpr Int VALUES = hld::GeDataFunctions::OFFSET;
constexpr Int NODES = hld::GeListNodeFunctions::OFFSET;
constexpr Int LISTS = hld::BaseList2DFunctions::OFFSET;
constexpr Int LINKS = hld::BaseLinkFunctions::OFFSET;
constexpr Int UNCALLED = hld::UncalledClassFunctions::OFFSET;

// Each case names a member, runs it in a lambda, and lists the calls it must record in order. ANY
// accepts any word. W turns a pointer or number into a word. ANSWER appears where a member passes
// on what an earlier recorded entry gave back, as GetBaseLink does with the value from container
// entry 29.
TEST_F(TablePassThroughTest, MembersPassTheirArgumentsInTheEntrysOrder)
{
	// Each fake has its own address, so an argument recorded in the wrong position or taken from
	// the wrong object shows as a mismatch.
	auto* c = Fake<BaseContainer>(0x2000);
	const auto* other = Fake<const BaseContainer>(0x2100);
	auto* node = Fake<BaseList2D>(0x3000);
	auto* atom = Fake<BaseList2D>(0x3100);
	auto* parent = Fake<BaseList2D>(0x3200);
	auto* document = Fake<const BaseDocument>(0x3300);
	auto* value = Fake<GeData>(0x4000);
	// Entry13Values must record the array's address and its count of 3, not the elements.
	const Int32 values[] = {4, 5, 6};

	// Several cases show a member doing more than one call. A constructor records entry 5 and the
	// end of the local's scope records entry 7. operator!= records the same entry 3 as operator==.
	// ClampFloat reads with entry 38 and then writes with entry 11. Free-style members must record
	// the object's address and then set the caller's pointer to null.
	const MemberCase cases[] = {
		{"BaseContainer()", [] { BaseContainer local; (void)local; },
		 {{CONTAINERS, 5, {ANY, W(-1), 0}}, {CONTAINERS, 7, {ANY}}}},
		{"BaseContainer(Int32)", [] { BaseContainer local(5); (void)local; },
		 {{CONTAINERS, 5, {ANY, 5, 0}}, {CONTAINERS, 7, {ANY}}}},
		{"BaseContainer(copy)", [&] { BaseContainer local(*other); (void)local; },
		 {{CONTAINERS, 5, {ANY, W(-1), W(other)}}, {CONTAINERS, 7, {ANY}}}},
		{"operator=", [&] { *c = *other; }, {{CONTAINERS, 36, {W(other), W(c), 0, 0}}}},
		{"operator==", [&] { (void)(*c == *other); }, {{CONTAINERS, 3, {W(c), W(other)}}}},
		{"operator!=", [&] { (void)(*c != *other); }, {{CONTAINERS, 3, {W(c), W(other)}}}},
		{"SetFloat", [&] { c->SetFloat(7, 2.5); }, {{CONTAINERS, 11, {W(c), 7, W(2.5)}}}},
		{"SetBool", [&] { c->SetBool(7, true); }, {{CONTAINERS, 12, {W(c), 7, 1}}}},
		{"SetInt32", [&] { c->SetInt32(7, -3); }, {{CONTAINERS, 13, {W(c), 7, W(-3)}}}},
		{"SetInt64", [&] { c->SetInt64(7, 1LL << 40); }, {{CONTAINERS, 34, {W(c), 7, 1ULL << 40}}}},
		{"GetFloat", [&] { (void)c->GetFloat(7, 1.5); }, {{CONTAINERS, 38, {W(c), 7, W(1.5)}}}},
		{"GetInt32", [&] { (void)c->GetInt32(7, 9); }, {{CONTAINERS, 40, {W(c), 7, 9}}}},
		{"GetWord", [&] { (void)c->GetWord(7); }, {{CONTAINERS, 47, {W(c), 7, 0}}}},
		{"GetString", [&] { (void)c->GetString(7); }, {{CONTAINERS, 41, {W(c), ANY, 7, ANY}}}},
		{"GetContainer", [&] { (void)c->GetContainer(7); },
		 {{CONTAINERS, 5, {ANY, W(-1), 0}}, {CONTAINERS, 20, {W(c), ANY, 7}}, {CONTAINERS, 7, {ANY}}}},
		{"GetObjectLink", [&] { (void)c->GetObjectLink(7, document); },
		 {{CONTAINERS, 27, {W(c), 7, W(document), 5155}}}},
		{"GetLink5702", [&] { (void)c->GetLink5702(7, document); }, {{CONTAINERS, 27, {W(c), 7, W(document), 5702}}}},
		{"GetBaseLink", [&] { (void)c->GetBaseLink(7); }, {{CONTAINERS, 29, {W(c), 7}}, {VALUES, 22, {ANSWER}}}},
		{"GetCustomDataType", [&] { (void)c->GetCustomDataType(7, 8); },
		 {{CONTAINERS, 29, {W(c), 7}}, {VALUES, 24, {ANSWER, 8}}}},
		{"GetType", [&] { (void)c->GetType(7); }, {{CONTAINERS, 48, {W(c), 7}}, {VALUES, 2, {ANSWER}}}},
		{"ClampFloat", [&] { c->ClampFloat(7, 0.0, 1.0); },
		 {{CONTAINERS, 38, {W(c), 7, W(0.0)}}, {CONTAINERS, 11, {W(c), 7, W(1.0)}}}},
		{"BrowseContainer", [&] {
			 // The constructor records entry 4 with zeros after the container. GetNext records
			 // entry 4 again with the two output addresses and, last, the answer of the first
			 // call.
			 BrowseContainer browse(c);
			 Int32 id;
			 GeData* data;
			 // id and data are never read; only their addresses reach the recorder, which is why
			 // their values are left unset.
			 browse.GetNext(&id, &data);
		 },
		 {{CONTAINERS, 4, {W(c), 0, 0, 0}}, {CONTAINERS, 4, {W(c), ANY, ANY, ANSWER}}}},
		{"GeData copy", [&] { GeData copy(*value); },
		 {{VALUES, 3, {ANY, W(value), 0}}, {VALUES, 0, {ANY}}}},
		{"GeData::SetInt32 releases first", [] {
			 // The record is cleared after the default construction, so the two expected releases
			 // are the one SetInt32 makes before storing and the one made when local leaves the
			 // lambda.
			 GeData local;
			 g_calls.clear();
			 local.SetInt32(3);
		 },
		 {{VALUES, 0, {ANY}}, {VALUES, 0, {ANY}}}},
		{"GeData::GetLink", [&] { (void)value->GetLink(document, 5155); },
		 {{VALUES, 22, {W(value)}}, {LINKS, 2, {ANSWER, W(document), 5155}}}},
		{"GeData::GetLinkVariant", [&] { (void)value->GetLinkVariant(document, 5155); },
		 {{VALUES, 22, {W(value)}}, {LINKS, 14, {ANSWER, W(document), 5155}}}},
		{"ToggleBit", [&] { node->ToggleBit(0x6); }, {{LISTS, 3, {W(node)}}, {LISTS, 2, {W(node), 0x58}}}},
		{"SetLinkParameter", [&] { node->SetLinkParameter(1000, DATATYPE_1001073, atom); },
		 {{NODES, 17, {W(atom), W(node)}}, {LISTS, 11, {W(node)}}, {CONTAINERS, 28, {ANSWER, 1000, W(atom)}}}},
		{"InsertNode under a parent", [&] { node->InsertNode(atom, parent, parent); },
		 {{NODES, 16, {W(atom), W(parent)}}}},
		{"InsertNode after a predecessor", [&] { node->InsertNode(atom, parent, nullptr); },
		 {{NODES, 17, {W(atom), W(parent)}}}},
		{"InsertNode after this node", [&] { node->InsertNode(atom, nullptr, nullptr); },
		 {{NODES, 17, {W(atom), W(node)}}}},
		{"GetName", [&] { (void)node->GetName(); }, {{NODES, 30, {W(node), ANY}}}},
		{"GetNodeData", [&] { (void)node->GetNodeData(); }, {{LISTS, 14, {W(node), 0}}}},
		{"QueryMessage1054802", [&] { (void)node->QueryMessage1054802(3); },
		 {{NODES, 4, {W(node), 1054802, ANY}}}},
		{"Entry13Value", [] { BaseList2D::Entry13Value(5); }, {{LISTS, 13, {0, ANY, 1}}}},
		{"Entry13ValueFlagged", [] { BaseList2D::Entry13ValueFlagged(5); }, {{LISTS, 13, {0x40000000, ANY, 1}}}},
		{"Entry13Values", [&] { BaseList2D::Entry13Values(values, 3); }, {{LISTS, 13, {0, W(values), 3}}}},
		{"BaseList2D::Free", [] {
			 // The fake's address is what the entry must receive; the recorder sees 0x7000 even
			 // though Free then nulls the variable.
			 BaseList2D* freed = Fake<BaseList2D>(0x7000);
			 BaseList2D::Free(freed);
			 // Free takes the pointer by reference, so the caller's variable must come back null.
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{LISTS, 4, {0x7000}}}},
		{"AtomArray::Free", [] {
			 AtomArray* freed = Fake<AtomArray>(0x7000);
			 AtomArray::Free(freed);
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{NODES, 35, {0x7000}}}},
		{"BaseLink::Free", [] {
			 BaseLink* freed = Fake<BaseLink>(0x7000);
			 BaseLink::Free(freed);
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{LINKS, 1, {0x7000}}}},
		{"BaseLink::FreeSecond", [] {
			 // FreeSecond and the two uncalled frees take a void pointer by reference, and each is
			 // checked the same way against its own entry.
			 void* freed = Fake<void>(0x7000);
			 BaseLink::FreeSecond(freed);
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{LINKS, 10, {0x7000}}}},
		{"FreeUncalledFirst", [] {
			 void* freed = Fake<void>(0x7000);
			 hld::FreeUncalledFirst(freed);
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{UNCALLED, 1, {0x7000}}}},
		{"FreeUncalledSecond", [] {
			 void* freed = Fake<void>(0x7000);
			 hld::FreeUncalledSecond(freed);
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{UNCALLED, 16, {0x7000}}}},
		{"frees of null", [] {
			 // Every free is given a null; the empty list of expected calls means each must return
			 // without reaching its entry.
			 BaseList2D* node = nullptr;
			 AtomArray* array = nullptr;
			 BaseLink* link = nullptr;
			 void* object = nullptr;
			 BaseList2D::Free(node);
			 AtomArray::Free(array);
			 BaseLink::Free(link);
			 BaseLink::FreeSecond(object);
			 hld::FreeUncalledFirst(object);
			 hld::FreeUncalledSecond(object);
		 },
		 {}},
	};
	// Runs every case and compares the recorded calls with the case's list.
	ExpectMemberCases(cases);
}

// ---- libraries ----

// The table number a recorder of a sub-table entry records: the library's id plus the offset of the sub-table's
// pointer (no two libraries' ids are that close).
template <Int32 Id, Int PointerOffset>
inline constexpr Int SUBTABLE_RECORDS = Id + PointerOffset;

// Library tables of recorders, one per library of the shared rows, put in the host registry in place of the host's;
// a library with sub-tables gets sub-tables of recorders.
class LibraryPassThroughTest : public ValuesTest
{
protected:
	// One table per library id, in 8-byte slots indexed by offset / 8; these vectors are the
	// memory the host registry is handed, so they must live as long as the fixture.
	std::map<Int32, std::vector<void*>> _tables;
	// Keyed by the library's id and the byte offset of the slot in that library's table that
	// points to the sub-table.
	std::map<std::pair<Int32, Int>, std::vector<void*>> _subTables;

	void SetUp() override
	{
		// The base SetUp runs first: it binds the host table and empties the library caches, so
		// each wrapper looks its library up afresh and finds these tables.
		ValuesTest::SetUp();
// A table gets Highest / 8 + 1 slots, so the highest offset still has a slot; with Highest 56
// there are 8 slots, the last index 7. A header with 1 and the table's size in bytes is copied
// over the start, then each entry's slot is filled and the table replaces the host's for that id.
#define RECORDING_LIBRARY(Name, Id, Highest)                                                                         \
	{                                                                                                                \
		std::vector<void*>& table = _tables[Id];                                                                     \
		table.assign(Highest / 8 + 1, nullptr);                                                                      \
		hld::HLDLibrary header{1, static_cast<Int32>(table.size() * sizeof(void*))};                                \
		std::memcpy(table.data(), &header, sizeof(header));                                                          \
		HLD_LIBRARY_ENTRIES_##Name(RECORDING_LIBRARY_ENTRY) standin::libraries::Substitute(Id, table.data());        \
	}
// The slot of an entry gets the Record function of a recorder keyed by the library id and the
// entry's offset and typed by the entry's signature, so a wrapper that uses the wrong slot or
// argument order records a mismatch.
#define RECORDING_LIBRARY_ENTRY(Library, Offset, Ident, Ret, Params)                                                 \
	table[Offset / 8] =                                                                                              \
		reinterpret_cast<void*>(&Recorder<hld::Library::ID, Offset, Signature<hld::Library::Ident##_Entry>>::Record);
		// Library tables are built first because the sub-table step then uses _tables.at to write
		// each sub-table's address into its library's slot, which throws if the library has no
		// table yet. Sub-table recorders record under the library id plus the pointer offset.
		HLD_LIBRARIES(RECORDING_LIBRARY)
#undef RECORDING_LIBRARY_ENTRY
#undef RECORDING_LIBRARY
#define RECORDING_SUBENTRY(Library, Sub, Offset, Ident, Ret, Params)                                                 \
	sub[Offset / 8] = reinterpret_cast<void*>(                                                                       \
		&Recorder<SUBTABLE_RECORDS<hld::Library::ID, hld::Library::Sub::POINTER_OFFSET>, Offset,                     \
				  Signature<hld::Library::Sub::Ident##_Entry>>::Record);
#define RECORDING_SUBTABLE(Library, Sub, PointerOffset, Highest)                                                     \
	{                                                                                                                \
		std::vector<void*>& sub = _subTables[{hld::Library::ID, PointerOffset}];                                     \
		sub.assign(Highest / 8 + 1, nullptr);                                                                        \
		HLD_LIBRARY_SUBENTRIES_##Library##_##Sub(RECORDING_SUBENTRY) _tables.at(hld::Library::ID)[PointerOffset / 8] = \
			sub.data();                                                                                              \
	}
#define RECORDING_SUBTABLES(Name) HLD_LIBRARY_SUBTABLES_##Name(RECORDING_SUBTABLE)
		HLD_SUBTABLE_LIBRARIES(RECORDING_SUBTABLES)
#undef RECORDING_SUBTABLES
#undef RECORDING_SUBTABLE
#undef RECORDING_SUBENTRY
		g_calls.clear();
	}
};

// The generic lambda forwards whatever arguments CheckRow builds to the wrapper, and
// decltype(auto) keeps the wrapper's exact return type, references included. The row is expected
// under the library id at its offset.
#define CHECK_LIBRARY_ROW(Library, Offset, Ident, Ret, Params)                                                       \
	CheckRow(static_cast<Signature<hld::Library::Ident##_Entry>*>(nullptr), hld::Library::ID, Offset,                \
			 #Library "::" #Ident, [](auto... a) -> decltype(auto) { return hld::Library::Ident(a...); });
// The table number matches what the sub-table recorders installed in SetUp record under.
#define CHECK_SUBTABLE_ROW(Library, Sub, Offset, Ident, Ret, Params)                                                 \
	CheckRow(static_cast<Signature<hld::Library::Sub::Ident##_Entry>*>(nullptr),                                     \
			 SUBTABLE_RECORDS<hld::Library::ID, hld::Library::Sub::POINTER_OFFSET>, Offset,                          \
			 #Library "::" #Sub "::" #Ident, [](auto... a) -> decltype(auto) { return hld::Library::Sub::Ident(a...); });
#define CHECK_SUBTABLE_NEUTRAL(Library, Sub, Offset, Ident, Ret, Params)                                             \
	CheckNeutral(static_cast<Signature<hld::Library::Sub::Ident##_Entry>*>(nullptr), #Library "::" #Sub "::" #Ident, \
				 [](auto... a) -> decltype(auto) { return hld::Library::Sub::Ident(a...); });
// The rows of the five content browser sub-tables, expanded with whichever check is given.
#define CONTENT_BROWSER_SUBTABLE_ROWS(CHECK)                                                                         \
	HLD_LIBRARY_SUBENTRIES_LibContentBrowser_Globals(CHECK) HLD_LIBRARY_SUBENTRIES_LibContentBrowser_Location(CHECK) \
		HLD_LIBRARY_SUBENTRIES_LibContentBrowser_Navigation(CHECK)                                                   \
			HLD_LIBRARY_SUBENTRIES_LibContentBrowser_NodeInfo(CHECK)                                                 \
				HLD_LIBRARY_SUBENTRIES_LibContentBrowser_NodeFunctions(CHECK)
// The same forwarding as CHECK_LIBRARY_ROW, but checked against the neutral answer with no call
// made.
#define CHECK_LIBRARY_NEUTRAL(Library, Offset, Ident, Ret, Params)                                                   \
	CheckNeutral(static_cast<Signature<hld::Library::Ident##_Entry>*>(nullptr), #Library "::" #Ident,                \
				 [](auto... a) -> decltype(auto) { return hld::Library::Ident(a...); });

TEST_F(LibraryPassThroughTest, EveryLibraryRowReachesItsOffsetWithItsArgumentsInOrder)
{
	// Each library's rows are checked against the recorder at the same offset in that library's
	// table.
	HLD_LIBRARY_ENTRIES_LibDescription(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibIcon(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibCloneData(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibObjectLinkList(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibPattern(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibEffector(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibFalloff(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibSelectionHelper(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibContentBrowser(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibCustomDataTag(CHECK_LIBRARY_ROW);
	HLD_LIBRARY_ENTRIES_LibNgon(CHECK_LIBRARY_ROW);
	CONTENT_BROWSER_SUBTABLE_ROWS(CHECK_SUBTABLE_ROW);
}

TEST_F(LibraryPassThroughTest, WithoutItsLibraryEveryRowAnswersItsNeutralValue)
{
	// The registry now reports each of these libraries as missing, so every wrapper must answer
	// neutrally; TearDown turns this back off for every library.
	for (const Int32 id : HOST_LIBRARIES)
		standin::registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, true);
	HLD_LIBRARY_ENTRIES_LibDescription(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibIcon(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibCloneData(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibObjectLinkList(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibPattern(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibEffector(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibFalloff(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibSelectionHelper(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibContentBrowser(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibCustomDataTag(CHECK_LIBRARY_NEUTRAL);
	HLD_LIBRARY_ENTRIES_LibNgon(CHECK_LIBRARY_NEUTRAL);
	CONTENT_BROWSER_SUBTABLE_ROWS(CHECK_SUBTABLE_NEUTRAL);
}

// A sub-table states no size: a withheld sub-table or a null entry in it must answer neutrally, not be called.
TEST_F(LibraryPassThroughTest, WithoutASubTableOrItsEntryEveryRowAnswersItsNeutralValue)
{
	// Only the content browser's table is changed here.
	constexpr Int32 id = hld::LibContentBrowser::ID;
	std::vector<void*>& table = _tables.at(id);
	// First pass: the slot at each sub-table's pointer offset is nulled, as if the library
	// withheld the sub-table.
	for (auto& [key, sub] : _subTables)
		table[static_cast<size_t>(key.second / 8)] = nullptr;
	CONTENT_BROWSER_SUBTABLE_ROWS(CHECK_SUBTABLE_NEUTRAL);

	// Second pass: each sub-table is put back, but with every entry null, so each row must also
	// check its own entry before calling.
	for (auto& [key, sub] : _subTables)
	{
		std::fill(sub.begin(), sub.end(), nullptr);
		table[static_cast<size_t>(key.second / 8)] = sub.data();
	}
	CONTENT_BROWSER_SUBTABLE_ROWS(CHECK_SUBTABLE_NEUTRAL);
}

// Description recorders record under the library's id, so that id is the table number of the
// expected calls below.
constexpr Int DESCRIPTIONS = hld::LibDescription::ID;

TEST_F(LibraryPassThroughTest, DescriptionMembersPassTheirArgumentsInTheEntrysOrder)
{
	// Fixed fake addresses let each argument's position be checked, as with the container cases.
	const DescID* source = Fake<const DescID>(0x6000);
	auto* description = Fake<Description>(0x6100);
	void* pointer = Fake<void>(0x6200);
	// The name is passed by reference, so its own address is what the registration entry must
	// record.
	const ostrid::String name;
	// Each DescID construction records entry 176 and its destruction records entry 184. The Derive
	// and Apply cases expect 184 twice, once for a temporary and once for id. Cases that begin
	// with a default DescID clear the record so only the member under test is compared.
	const MemberCase cases[] = {
		{"DescID()", [] { DescID id; }, {{DESCRIPTIONS, 176, {ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"DescID(Int32)", [] { DescID id(5); },
		 {{DESCRIPTIONS, 176, {ANY}}, {DESCRIPTIONS, 192, {ANY, ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"DescID(three levels)", [] { DescID id(DescLevel(1), DescLevel(2), DescLevel(3)); },
		 {{DESCRIPTIONS, 176, {ANY}},
		  {DESCRIPTIONS, 192, {ANY, ANY}},
		  {DESCRIPTIONS, 200, {ANY, ANY}},
		  {DESCRIPTIONS, 200, {ANY, ANY}},
		  {DESCRIPTIONS, 184, {ANY}}}},
		{"DescID(copy)", [&] { DescID id(*source); },
		 {{DESCRIPTIONS, 176, {ANY}}, {DESCRIPTIONS, 232, {W(source), ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"DescID(id, value)", [&] { DescID id(*source, 3); },
		 {{DESCRIPTIONS, 416, {ANY, W(source), 3}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"operator=", [&] { DescID id; g_calls.clear(); id = *source; },
		 {{DESCRIPTIONS, 232, {W(source), ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"operator== takes the other id first", [&] { DescID id; g_calls.clear(); (void)(id == *source); },
		 {{DESCRIPTIONS, 240, {W(source), ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"Derive224 writes a result given first", [&] { DescID id; g_calls.clear(); (void)id.Derive224(7); },
		 {{DESCRIPTIONS, 224, {ANY, ANY, 7}}, {DESCRIPTIONS, 184, {ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"Derive248 writes a result given second", [&] { DescID id; g_calls.clear(); (void)id.Derive248(9); },
		 {{DESCRIPTIONS, 248, {ANY, ANY, 9}}, {DESCRIPTIONS, 184, {ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"Apply408 fills a temporary it frees", [&] { DescID id; g_calls.clear(); id.Apply408(4); },
		 {{DESCRIPTIONS, 408, {ANY, ANY, 4}}, {DESCRIPTIONS, 184, {ANY}}, {DESCRIPTIONS, 184, {ANY}}}},
		{"Description::Free", [&] {
			 // Freeing through a local copy nulls only freed, so description stays usable for the
			 // cases after this one.
			 Description* freed = description;
			 g_calls.clear();
			 Description::Free(freed);
			 // As with the other frees, Description::Free must null the caller's pointer after
			 // recording its entry.
			 EXPECT_EQ(freed, nullptr);
		 },
		 {{DESCRIPTIONS, 24, {ANY}}}},
		{"Description::Entry32", [&] { description->Entry32(pointer, true); },
		 {{DESCRIPTIONS, 32, {W(description), W(pointer), 1}}}},
		{"Description::Entry32 of null", [&] { description->Entry32(nullptr, true); }, {}},
		{"Description::SetParameter",
		 [&] { description->SetParameter(*source, *Fake<BaseContainer>(0x6300), *source); },
		 {{DESCRIPTIONS, 88, {W(description), W(source), 0x6300, W(source)}}}},
		{"Description_Register", [&] { Description_Register(1038329, name, Fake<LocalResource>(0x6400)); },
		 {{DESCRIPTIONS, 8, {1038329, W(&name), 0x6400}}}},
		{"RegisterIconFile", [] { RegisterIconFile(5, Filename(), 1, 2, 3, 4, ICONFLAG_NONE); },
		 {{hld::LibIcon::ID, 16, {5, ANY, 1, 2, 3, 4, 0}}}},
	};
	// The description cases are compared the same way as the container cases.
	ExpectMemberCases(cases);
}

} // namespace
