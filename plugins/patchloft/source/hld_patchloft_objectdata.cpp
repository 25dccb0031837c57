/*
 * Builds the generator's polygon patch on each rebuild. GetVirtualObjects gathers four curves,
 * either from a hierarchy clone of the first four children or from the four link parameters, and
 * hands back the host cache when neither the curves nor the generator changed. Otherwise
 * BuildPatch marks other generators that share a changed linked curve, resolves the real splines
 * and their matrices, reads the settings, cleans the curves up and settles their directions
 * against the junction checks. It then samples the boundary and fills a new polygon object. The
 * clone and any cleaned splines are held in _hierarchyClone and _curves for one rebuild only:
 * FreeLocalMembers releases them on each path after gathering, and a failed build answers with an
 * empty null object.
 */
#include "hld_patchloft_objectdata.h"

#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_basetag.h"
#include "hld_description.h"
#include "hld_general.h"
#include "hld_patchloft_generation.h"
#include "hld_patchloft_scenehookdata.h"
#include "hld_string.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{

constexpr const ostrid::Char* OBJECTDATA = "hld_patchloft_objectdata";
const ostrid::SourceLocation ALLOCATION{OBJECTDATA, 36, nullptr};

constexpr ostrid::Float PHONG_ANGLE = 0.6981317007977318; // 40 degrees

// The empty object returned in place of the patch when the inputs or parameters are unusable or a
// build fails.
BaseObject* NewNullObject()
{
	return BaseObject::Alloc(Onull);
}

// A line of the checks on the host's console, in the builds that print them: the text, the tolerance as the host
// writes numbers (as many digits before the point as it takes, three after it, no exponent) and "]". A line that
// cannot be made for want of memory is left out; the checks go on regardless.
void PrintCheck(const ostrid::Char* text, ostrid::Float64 tolerance)
{
	if (!patchloft::generation::PRINTS_CHECKS)
		return;
	// The UTF-8 copy is allocated for us and is freed below, whether or not the line could be
	// made.
	ostrid::Char* digits = CopyToNewCString(FloatToString(tolerance, -1, 3, false, patchloft::generation::TOLERANCE_FILL),
											STRINGENCODING_UTF8);
	if (digits == nullptr)
		return;
	ostrid::BaseArray<ostrid::Char> line;
	// The "]" block is two chars long, so it brings the terminating null with it and GetFirst can
	// be read as a C string; the && stops at the first append that fails.
	const ostrid::Bool made = line.AppendBlock(text, static_cast<ostrid::Int>(std::strlen(text)))
							  && line.AppendBlock(digits, static_cast<ostrid::Int>(std::strlen(digits)))
							  && line.AppendBlock("]", 2);
	ostrid::DefaultAllocator::Free(digits);
	if (made)
		GePrint(ostrid::String(line.GetFirst()));
}

// Frees every length record on the way out, whichever way the sampling went.
struct LengthRecords
{
	// Index k holds curve k's record, or null when that curve is sampled uniformly.
	std::array<SplineLengthData*, 4> records = {};

	~LengthRecords()
	{
		for (SplineLengthData*& record : records)
			if (record != nullptr)
				SplineLengthData::Free(record);
	}
};

} // namespace

NodeData* hld_patchloft_ObjectGenerator::Alloc()
{
	return NewNodeData<hld_patchloft_ObjectGenerator>(ALLOCATION);
}

hld_patchloft_ObjectGenerator::hld_patchloft_ObjectGenerator() = default;

hld_patchloft_ObjectGenerator::~hld_patchloft_ObjectGenerator()
{
	// Releases whatever a rebuild may still hold, such as the hierarchy clone or cleaned splines.
	FreeLocalMembers();
}

