#include "hld_patchloft_objectdata.h"

#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_basetag.h"
#include "hld_description.h"
#include "hld_patchloft_helpers.h"
#include "hld_patchloft_scenehookdata.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <new>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{

constexpr const ostrid::Char* OBJECTDATA = "hld_patchloft_objectdata";
const ostrid::SourceLocation ALLOCATION{OBJECTDATA, 36, nullptr};

constexpr ostrid::Int32 MSG_PHONG_DEFAULTS = 22;
constexpr ostrid::Int32 MSG_UPDATE = 5;
constexpr ostrid::Float PHONG_ANGLE = 0.6981317007977318; // 40 degrees
constexpr ostrid::Int32 Oinstance = 5126;
constexpr ostrid::Int32 INSTANCEOBJECT_LINK = 1001;
// DIRTYFLAGS DATA | CHILDREN: an edit of the generator or of the objects below it.
constexpr DIRTYFLAGS DATA_OR_CHILDREN = static_cast<DIRTYFLAGS>(36);

BaseObject* NewNullObject()
{
	return BaseObject::Alloc(Onull);
}

// Frees every length record on the way out, whichever way the surface was built.
struct LengthRecords
{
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
	void* block = ostrid::hostif::System::AllocClear(static_cast<ostrid::Int>(sizeof(hld_patchloft_ObjectGenerator)),
													 ALLOCATION);
	return block != nullptr ? new (block) hld_patchloft_ObjectGenerator : nullptr;
}

hld_patchloft_ObjectGenerator::hld_patchloft_ObjectGenerator() = default;

hld_patchloft_ObjectGenerator::~hld_patchloft_ObjectGenerator()
{
	FreeLocalMembers();
}

ostrid::Bool hld_patchloft_ObjectGenerator::Init(GeListNode* node)
{
	if (node == nullptr)
		return false;
	_junctionSkipChanged = true;
	_directionsSettled = false;
	_toleranceChanged = true;
	_cleanUpSwitchesChanged = true;
	_cleanUpTolerancesChanged = true;
	_childMode = false;
	_flip = false;
	_cellsU = 0;
	_cellsV = 0;
	_junctionSkip = 0;
	_tolerance = 0.0;
	_hierarchyClone = nullptr;
	_document = nullptr;
	BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
	if (data == nullptr)
		return false;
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
	if (type == MSG_PHONG_DEFAULTS && node != nullptr)
		static_cast<BaseObject*>(node)->SetPhong(true, true, PHONG_ANGLE);
	return ObjectData::Message(node, type, data);
}

