/*
 * Defines the storage behind the host interface declarations: a method table and reference record
 * for each non-virtual interface, plus records for virtual interfaces, declarations and the
 * dimension table. A static initializer builds every record at load time, all owned by the core
 * register unit, and links each virtual interface to its base when it has one. At call time a
 * proxy asks IsResolved. That tries the host's initializer on the binding, then a default
 * installer, and otherwise can report the interface. DeclarationObject resolves declarations
 * lazily the same way. Error answers fall back from the host's shared unresolved error to a
 * persistent object the framework owns.
 */
#include "interfaces.h"

#include "console.h"
#include "module.h"
#include "refcount.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::decl::ErrorUnresolved::reference.header)

namespace ostrid
{

// Sixty-four zero bytes. ZeroValue reads reference results from here. DeclarationObject reads
// through it when a declaration has no holder, so it answers a null object pointer instead of
// dereferencing null.
alignas(32) const UInt64 g_zeroBlock[8] = {};

namespace hostif
{

// Each method row writes its caller's Proxy into the host table at the row's slot. A call through
// the table therefore always checks resolution first.
#define OSTRID_HOSTIF_FILL(Iface, slot, Ident, Text, hash, call, Ret, Params)                                        \
	hostTable[slot] = reinterpret_cast<void*>(&Ident##_Caller::Proxy);

// For every non-virtual interface this defines the table the host fills, its reference record, and
// a FillTable. FillTable writes all proxies into the host's table, then hands the host the record,
// the table, the per-method null-return types and the count.
#define OSTRID_HOSTIF_DEFINE_NONVIRTUAL(Name, IdText, Count, Kind)                                                  \
	namespace Name                                                                                                   \
	{                                                                                                                \
	void* table[Count];                                                                                              \
	NonvirtualInterfaceReference reference;                                                                          \
	void FillTable(TableFillerCallback callback, void** hostTable)                                                   \
	{                                                                                                                \
		OSTRID_METHODS_##Name(OSTRID_HOSTIF_FILL) callback(&reference, hostTable, NULL_RETURN_TYPES, Count);         \
	}                                                                                                                \
	}
OSTRID_NONVIRTUAL_INTERFACES(OSTRID_HOSTIF_DEFINE_NONVIRTUAL)

#define OSTRID_HOSTIF_DEFINE_UNCALLED(Name, IdText, Count, Kind)                                                    \
	namespace Name                                                                                                   \
	{                                                                                                                \
	void* table[Count];                                                                                              \
	NonvirtualInterfaceReference reference;                                                                          \
	}
OSTRID_UNCALLED_INTERFACES(OSTRID_HOSTIF_DEFINE_UNCALLED)

namespace virt
{
#define OSTRID_HOSTIF_DEFINE_VIRTUAL(Name, IdText, ClassName, Base, Kind, METHODS_OF)                                \
	namespace Name                                                                                                   \
	{                                                                                                                \
	InterfaceReference reference;                                                                                    \
	}
OSTRID_VIRTUAL_INTERFACES(OSTRID_HOSTIF_DEFINE_VIRTUAL)
} // namespace virt

namespace decl
{
#define OSTRID_HOSTIF_DEFINE_DECLARATION(Name, Type, IdText)                                                         \
	namespace Name                                                                                                   \
	{                                                                                                                \
	DeclarationReference reference;                                                                                  \
	}
OSTRID_DECLARATIONS(OSTRID_HOSTIF_DEFINE_DECLARATION)
} // namespace decl

InterfaceNvmTableReference g_dimensionMethodTable;

namespace
{

// The base list of an interface without bases.
const void* const g_noBases[1] = {nullptr};

// The dimension interface's static part has no proxy of the module's: the filler only tells the host what its one
// method answers when unresolved.
void FillDimensionTable(TableFillerCallback callback, void** hostTable)
{
	// The interface has a single method here, and its unresolved answer is a void zero.
	static constexpr NULL_RETURN_TYPE nullReturnTypes[Dimension::COUNT] = {NULL_RETURN_TYPE::VOID_ZERO};
	callback(&Dimension::reference, hostTable, nullReturnTypes, Dimension::COUNT);
}

// Every reference of the library hangs on the core module's reference list, owned by its "register.cpp" unit.
void ConstructReferences()
{
	// Every record built below names this unit as its owner.
	TranslationUnit* owner = &g_coreRegisterUnit;

// Non-virtual interfaces pass their FillTable as filler. The uncalled ones below pass none, and no
// default installer is given to either.
#define OSTRID_HOSTIF_BUILD_NONVIRTUAL(Name, IdText, Count, Kind)                                                   \
	NonvirtualInterfaceReference::Construct(Name::reference, LiteralId::Of(IdText), owner, Name::REFERENCE_KIND,     \
											Name::table, Count, Name::METHOD_IDS.data(), &Name::FillTable, nullptr);
	// For a virtual interface with a base, the SINGLE_BASE flag is set and bases points at the
	// base's record. Otherwise bases is g_noBases, a one-entry list holding only null.
	OSTRID_NONVIRTUAL_INTERFACES(OSTRID_HOSTIF_BUILD_NONVIRTUAL)

#define OSTRID_HOSTIF_BUILD_UNCALLED(Name, IdText, Count, Kind)                                                     \
	NonvirtualInterfaceReference::Construct(Name::reference, LiteralId::Of(IdText), owner, Name::REFERENCE_KIND,     \
											Name::table, Count, Name::METHOD_IDS.data(), nullptr, nullptr);
	OSTRID_UNCALLED_INTERFACES(OSTRID_HOSTIF_BUILD_UNCALLED)

#define OSTRID_HOSTIF_BUILD_VIRTUAL(Name, IdText, ClassName, Base, Kind, METHODS_OF)                                 \
	{                                                                                                                \
		UInt32 flags = virt::Name::REFERENCE_KIND;                                                                   \
		const void* bases = g_noBases;                                                                               \
		if (const InterfaceReference* base = virt::Name::BaseRecord())                                               \
		{                                                                                                            \
			flags |= EntityBase::FLAGS::SINGLE_BASE;                                                                 \
			bases = base;                                                                                            \
		}                                                                                                            \
		InterfaceReference::Construct(virt::Name::reference, LiteralId::Of(IdText), owner, flags, bases,             \
									  virt::Name::METHOD_IDS.data(), ClassName);                                     \
	}
	OSTRID_VIRTUAL_INTERFACES(OSTRID_HOSTIF_BUILD_VIRTUAL)

#define OSTRID_HOSTIF_BUILD_DECLARATION(Name, Type, IdText)                                                          \
	DeclarationReference::Construct(decl::Name::reference, decl::Name::TYPE, LiteralId::Of(IdText), owner, 0);
	OSTRID_DECLARATIONS(OSTRID_HOSTIF_BUILD_DECLARATION)

	InterfaceNvmTableReference::Construct(g_dimensionMethodTable, LiteralId::Of(Dimension::ID), owner, 0,
										  Dimension::table, reinterpret_cast<const void*>(&FillDimensionTable));
}

// The comma expression runs ConstructReferences during this unit's dynamic initialization and
// yields 0, so the side effect can initialize a const.
const int g_referencesBuilt = (ConstructReferences(), 0);

} // namespace

} // namespace hostif

namespace
{
// Where the missing-initializer assertion and the unresolvable-interface report are printed in this generation.
constexpr const hld::generations::CoreFacts& REPORT_LINES = hld::generations::THIS_GENERATION.core;
// Both report lines must be positive, or the build fails.
static_assert(REPORT_LINES.initializerAssertionLine > 0 && REPORT_LINES.unresolvedReportLine > 0);
} // namespace

Bool IsBoundAndInitialized(const EntityHeader& reference)
{
	// An uninitialized reference answers false without touching its binding. A null binding, or
	// one whose host record lacks INITIALIZED, also answers false.
	if (!reference.IsInitialized())
		return false;
	const EntityHeader* bound = static_cast<const EntityHeader*>(reference.binding);
	return bound != nullptr && bound->IsInitialized();
}

ErrorWord CallInitializer(const void* binding, ErrorWord* result, const IdWords* id)
{
	// A missing initializer is asserted with a condition text built from this generation's export
	// name. *result then receives the framework's own error, so a caller testing for null never
	// sees success.
	const Initializer initializer = g_ostrid.GetInitializer();
	if (initializer == nullptr)
	{
		// The assertion names the record as this generation exports it.
		Char condition[64];
		sprintf_safe(condition, sizeof(condition), "%s.GetInitializer()",
					 hld::generations::THIS_GENERATION.chainExport.name);
		ReportAssertion(condition, LOCATION_OBJECT, REPORT_LINES.initializerAssertionLine);
		*result = FrameworkUnresolvedError();
		return *result;
	}
	// Otherwise the initializer writes its verdict into *result, and that same word is returned.
	initializer(result, binding, id);
	return *result;
}

Bool IsResolved(const NonvirtualInterfaceReference& reference, Bool report)
{
	// The order is binding first, then default installer, then report. A rejected binding still
	// falls through to the installer, and installing always counts as resolved.
	if (reference.header.binding != nullptr)
	{
		ErrorWord error = nullptr;
		if (CallInitializer(reference.header.binding, &error, &reference.header.id) == nullptr)
			return true;
	}
	if (reference.defaultInstaller != nullptr)
	{
		reference.defaultInstaller(reference.methodTable);
		return true;
	}
	if (report)
	{
		// The report goes out in three pieces: the prefix without a line break, the interface id
		// on the next line number, then a stop two lines on.
		_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC | OUTPUT::NOLINEBREAK, "Method invocation of unresolvable interface ",
						  REPORT_LINES.unresolvedReportLine, LOCATION_OBJECT);
		_ConsoleOutputHLD(OUTPUT::DIAGNOSTIC, reference.header.id.characters, REPORT_LINES.unresolvedReportLine + 1,
						  LOCATION_OBJECT);
		ReportStop(LOCATION_OBJECT, REPORT_LINES.unresolvedReportLine + 2);
	}
	return false;
}

const ObjectInstance* DeclarationObject(DeclarationReference& declaration)
{
	// Acquire loads pair with whoever publishes holder. Until the holder is set, every call asks
	// the initializer again. Its error is ignored because the answer is judged by the holder
	// alone.
	if (__atomic_load_n(&declaration.holder, __ATOMIC_ACQUIRE) == nullptr)
	{
		// Without an initializer nothing can resolve the declaration: it stays unresolved.
		Initializer initializer = g_ostrid.GetInitializer();
		if (initializer != nullptr)
		{
			ErrorWord ignored = nullptr;
			initializer(&ignored, declaration.header.binding, &declaration.header.id);
		}
	}
	const void* holder = __atomic_load_n(&declaration.holder, __ATOMIC_ACQUIRE);
	if (holder == nullptr)
		holder = g_zeroBlock;
	// The holder points at a slot that holds the object pointer. The zero block stands in as a
	// slot holding null.
	return *static_cast<const ObjectInstance* const*>(holder);
}

namespace
{
// The framework's own unresolved error: a persistent object that stands in when the host cannot give one, so that
// a failure never reads as success. It has no class; nothing calls methods on it.
struct OwnErrorObject
{
	// The persistent counter sits just before the object words. The error word is the address of
	// object, not of the struct.
	UInt64 counter = PERSISTENT_COUNTER;
	// Zeroed, so the object's first word reads as a null class table, and
	// VirtualCaller::Implements answers false for it.
	UInt64 object[4] = {};
};
OwnErrorObject g_ownUnresolvedError;
} // namespace

ErrorWord FrameworkUnresolvedError()
{
	return g_ownUnresolvedError.object;
}

ErrorWord UnresolvedErrorWord()
{
	// This is null when the host's unresolved-error declaration did not resolve. The const_cast is
	// needed because ErrorWord is a non-const pointer.
	const ObjectInstance* shared = DeclarationObject(hostif::decl::ErrorUnresolved::reference);
	if (shared != nullptr)
		return const_cast<ObjectInstance*>(shared);
	return FrameworkUnresolvedError();
}

} // namespace ostrid