ostrid::Bool hld_patchloft_ObjectGenerator::Init(GeListNode* node)
{
	if (node == nullptr)
		return false;
	// Unsettled directions make the first rebuild check them whatever the settings.
	_settings = Settings{};
	_directionsSettled = false;
	_childMode = false;
	_hierarchyClone = nullptr;
	_document = nullptr;
	BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
	if (data == nullptr)
		return false;
	// The defaults are a 6 by 6 grid, no flip, junctions tested, a tolerance of 1, and for each
	// curve no clean-up, uniform parametrisation and a clean-up distance of 0.1.
	data->SetInt32(CELLS_U, 6);
	data->SetInt32(CELLS_V, 6);
	data->SetBool(FLIP, false);
	data->SetInt32(SKIP_JUNCTIONS, 0);
	data->SetFloat(TOLERANCE, 1.0);
	for (Int32 k = 0; k < 4; ++k)
		data->SetBool(CLEAN_UP + k, false);
	for (Int32 k = 0; k < 4; ++k)
		data->SetInt32(PARAMETRISATION + k, 0);
	for (Int32 k = 0; k < 4; ++k)
		data->SetFloat(CLEAN_UP_DISTANCE + k, 0.1);
	return true;
}

ostrid::Bool hld_patchloft_ObjectGenerator::Message(GeListNode* node, Int32 type, void* data)
{
	// Only MSG_22 turns Phong shading on at PHONG_ANGLE; every message, that one included, still
	// goes on to the base class.
	if (type == MSG_22 && node != nullptr)
		static_cast<BaseObject*>(node)->SetPhong(true, true, PHONG_ANGLE);
	return ObjectData::Message(node, type, data);
}

ostrid::Bool hld_patchloft_ObjectGenerator::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value,
												 DESCFLAGS_ENABLE flags, const BaseContainer* itemDescription)
{
	// The four links can be edited only while the generator has no children, because any child
	// makes the children the inputs. Each clean-up distance follows its own switch at the same
	// offset, so CLEAN_UP_DISTANCE + 2 is enabled by CLEAN_UP + 2.
	const Int32 first = id[0].id;
	if (node != nullptr && first >= LINK && first < LINK + 4)
		return static_cast<BaseObject*>(node)->GetDown() == nullptr;
	if (node != nullptr && first >= CLEAN_UP_DISTANCE && first < CLEAN_UP_DISTANCE + 4)
	{
		const BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
		return data != nullptr && data->GetBool(CLEAN_UP + (first - CLEAN_UP_DISTANCE));
	}
	return ObjectData::GetDEnabling(node, id, value, flags, itemDescription);
}

void hld_patchloft_ObjectGenerator::GetDimension(BaseObject* op, Vector64* center, Vector64* radius)
{
	// A zero centre and radius: the generator reports no extent of its own.
	if (op != nullptr && center != nullptr && radius != nullptr)
	{
		*center = Vector64{};
		*radius = Vector64{};
	}
}

hld_patchloft_ObjectGenerator::Settings hld_patchloft_ObjectGenerator::ReadSettings(const BaseContainer& data)
{
	Settings settings;
	settings.cellsU = data.GetInt32(CELLS_U);
	settings.cellsV = data.GetInt32(CELLS_V);
	settings.flip = data.GetBool(FLIP);
	settings.checks.junctionSkip = data.GetInt32(SKIP_JUNCTIONS);
	settings.checks.tolerance = data.GetFloat(TOLERANCE);
	// Per-curve parameters sit at base id plus k, so curve 1 is k = 0.
	for (Int32 k = 0; k < 4; ++k)
	{
		const auto curve = static_cast<std::size_t>(k);
		settings.checks.cleanUp[curve] = data.GetBool(CLEAN_UP + k);
		settings.checks.cleanUpDistance[curve] = data.GetFloat(CLEAN_UP_DISTANCE + k);
		settings.parametrisation[curve] = data.GetInt32(PARAMETRISATION + k);
	}
	return settings;
}

hld_patchloft_ObjectGenerator::Gathered hld_patchloft_ObjectGenerator::GatherChildCurves(BaseObject* op,
																						 HierarchyHelp* hh)
{
	// Stays set for the whole rebuild; it decides how FillCurveData places the curves and keeps
	// them out of the registry.
	_childMode = true;
	Bool dirty = false;
	BaseObject* clone =
		op->GetAndCheckHierarchyClone(hh, op->GetDown(), HIERARCHYCLONEFLAGS_ASIS, &dirty, nullptr, true);
	// Unchanged children: the host answered its own cache, which is not ours to keep or free.
	if (!dirty)
		return Gathered::unchanged;
	// From here the clone is ours, and FreeLocalMembers frees it.
	_hierarchyClone = clone;
	// The clone's first four children become curves 1 to 4. With fewer than four, or with no
	// clone, the last input stays null and the result is missing.
	BaseObject* input = clone != nullptr ? clone->GetDown() : nullptr;
	for (CurveData& curve : _curves)
	{
		curve.input = input;
		input = input != nullptr ? input->GetNext() : nullptr;
	}
	return _curves[3].input != nullptr ? Gathered::curves : Gathered::missing;
}