ostrid::Bool hld_patchloft_ObjectGenerator::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value,
												 DESCFLAGS_ENABLE flags, const BaseContainer* itemDescription)
{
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
	if (op != nullptr && center != nullptr && radius != nullptr)
	{
		*center = Vector64{};
		*radius = Vector64{};
	}
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::FillCurveData(CurveData& curve, BaseObject* op)
{
	if (curve.input == nullptr)
		return {patchloft::MakeError(OBJECTDATA, __LINE__, ostrid::ERROR_TYPE::NULLPTR)};
	if (!_childMode)
	{
		const PatchloftRegistryLock lock;
		const ostrid::Result<void> added = AddCurveToPatchloftSceneHookBC(lock, curve.input, op, _document);
		if (added.IsError())
			return added;
	}
	BaseObject* source = curve.input;
	if (curve.input->GetType() == Oinstance)
	{
		const BaseContainer* data = curve.input->GetDataInstance();
		if (data == nullptr || _document == nullptr)
			return {patchloft::MakeError(OBJECTDATA, __LINE__, ostrid::ERROR_TYPE::NULLPTR)};
		source = static_cast<BaseObject*>(data->GetLink(INSTANCEOBJECT_LINK, _document));
		if (source == nullptr)
			return {patchloft::MakeUnexpectedError(OBJECTDATA, __LINE__)};
	}
	curve.realSpline = source->GetRealSpline();
	curve.ownsSpline = false;
	if (curve.realSpline == nullptr)
		return {patchloft::MakeError(OBJECTDATA, __LINE__, ostrid::ERROR_TYPE::NULLPTR)};
	// The patch lies in the generator's space: a child's own matrix places it there already, a linked curve's global
	// one is taken relative to wherever the generator lies.
	curve.matrix = _childMode ? curve.input->GetMl() : ~op->GetMg() * curve.input->GetMg();
	curve.input->Touch();
	return {};
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::FillLocalMembers(const BaseContainer* data)
{
	if (data == nullptr)
		return {patchloft::MakeError(OBJECTDATA, __LINE__, ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT)};
	_cellsU = data->GetInt32(CELLS_U);
	_cellsV = data->GetInt32(CELLS_V);
	_flip = data->GetBool(FLIP);
	const Int32 junctionSkip = data->GetInt32(SKIP_JUNCTIONS);
	_junctionSkipChanged = junctionSkip != _junctionSkip;
	_junctionSkip = junctionSkip;
	const Float tolerance = data->GetFloat(TOLERANCE);
	_toleranceChanged = tolerance != _tolerance;
	_tolerance = tolerance;
	_cleanUpSwitchesChanged = false;
	_cleanUpTolerancesChanged = false;
	for (Int32 k = 0; k < 4; ++k)
	{
		CurveData& curve = _curves[static_cast<std::size_t>(k)];
		const bool cleanUp = data->GetBool(CLEAN_UP + k);
		const Float distance = data->GetFloat(CLEAN_UP_DISTANCE + k);
		_cleanUpSwitchesChanged = _cleanUpSwitchesChanged || cleanUp != curve.cleanUp;
		_cleanUpTolerancesChanged = _cleanUpTolerancesChanged || distance != curve.cleanUpDistance;
		curve.cleanUp = cleanUp;
		curve.cleanUpDistance = distance;
		curve.parametrisation = data->GetInt32(PARAMETRISATION + k);
	}

	for (std::size_t k : {0u, 2u, 1u, 3u})
	{
		CurveData& curve = _curves[k];
		if (!curve.cleanUp)
			continue;
		const ostrid::Result<SplineObject*> cleaned = patchloft::CleanUpCurve(curve.realSpline, false,
																				curve.cleanUpDistance);
		if (cleaned.IsError())
			return {cleaned.error};
		curve.realSpline = cleaned.value;
		curve.ownsSpline = true;
	}
	// The checks measure the ends where the patch samples the curves.
	for (CurveData& curve : _curves)
	{
		curve.first = curve.matrix * curve.realSpline->GetSplinePoint(0.0, 0);
		curve.last = curve.matrix * curve.realSpline->GetSplinePoint(1.0, 0);
	}
	return {};
}

ostrid::Result<void> hld_patchloft_ObjectGenerator::MarkGeneratorsSharingChangedCurves(BaseObject* op)
{
	const PatchloftRegistryLock lock;
	for (const CurveData& curve : _curves)
	{
		if (curve.input->GetHDirty(HDIRTYFLAGS_ALL) == 0)
			continue;
		const ostrid::Result<BaseContainer*> generators =
			RetrieveAffectedGeneratorsFromPatchloftSceneHookBC(lock, curve.input, _document);
		if (generators.IsError())
			return {generators.error};
		// No generator has registered the curve yet (this one is about to be the first): nobody else to tell.
		if (generators.value == nullptr)
			continue;
		const ostrid::Result<void> marked = SetDirtyAffectedGenerators(lock, generators.value, _document, op);
		if (marked.IsError())
			return marked;
	}
	return {};
}

std::optional<patchloft::PatchRows> hld_patchloft_ObjectGenerator::BuildRows()
{
	LengthRecords lengths;
	std::array<patchloft::PatchCurve, 4> curves;
	for (std::size_t k = 0; k < 4; ++k)
	{
		const CurveData& curve = _curves[k];
		if (curve.parametrisation != 0)
		{
			lengths.records[k] = SplineLengthData::Alloc();
			if (lengths.records[k] == nullptr || !lengths.records[k]->Init(curve.realSpline, 0))
				return std::nullopt;
		}
		curves[k] = patchloft::PatchCurve{patchloft::SplineSampler(curve.realSpline, curve.matrix, lengths.records[k]),
										  curve.reversed};
	}
	const std::optional<patchloft::GridSize> size = patchloft::SizeGrid(_cellsU, _cellsV);
	if (!size)
		return std::nullopt;
	// The rows hold the curves' samples, so the length records may go with the samplers.
	return patchloft::PatchRows::Make(*size, curves);
}

BaseObject* hld_patchloft_ObjectGenerator::Fail()
{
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
	if (_document == nullptr)
		return nullptr;
	_hierarchyClone = nullptr;
	BaseContainer* data = op->GetDataInstance();
	if (data == nullptr)
		return NewNullObject();

	if (BaseObject* firstChild = op->GetDown())
	{
		_childMode = true;
		Bool dirty = false;
		BaseObject* clone = op->GetAndCheckHierarchyClone(hh, firstChild, HIERARCHYCLONEFLAGS_ASIS, &dirty, nullptr,
														  true);
		// Unchanged children: the host answered its own cache, which is not ours to keep or free.
		if (!dirty)
			return op->GetCache(hh);
		_hierarchyClone = clone;
		if (clone == nullptr)
			return NewNullObject();
		BaseObject* input = clone->GetDown();
		for (CurveData& curve : _curves)
		{
			curve.input = input;
			input = input != nullptr ? input->GetNext() : nullptr;
		}
		if (_curves[0].input == nullptr || _curves[1].input == nullptr || _curves[2].input == nullptr)
			return Fail();
	}
	else
	{
		_childMode = false;
		std::array<BaseLink*, 4> links;
		for (Int32 k = 0; k < 4; ++k)
		{
			links[static_cast<std::size_t>(k)] = data->GetBaseLink(LINK + k);
			if (links[static_cast<std::size_t>(k)] == nullptr)
				return NewNullObject();
		}
		// A curve of another document does not resolve here, and the patch is not built from it.
		for (std::size_t k = 0; k < 4; ++k)
			_curves[k].input = static_cast<BaseObject*>(links[k]->GetLink(_document));
		if (_curves[0].input == nullptr || _curves[1].input == nullptr || _curves[2].input == nullptr)
			return Fail();
	}
	if (_curves[3].input == nullptr)
		return Fail();

	bool changed = false;
	for (const CurveData& curve : _curves)
		changed = changed || curve.input->GetHDirty(HDIRTYFLAGS_ALL) != 0;
	changed = changed || op->CheckCache(hh) || op->IsDirty(DATA_OR_CHILDREN);
	if (!changed)
	{
		// The clone made for the test is ours even when the cache goes back.
		FreeLocalMembers();
		return op->GetCache(hh);
	}

	if (!_childMode && MarkGeneratorsSharingChangedCurves(op).IsError())
		return Fail();
	for (CurveData& curve : _curves)
		if (FillCurveData(curve, op).IsError())
			return Fail();
	op->SetDirty(DIRTYFLAGS_DATA);
	if (FillLocalMembers(data).IsError())
		return Fail();

	std::array<patchloft::CurveEnds, 4> ends;
	std::array<bool, 4> reversed;
	for (std::size_t k = 0; k < 4; ++k)
	{
		ends[k] = patchloft::CurveEnds{patchloft::ToPatch(_curves[k].first), patchloft::ToPatch(_curves[k].last)};
		reversed[k] = _curves[k].reversed;
	}
	const auto checkDirections = [&] {
		const patchloft::DirectionCheck check = patchloft::CheckCurvesDirection(ends, _tolerance);
		_directionsSettled = _directionsSettled || check.ok;
		reversed = check.reversed;
		for (std::size_t k = 0; k < 4; ++k)
			_curves[k].reversed = reversed[k];
	};
	const bool checked = !_directionsSettled || _junctionSkipChanged || _toleranceChanged || _cleanUpSwitchesChanged ||
						 _cleanUpTolerancesChanged;
	if (checked)
		checkDirections();
	if (_junctionSkip == 0 && !patchloft::CheckCurvesJunctions(ends, reversed, _tolerance).ok)
	{
		// The directions settled earlier no longer join the curves: one of them has been turned round since.
		if (checked)
			return Fail();
		checkDirections();
		if (!patchloft::CheckCurvesJunctions(ends, reversed, _tolerance).ok)
			return Fail();
	}

	const std::optional<patchloft::PatchRows> rows = BuildRows();
	if (!rows)
		return Fail();

	const patchloft::GridSize size = rows->Size();
	PolygonObject* patch = PolygonObject::Alloc(size.PointCount(), size.CellCount());
	if (patch == nullptr)
		return Fail();
	if (patchloft::FillPolygonObjectData(patch, *rows, hh, _flip).IsError())
	{
		PolygonObject::Free(patch);
		return Fail();
	}
	if (BaseTag* phong = op->GetTag(Tphong))
	{
		// A freshly allocated object carries no Phong tag of its own, so the copy is the only one.
		if (auto* copy = static_cast<BaseTag*>(phong->GetClone(COPYFLAGS_NONE, nullptr)))
			patch->InsertTag(copy);
	}
	patch->Message(MSG_UPDATE);
	FreeLocalMembers();
	return patch;
}