hld_patchloft_ObjectGenerator::Gathered hld_patchloft_ObjectGenerator::GatherLinkedCurves(const BaseContainer& data)
{
	_childMode = false;
	// A curve of another document does not resolve here, and the patch is not built from it.
	for (Int32 k = 0; k < 4; ++k)
	{
		const BaseLink* link = data.GetBaseLink(LINK + k);
		CurveData& curve = _curves[static_cast<std::size_t>(k)];
		// Gathering stops at the first link that does not resolve, and Fail then clears whatever
		// was set.
		curve.input = link != nullptr ? static_cast<BaseObject*>(link->GetLink(_document)) : nullptr;
		if (curve.input == nullptr)
			return Gathered::missing;
	}
	return Gathered::curves;
}

bool hld_patchloft_ObjectGenerator::InputsChanged(BaseObject* op, HierarchyHelp* hh) const
{
	// Gathering reported all four inputs, so none is null here. A changed hierarchy under any
	// curve is enough; otherwise the host's cache check and the generator's own data or child
	// changes decide.
	for (const CurveData& curve : _curves)
		if (curve.input->GetHDirty(HDIRTYFLAGS_ALL) != 0)
			return true;
	return op->CheckCache(hh) || op->IsDirty(static_cast<DIRTYFLAGS>(DIRTYFLAGS_DATA | DIRTYFLAGS_CHILDREN));
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::MarkGeneratorsSharingChangedCurves(BaseObject* op)
{
	// A single lock spans every lookup and marking, so the registry cannot change between them.
	const PatchloftRegistryLock lock;
	for (const CurveData& curve : _curves)
	{
		if (curve.input->GetHDirty(HDIRTYFLAGS_ALL) == 0)
			continue;
		const ostrid::Result<BaseContainer*> generators =
			RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(lock, curve.input, _document);
		OSTRID_RETURN_ON_ERROR(generators);
		// No generator has registered the curve yet (this one is about to be the first): nobody else to tell.
		if (generators.value != nullptr)
			OSTRID_RETURN_ON_ERROR(SetDirtyAffectedGenerators(lock, generators.value, _document, op));
	}
	return {};
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::FillCurveData(CurveData& curve, BaseObject* op)
{
	if (curve.input == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, OBJECTDATA, __LINE__)};
	BaseObject* source = curve.input;
	// An instance is followed one level to the object it references, and the spline is taken from
	// that object.
	if (curve.input->GetType() == OBJECT_INSTANCE)
	{
		const BaseContainer* data = curve.input->GetDataInstance();
		if (data == nullptr || _document == nullptr)
			return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, OBJECTDATA, __LINE__)};
		source = static_cast<BaseObject*>(data->GetObjectLink(INSTANCEOBJECT_REFERENCE, _document));
		if (source == nullptr)
			return {ostrid::MakeUnexpectedError(OBJECTDATA, __LINE__)};
	}
	curve.realSpline = source->GetRealSpline();
	// The host's spline is borrowed here; PrepareCurves may put an owned cleaned copy in its
	// place.
	curve.ownsSpline = false;
	if (curve.realSpline == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, OBJECTDATA, __LINE__)};
	// The patch lies in the generator's space: a child's own matrix places it there already, a linked curve's global
	// one is taken relative to wherever the generator lies.
	curve.matrix = _childMode ? curve.input->GetMl() : ~op->GetMg() * curve.input->GetMg();
	curve.input->Touch();
	// Children are not registered; only linked curves can be shared with other generators.
	if (_childMode)
		return {};
	// Registered only once it has passed its checks.
	const PatchloftRegistryLock lock;
	return AddCurveToPatchloftSceneHookBC(lock, curve.input, op, _document);
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::PrepareCurves()
{
	// Cleaning runs for curves 1, 3, 2 and 4 in that order. Each cleaned copy replaces the
	// borrowed spline and is marked owned, so it is freed even when a later curve fails.
	for (std::size_t k : {0u, 2u, 1u, 3u})
	{
		if (!_settings.checks.cleanUp[k])
			continue;
		CurveData& curve = _curves[k];
		const ostrid::Result<SplineObject*> cleaned =
			patchloft::CleanUpCurve(curve.realSpline, false, _settings.checks.cleanUpDistance[k]);
		OSTRID_RETURN_ON_ERROR(cleaned);
		curve.realSpline = cleaned.value;
		curve.ownsSpline = true;
	}
	// The checks measure the ends where the patch samples the curves.
	for (CurveData& curve : _curves)
	{
		// Parameters 0 and 1 of segment 0 give each curve's ends in generator space, before any
		// reversal.
		curve.first = curve.matrix * curve.realSpline->GetSplinePoint(0.0, 0);
		curve.last = curve.matrix * curve.realSpline->GetSplinePoint(1.0, 0);
	}
	return {};
}

void hld_patchloft_ObjectGenerator::CheckDirections(const std::array<patchloft::CurveEnds, 4>& ends)
{
	// The text for both curve pairs is printed. Each curve's reversal is recorded even when the
	// check fails, and the directions count as settled once any check has passed.
	const patchloft::DirectionCheck check = patchloft::CheckCurvesDirection(ends, _settings.checks.tolerance);
	for (int pair = 0; pair < 2; ++pair)
		PrintCheck(patchloft::DirectionCaseText(pair, check.pairs[pair]), _settings.checks.tolerance);
	_directionsSettled = _directionsSettled || check.ok;
	for (std::size_t k = 0; k < 4; ++k)
		_curves[k].reversed = check.reversed[k];
}

bool hld_patchloft_ObjectGenerator::SettleDirections(bool checksChanged)
{
	std::array<patchloft::CurveEnds, 4> ends;
	for (std::size_t k = 0; k < 4; ++k)
		ends[k] = {_curves[k].first, _curves[k].last};
	const auto joined = [&] {
		const std::array<bool, 4> reversed = {_curves[0].reversed, _curves[1].reversed, _curves[2].reversed,
											  _curves[3].reversed};
		const patchloft::JunctionCheck check =
			patchloft::CheckCurvesJunctions(ends, reversed, _settings.checks.tolerance);
		for (int junction = 0; junction < 4; ++junction)
			if (!check.joined[junction])
				PrintCheck(patchloft::JunctionFailureText(junction), _settings.checks.tolerance);
		return check.ok;
	};
	// Directions are checked on the first rebuild, on every rebuild until a check passes, and
	// whenever the check settings change.
	const bool checked = !_directionsSettled || checksChanged;
	if (checked)
		CheckDirections(ends);
	// A nonzero junction skip accepts the directions without testing the junctions at all.
	if (_settings.checks.junctionSkip != 0 || joined())
		return true;
	// The directions settled earlier no longer join the curves: one of them has been turned round since.
	if (checked)
		return false;
	// For example, after the directions settle the user turns curve 2 round. The kept directions
	// then fail to join, so they are checked once more and the junctions tested again.
	CheckDirections(ends);
	return joined();
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::SampleBoundary(patchloft::GridSize size,
																   patchloft::BoundarySamples* samples) const
{
	// Declared first so that its records outlive the sampling and are freed on every return,
	// errors included.
	LengthRecords lengths;
	std::array<patchloft::CurveSampling, 4> curves;
	for (std::size_t k = 0; k < 4; ++k)
	{
		const CurveData& curve = _curves[k];
		if (_settings.parametrisation[k] != 0)
		{
			// Natural parametrisation needs a length record for the spline; uniform sampling
			// leaves the record null.
			lengths.records[k] = SplineLengthData::Alloc();
			if (lengths.records[k] == nullptr)
				return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, OBJECTDATA, __LINE__)};
			if (!lengths.records[k]->Init(curve.realSpline, 0))
				return {ostrid::MakeUnexpectedError(OBJECTDATA, __LINE__)};
		}
		curves[k] = {curve.realSpline, curve.matrix, lengths.records[k], curve.reversed};
	}
	// The samples are taken now, so the length records may go afterwards.
	return samples->Sample(size, curves);
}

ostrid::Result<PolygonObject*> hld_patchloft_ObjectGenerator::BuildPatch(BaseObject* op, HierarchyHelp* hh,
																		 const BaseContainer& data)
{
	// Sharing generators are marked before FillCurveData registers this generator's curves.
	if (!_childMode)
		OSTRID_RETURN_ON_ERROR(MarkGeneratorsSharingChangedCurves(op));
	for (CurveData& curve : _curves)
		OSTRID_RETURN_ON_ERROR(FillCurveData(curve, op));
	op->SetDirty(DIRTYFLAGS_DATA);
	// The previous settings are kept only to see whether the check settings changed.
	const Settings previous = _settings;
	_settings = ReadSettings(data);
	OSTRID_RETURN_ON_ERROR(PrepareCurves());
	// Unjoined curves give a null patch without an error, which GetVirtualObjects turns into the
	// empty null object.
	if (!SettleDirections(!(_settings.checks == previous.checks)))
		return {};

	const std::optional<patchloft::GridSize> size = patchloft::SizeGrid(_settings.cellsU, _settings.cellsV);
	// SizeGrid rejects cell counts it cannot use; such counts become an illegal-argument error.
	if (!size)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT, OBJECTDATA, __LINE__)};
	patchloft::BoundarySamples samples;
	OSTRID_RETURN_ON_ERROR(SampleBoundary(*size, &samples));
	// The object holds exactly one polygon per cell, so FillPolygonObjectData writes quads rather
	// than triangle pairs.
	PolygonObject* patch = PolygonObject::Alloc(size->PointCount(), size->CellCount());
	if (patch == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, OBJECTDATA, __LINE__)};
	const ostrid::Result<void> filled = patchloft::FillPolygonObjectData(patch, samples.Boundary(), hh, _settings.flip);
	if (filled.IsError())
	{
		// The partly filled patch is still ours until it is returned, so it is freed here.
		PolygonObject::Free(patch);
		return {filled.error};
	}
	patchloft::CopyPhongTag(op, patch);
	patch->Message(MSG_5);
	return {nullptr, patch};
}

BaseObject* hld_patchloft_ObjectGenerator::Fail()
{
	// Releases this rebuild's clone and cleaned splines before answering with the empty object.
	FreeLocalMembers();
	return NewNullObject();
}

void hld_patchloft_ObjectGenerator::FreeLocalMembers()
{
	if (_hierarchyClone != nullptr)
		BaseObject::Free(_hierarchyClone);
	_hierarchyClone = nullptr;
	for (CurveData& curve : _curves)
	{
		// Only splines marked as owned are freed; borrowed host splines are only dropped.
		if (curve.ownsSpline && curve.realSpline != nullptr)
			SplineObject::Free(curve.realSpline);
		curve.ownsSpline = false;
		curve.realSpline = nullptr;
		curve.input = nullptr;
	}
}

BaseObject* hld_patchloft_ObjectGenerator::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh)
{
	if (op == nullptr || hh == nullptr)
		return NewNullObject();
	_document = op->GetDocument();
	// A generator outside a document gets null rather than the null object.
	if (_document == nullptr)
		return nullptr;
	// Cleared before gathering so that only a clone taken in this rebuild is freed later.
	_hierarchyClone = nullptr;
	const BaseContainer* data = op->GetDataInstance();
	if (data == nullptr)
		return NewNullObject();

	// Children take precedence over links: any child at all puts the generator in child mode.
	const Gathered gathered = op->GetDown() != nullptr ? GatherChildCurves(op, hh) : GatherLinkedCurves(*data);
	if (gathered == Gathered::unchanged)
		return op->GetCache(hh);
	if (gathered == Gathered::missing)
		return Fail();
	if (!InputsChanged(op, hh))
	{
		// The clone made for the test is ours even when the cache goes back.
		FreeLocalMembers();
		return op->GetCache(hh);
	}
	const ostrid::Result<PolygonObject*> patch = BuildPatch(op, hh, *data);
	if (patch.IsError() || patch.value == nullptr)
		return Fail();
	FreeLocalMembers();
	return patch.value;
}
