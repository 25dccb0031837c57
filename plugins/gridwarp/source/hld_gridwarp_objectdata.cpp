#include "hld_gridwarp_objectdata.h"

#include "hld_basecontainer.h"
#include "hld_basedraw.h"
#include "hld_basedocument.h"
#include "hld_baseselect.h"
#include "hld_description.h"
#include "hld_gedata.h"
#include "hld_gridwarp_generation.h"
#include "hld_hyperfile.h"
#include "ostrid/console.h"
#include "ostrid/errors.h"
#include "ostrid/module.h"
#include "ostrid/string.h"

#include <cmath>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

using gridwarp::OBJECTDATA;

namespace
{

using ostrid::ERROR_TYPE;
using ostrid::Float64;
using ostrid::Int32;

// The lines each failure and each report is stamped with, which users quote.
enum Line : ostrid::Int64
{
	ALLOCATION = 36,
	UPDATE_NO_NODE = 194,
	UPDATE_NO_POINTS = 208,
	UPDATE_RESIZE = 237,
	RESAMPLE_X_ARGUMENTS = 259,
	RESAMPLE_X_COPY = 265,
	RESAMPLE_X_RESIZE = 276,
	RESAMPLE_Y_ARGUMENTS = 327,
	RESAMPLE_Y_COPY = 333,
	RESAMPLE_Y_RESIZE = 342,
	DRAW_POINTS_ARGUMENTS = 557,
	DRAW_POINTS_FLAGS = 566,
	DRAW_POINTS_MEMORY = 575,
	RESET_ARGUMENTS = 605,
	RESET_NO_POINTS = 610,
	REPORT_UPDATE = 822,
	REPORT_NORMALS = 889,
	REPORT_WEIGHTS = 897,
	REPORT_EVALUATION = 903,
	REPORT_DRAW_POINTS = 983,
	REPORT_RESET = 1021,
};

// The bit of an object's bits that marks it active, and the view colours of cage points.
constexpr Int32 ACTIVE_BIT = 2;
constexpr Int32 VIEWCOLOR_SELECTED_POINT = 12;
constexpr Int32 VIEWCOLOR_UNSELECTED_POINT = 13;

const ostrid::SourceLocation ALLOCATION_LOCATION{OBJECTDATA, ALLOCATION, nullptr};

// Writes "text" with its "@" replaced by the error's text as a diagnostic line.
void Report(const ostrid::Char* text, ostrid::ErrorWord error, Line line)
{
	ostrid::_ConsoleOutputFormatted(ostrid::OUTPUT::DIAGNOSTIC,
									ostrid::FormatCString(text, static_cast<const ostrid::ObjectInstance*>(error)),
									line, OBJECTDATA);
}

PointObject* AsPointObject(GeListNode* node)
{
	return static_cast<PointObject*>(node);
}

// Whether the object's points are a cage of the counts: counts read from a file, or a cage whose points were deleted,
// must not be indexed blindly.
bool HoldsCage(const PointObject* object, Int32 cellsX, Int32 cellsY)
{
	const ostrid::Int64 count = gridwarp::CagePointCount(cellsX, cellsY);
	return count >= 0 && object->GetPointR() != nullptr && object->GetPointCount() == count;
}

bool IsFinitePositive(Float64 value)
{
	return std::isfinite(value) && value > 0.0;
}

} // namespace

NodeData* GridwarpModifier::Alloc()
{
	return NewNodeData<GridwarpModifier>(ALLOCATION_LOCATION);
}

ostrid::Bool GridwarpModifier::Init(GeListNode* node)
{
	if (node == nullptr)
		return false;
	BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
	if (data == nullptr)
		return false;
	data->SetFloat(SIZE_X, 200.0);
	data->SetFloat(SIZE_Y, 200.0);
	data->SetInt32(CELLS_X, 3);
	data->SetInt32(CELLS_Y, 3);
	data->SetInt32(MODE, 1);
	data->SetBool(RESTRICT_BY_NORMAL, true);
	data->SetFloat(NORMAL_ANGLE, gridwarp::generation::DEFAULT_ANGLE);
	_cellsXApplied = -1;
	_cellsYApplied = -1;
	_sizeXApplied = -1.0;
	_sizeYApplied = -1.0;
	const ostrid::Result<Bool> updated = UpdateCageDate(node);
	return updated.IsOk() && updated.value;
}

ostrid::Bool GridwarpModifier::Read(GeListNode* node, HyperFile* file, Int32 level)
{
	if (file == nullptr || node == nullptr)
		return false;
	// Short reads leave the values as they were; the cage is checked against them wherever it is used.
	file->ReadInt32(&_cellsXApplied);
	file->ReadInt32(&_cellsYApplied);
	file->ReadFloat(&_sizeXApplied);
	file->ReadFloat(&_sizeYApplied);
	return ObjectData::Read(node, file, level);
}

ostrid::Bool GridwarpModifier::Write(GeListNode* node, HyperFile* file)
{
	if (file == nullptr || node == nullptr)
		return false;
	file->WriteInt32(_cellsXApplied);
	file->WriteInt32(_cellsYApplied);
	file->WriteFloat(_sizeXApplied);
	file->WriteFloat(_sizeYApplied);
	return ObjectData::Write(node, file);
}

ostrid::Bool GridwarpModifier::CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode,
									  COPYFLAGS flags, AliasTrans* translator)
{
	if (auto* target = static_cast<GridwarpModifier*>(destination); target != nullptr)
	{
		target->_cellsXApplied = _cellsXApplied;
		target->_cellsYApplied = _cellsYApplied;
		target->_sizeXApplied = _sizeXApplied;
		target->_sizeYApplied = _sizeYApplied;
	}
	return ObjectData::CopyTo(destination, source, destinationNode, flags, translator);
}

ostrid::Bool GridwarpModifier::Message(GeListNode* node, Int32 type, void* data)
{
	if (type == MSG_16 && data != nullptr)
	{
		BaseDocument* document = static_cast<DocumentMessageData*>(data)->document;
		if (document != nullptr)
		{
			document->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, node);
			return true;
		}
	}
	if (type == MSG_18 && data != nullptr && node != nullptr
		&& static_cast<DescriptionCommand*>(data)->id[0].id == RESET)
	{
		if (!node->IsInstanceOf(INSTANCETYPE_POINTOBJECT))
			return true;
		const ostrid::Result<void> reset =
			ResetCagePoints(node, _sizeXApplied, _sizeYApplied, _cellsXApplied, _cellsYApplied);
		if (reset.IsError() && gridwarp::generation::RESET_REPORTS_ERRORS)
		{
			Report("Error on ResetCagePoints: @", reset.error, REPORT_RESET);
			return false;
		}
		// The 17000 build sends the update whatever happened, but still answers whether it wrote the rest grid.
		node->Message(MSG_5);
		return reset.IsOk();
	}
	return ObjectData::Message(node, type, data);
}

ostrid::Bool GridwarpModifier::SetDParameter(GeListNode* node, const DescID& id, const GeData& value,
											 DESCFLAGS_SET& flags)
{
	if (node == nullptr)
		return false;
	BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
	if (data == nullptr)
		return false;
	const Int32 first = id[0].id;
	if (first >= SIZE_X && first <= CELLS_Y)
	{
		const GeData* current = data->GetData(first);
		if (current == nullptr || !(*current == value))
		{
			// The container keeps the new value even when the cage cannot follow it.
			data->SetData(first, value);
			const ostrid::Result<Bool> updated = UpdateCageDate(node);
			if (updated.IsError())
			{
				Report("Error on UpdateCageDate: @", updated.error, REPORT_UPDATE);
				return false;
			}
			return updated.value;
		}
	}
	return ObjectData::SetDParameter(node, id, value, flags);
}

ostrid::Bool GridwarpModifier::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value,
											DESCFLAGS_ENABLE flags, const BaseContainer* itemDescription)
{
	if (node == nullptr)
		return false;
	if (id[0].id == NORMAL_ANGLE)
	{
		GeData restrict;
		node->GetParameter(DescID(RESTRICT_BY_NORMAL), restrict, DESCFLAGS_GET_NONE);
		return restrict.GetInt32() != 0;
	}
	return ObjectData::GetDEnabling(node, id, value, flags, itemDescription);
}

void GridwarpModifier::GetDimension(BaseObject* op, Vector64* center, Vector64* radius)
{
	(void)center;
	if (op == nullptr || radius == nullptr)
		return;
	const BaseContainer* data = op->GetDataInstance();
	if (data == nullptr)
		return;
	*radius = Vector64{data->GetFloat(SIZE_X) * 0.5, data->GetFloat(SIZE_Y) * 0.5, 0.0};
}

ostrid::Result<ostrid::Bool> GridwarpModifier::UpdateCageDate(GeListNode* node)
{
	if (node == nullptr)
		return {ostrid::MakeError(ERROR_TYPE::ILLEGAL_ARGUMENT, OBJECTDATA, UPDATE_NO_NODE)};
	const BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
	if (data == nullptr)
		return {ostrid::MakeError(ERROR_TYPE::ILLEGAL_ARGUMENT, OBJECTDATA, UPDATE_NO_NODE)};
	const Float64 sizeX = data->GetFloat(SIZE_X, 0.0);
	const Float64 sizeY = data->GetFloat(SIZE_Y, 0.0);
	const Int32 cellsX = data->GetInt32(CELLS_X, 0);
	const Int32 cellsY = data->GetInt32(CELLS_Y, 0);
	PointObject* object = AsPointObject(node);

	if (_cellsXApplied == -1)
	{
		// A cage loaded with a scene is adopted as it is; otherwise one is built at rest.
		if (object->GetPointCount() == 0 || object->GetPointR() == nullptr)
		{
			const ostrid::Int64 count = gridwarp::CagePointCount(cellsX, cellsY);
			if (count < 0 || !object->ResizeObject(static_cast<Int32>(count)))
				return {ostrid::MakeUnexpectedError(OBJECTDATA, UPDATE_RESIZE)};
			OSTRID_RETURN_ON_ERROR(ResetCagePoints(node, sizeX, sizeY, cellsX, cellsY));
		}
		_sizeXApplied = sizeX;
		_sizeYApplied = sizeY;
		_cellsXApplied = cellsX;
		_cellsYApplied = cellsY;
		node->Message(MSG_5);
		return {nullptr, true};
	}

	if (object->GetPointCount() == 0 || object->GetPointR() == nullptr)
		return {ostrid::MakeUnexpectedError(OBJECTDATA, UPDATE_NO_POINTS)};
	if (cellsX != _cellsXApplied || cellsY != _cellsYApplied)
	{
		if (BaseSelect* selection = object->GetPointS(); selection != nullptr)
			selection->DeselectAll();
		if (BaseSelect* selection = object->GetSecondPointS(); selection != nullptr)
			selection->DeselectAll();
	}
	if (cellsX != _cellsXApplied || sizeX != _sizeXApplied)
		OSTRID_RETURN_ON_ERROR(ResampleCageAlongX(node, cellsX, sizeX));
	if (cellsY != _cellsYApplied || sizeY != _sizeYApplied)
		OSTRID_RETURN_ON_ERROR(ResampleCageAlongY(node, cellsY, sizeY));
	return {nullptr, true};
}

ostrid::Result<void> GridwarpModifier::ResampleCageAlongX(GeListNode* node, Int32 cells, Float64 size)
{
	return ResampleCage(node, Axis::x, cells, size);
}

ostrid::Result<void> GridwarpModifier::ResampleCageAlongY(GeListNode* node, Int32 cells, Float64 size)
{
	return ResampleCage(node, Axis::y, cells, size);
}

ostrid::Result<void> GridwarpModifier::ResampleCage(GeListNode* node, Axis axis, Int32 cells, Float64 size)
{
	const bool alongX = axis == Axis::x;
	const Line arguments = alongX ? RESAMPLE_X_ARGUMENTS : RESAMPLE_Y_ARGUMENTS;
	const Line copyLine = alongX ? RESAMPLE_X_COPY : RESAMPLE_Y_COPY;
	const Line resizeLine = alongX ? RESAMPLE_X_RESIZE : RESAMPLE_Y_RESIZE;
	// A NaN size passes "not above 0", so the test asks for a finite positive size.
	if (node == nullptr || cells < 1 || !IsFinitePositive(size))
		return {ostrid::MakeError(ERROR_TYPE::ILLEGAL_ARGUMENT, OBJECTDATA, arguments)};

	Int32& cellsApplied = alongX ? _cellsXApplied : _cellsYApplied;
	Float64& sizeApplied = alongX ? _sizeXApplied : _sizeYApplied;
	const Int32 across = alongX ? _cellsYApplied : _cellsXApplied;
	const Int32 oldCells = cellsApplied;
	// The scale must stay finite: an applied size read from a file may be anything.
	const bool scale = size != sizeApplied;
	if (scale && !IsFinitePositive(sizeApplied))
		return {ostrid::MakeUnexpectedError(OBJECTDATA, resizeLine)};

	PointObject* object = AsPointObject(node);
	if (!HoldsCage(object, _cellsXApplied, _cellsYApplied))
		return {ostrid::MakeUnexpectedError(OBJECTDATA, resizeLine)};
	const ostrid::Int64 newCount = alongX ? gridwarp::CagePointCount(cells, across)
										  : gridwarp::CagePointCount(across, cells);
	if (newCount < 0)
		return {ostrid::MakeUnexpectedError(OBJECTDATA, resizeLine)};

	ostrid::BaseArray<Vector64> old;
	if (!old.AppendBlock(object->GetPointR(), object->GetPointCount()))
		return {ostrid::MakeError(ERROR_TYPE::OUT_OF_MEMORY, OBJECTDATA, copyLine)};
	if (!object->ResizeObject(static_cast<Int32>(newCount)))
		return {ostrid::MakeUnexpectedError(OBJECTDATA, resizeLine)};
	Vector64* points = object->GetPointW();
	if (points == nullptr)
		return {ostrid::MakeUnexpectedError(OBJECTDATA, resizeLine)};

	// Point (along, across) of a cage with `alongCells` cells in the resampled direction.
	const auto index = [&](Int32 along, Int32 other, Int32 alongCells) -> ostrid::Int {
		return alongX ? along + static_cast<ostrid::Int>(other) * (alongCells + 1)
					  : other + static_cast<ostrid::Int>(along) * (across + 1);
	};
	const Float64 factor = scale ? size / sizeApplied : 1.0;
	for (Int32 i = 0; i <= cells; ++i)
	{
		const Float64 t = static_cast<Float64>(oldCells) * i / cells;
		const Float64 f = std::floor(t);
		const Float64 c = std::min(std::ceil(t), static_cast<Float64>(oldCells));
		const Float64 w = c > f ? (t - f) / (c - f) : 0.0;
		const Int32 lower = static_cast<Int32>(f);
		const Int32 upper = static_cast<Int32>(c);
		for (Int32 j = 0; j <= across; ++j)
		{
			const Vector64& a = old[index(lower, j, oldCells)];
			const Vector64& b = old[index(upper, j, oldCells)];
			Vector64 p = a + (b - a) * w;
			if (scale)
				(alongX ? p.x : p.y) *= factor;
			points[index(i, j, cells)] = p;
		}
	}
	sizeApplied = size;
	cellsApplied = cells;
	return {};
}

ostrid::Result<void> GridwarpModifier::ResetCagePoints(GeListNode* node, Float64 sizeX, Float64 sizeY, Int32 cellsX,
													   Int32 cellsY)
{
	// Counts below 1 would divide by zero; a size read from a file may be NaN, which would give a NaN cage.
	if (node == nullptr || cellsX < 1 || cellsY < 1 || !IsFinitePositive(sizeX) || !IsFinitePositive(sizeY))
		return {ostrid::MakeError(ERROR_TYPE::ILLEGAL_ARGUMENT, OBJECTDATA, RESET_ARGUMENTS)};
	PointObject* object = AsPointObject(node);
	if (!HoldsCage(object, cellsX, cellsY))
		return {ostrid::MakeUnexpectedError(OBJECTDATA, RESET_NO_POINTS)};
	Vector64* points = object->GetPointW();
	if (points == nullptr)
		return {ostrid::MakeUnexpectedError(OBJECTDATA, RESET_NO_POINTS)};
	for (Int32 j = 0; j <= cellsY; ++j)
		for (Int32 i = 0; i <= cellsX; ++i)
			points[i + static_cast<ostrid::Int>(j) * (cellsX + 1)] = {
				(static_cast<Float64>(i) / cellsX - 0.5) * sizeX, (static_cast<Float64>(j) / cellsY - 0.5) * sizeY, 0.0};
	return {};
}

ostrid::Bool GridwarpModifier::ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64&,
											const Matrix64&, Float, Int32, BaseThread* thread)
{
	if (mod == nullptr || op == nullptr || doc == nullptr || thread == nullptr)
		return false;
	const BaseContainer* data = mod->GetDataInstance();
	if (data == nullptr)
		return false;
	_mode = data->GetInt32(MODE, 0);
	_restrictByNormal = data->GetBool(RESTRICT_BY_NORMAL);
	_normalAngle = data->GetFloat(NORMAL_ANGLE, 0.0);
	if (!mod->IsInstanceOf(INSTANCETYPE_POINTOBJECT))
		return false;
	if (!op->IsInstanceOf(INSTANCETYPE_POINTOBJECT))
		return true;
	constexpr bool report = gridwarp::generation::REPORT_FAILURES;
	// The weights cost the square of the counts, so counts read from a file are checked against the cage's points
	// before any of the work: the refusal the evaluation itself would give.
	const PointObject* cage = static_cast<PointObject*>(mod);
	if (const ostrid::Result<void> fits =
			gridwarp::CheckCage(cage->GetPointR(), cage->GetPointCount(), _cellsXApplied, _cellsYApplied);
		fits.IsError())
	{
		if (report)
			Report("Error on EvaluateFFD: @", fits.error, REPORT_EVALUATION);
		return false;
	}

	gridwarp::VertexRecords normals;
	PointObject* object = static_cast<PointObject*>(op);
	if (op->IsInstanceOf(Opolygon))
	{
		const auto* polygons = static_cast<PolygonObject*>(op);
		const ostrid::Result<void> found =
			gridwarp::EvaluateAndStoreVertexNormals(normals, object->GetPointR(), object->GetPointCount(),
													polygons->GetPolygonR(), polygons->GetPolygonCount());
		if (found.IsError())
		{
			if (report)
				Report("Error on EvaluateAndStoreVertexNormals: @", found.error, REPORT_NORMALS);
			return false;
		}
	}

	// Both placements come from the objects themselves, whatever matrices the call hands over.
	_frame.objectToModifier = ~mod->GetMg() * op->GetMg();
	_modifierToObject = ~_frame.objectToModifier;
	const gridwarp::CageSettings settings{_cellsXApplied, _cellsYApplied, _mode, _restrictByNormal, _normalAngle,
										  gridwarp::generation::CHECK_WEIGHT_LISTS};

	// Only the points the normal test lets move go through the weights and the weighted sum: weights of a point that
	// stays are never used. The first point always goes along, so that the cage and its plane are checked as before
	// even when no point faces the cage; the weighted sum applies the normal test again and leaves it where it is.
	// They go a batch at a time, and the batch's records keep their weight lists from one batch to the next, so the
	// points never hold a list each all at once. The object takes the moved points only once every batch succeeded.
	constexpr Int32 BATCH_POINTS = 1024;
	const auto weightsFailed = [report](ostrid::ErrorWord error) {
		if (report)
			Report("Error on EvaluateAndStoreVertexNormals: @", error, REPORT_WEIGHTS);
		return false;
	};
	const Int32 count = object->GetPointCount();
	const Vector64* points = object->GetPointR();
	const Vector64 radius = mod->GetRad();
	gridwarp::VertexRecords records;
	if (points == nullptr || count <= 0)
	{
		// The weights step refuses an object without points, and says why.
		const ostrid::Result<void> refused = gridwarp::EvaluateAndStoreUVWeights(
			records, points, count, _frame, radius, _cellsXApplied, _cellsYApplied);
		return refused.IsError() ? weightsFailed(refused.error) : false;
	}
	const Vector64 cageNormal = _modifierToObject.TransformVector(Vector64{0.0, 0.0, 1.0});
	const Float64 limit = std::cos(_normalAngle);
	const auto normalOf = [&](Int32 index) {
		return normals.GetCount() == count ? normals[index].normal : Vector64{};
	};
	ostrid::BaseArray<Vector64> moving;
	ostrid::BaseArray<Int32> indices;
	if (!moving.EnsureCapacity(count) || !indices.EnsureCapacity(count))
		return weightsFailed(ostrid::MakeError(ERROR_TYPE::OUT_OF_MEMORY, OBJECTDATA, REPORT_WEIGHTS));
	// Within the capacity reserved above, the appends cannot fail.
	for (Int32 index = 0; index < count; ++index)
		if (index == 0 || !_restrictByNormal || !gridwarp::TurnedAway(normalOf(index), cageNormal, limit))
		{
			moving.Append(points[index]);
			indices.Append(index);
		}
	const Int32 gathered = static_cast<Int32>(moving.GetCount());
	for (Int32 start = 0; start < gathered; start += BATCH_POINTS)
	{
		const Int32 length = std::min(BATCH_POINTS, gathered - start);
		Vector64* batch = moving.GetFirst() + start;
		const ostrid::Result<void> weights = gridwarp::EvaluateAndStoreUVWeights(
			records, batch, length, _frame, radius, _cellsXApplied, _cellsYApplied);
		if (weights.IsError())
			return weightsFailed(weights.error);
		for (Int32 k = 0; k < length; ++k)
			records[k].normal = normalOf(indices[start + k]);
		const ostrid::Result<void> evaluated =
			gridwarp::EvaluateFFD(batch, length, cage->GetPointR(), cage->GetPointCount(), records,
								  _modifierToObject, _frame.objectToModifier, settings);
		if (evaluated.IsError())
		{
			if (report)
				Report("Error on EvaluateFFD: @", evaluated.error, REPORT_EVALUATION);
			return false;
		}
	}
	Vector64* target = object->GetPointW();
	for (Int32 k = 0; k < gathered; ++k)
		target[indices[k]] = moving[k];
	return true;
}

DRAWRESULT GridwarpModifier::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help)
{
	if (pass == DRAWPASS_HANDLES || pass > DRAWPASS_HIGHLIGHTS)
		return ObjectData::Draw(op, pass, view, help);
	if (_cellsXApplied == 0 || _cellsYApplied == 0 || op == nullptr || view == nullptr || help == nullptr
		|| !op->IsInstanceOf(INSTANCETYPE_POINTOBJECT))
		return DRAWRESULT_ERROR;

	Vector64 color;
	if (pass == DRAWPASS_HIGHLIGHTS)
	{
		if (!view->GetHighlightColor(help, true, color))
			return DRAWRESULT_SKIP;
	}
	else
		color = view->GetObjectColor(help, op);
	view->SetPen(color);
	view->SetMatrix_Matrix(op, help->GetMg());

	auto* cage = static_cast<PointObject*>(op);
	const Vector64* points = cage->GetPointR();
	// Counts read from a file, or a cage with deleted points, are not drawn.
	if (points == nullptr || !HoldsCage(cage, _cellsXApplied, _cellsYApplied))
		return DRAWRESULT_ERROR;
	const Int32 stride = _cellsXApplied + 1;
	for (Int32 j = 0; j <= _cellsYApplied; ++j)
		for (Int32 i = 0; i <= _cellsXApplied; ++i)
		{
			const Vector64& point = points[i + j * stride];
			if (i < _cellsXApplied)
				view->DrawLine(point, points[i + 1 + j * stride]);
			if (j < _cellsYApplied)
				view->DrawLine(point, points[i + (j + 1) * stride]);
		}

	BaseDocument* document = help->GetDocument();
	if (document != nullptr && document->IsComponentEditMode() && (op->GetAllBits() & ACTIVE_BIT) != 0)
	{
		const ostrid::Result<void> drawn = DrawPoints(view, cage->GetPointS(), points, cage->GetPointCount());
		if (drawn.IsError())
		{
			Report("Error on GridwarpModifier::DrawPoints: @", drawn.error, REPORT_DRAW_POINTS);
			return DRAWRESULT_ERROR;
		}
	}
	return ObjectData::Draw(op, pass, view, help) != DRAWRESULT_ERROR ? DRAWRESULT_OK : DRAWRESULT_ERROR;
}

ostrid::Result<void> GridwarpModifier::DrawPoints(BaseDraw* view, const BaseSelect* selection, const Vector64* points,
												  Int32 count)
{
	if (view == nullptr || selection == nullptr || points == nullptr)
		return {ostrid::MakeError(ERROR_TYPE::ILLEGAL_ARGUMENT, OBJECTDATA, DRAW_POINTS_ARGUMENTS)};
	ostrid::UChar* flags = selection->ToArray(count);
	if (flags == nullptr)
		return {ostrid::MakeError(ERROR_TYPE::NULLPTR, OBJECTDATA, DRAW_POINTS_FLAGS)};
	ostrid::BaseArray<Vector32> selected;
	ostrid::BaseArray<Vector32> unselected;
	bool sorted = true;
	for (Int32 index = 0; index < count && sorted; ++index)
	{
		const Vector64& p = points[index];
		const Vector32 point{static_cast<ostrid::Float32>(p.x), static_cast<ostrid::Float32>(p.y),
							 static_cast<ostrid::Float32>(p.z)};
		sorted = (flags[index] != 0 ? selected : unselected).Append(point) != nullptr;
	}
	ostrid::DefaultAllocator::Free(flags);
	if (!sorted)
		return {ostrid::MakeError(ERROR_TYPE::OUT_OF_MEMORY, OBJECTDATA, DRAW_POINTS_MEMORY)};

	view->SetPointSize(5.0);
	view->SetPen(GetViewColor(VIEWCOLOR_UNSELECTED_POINT));
	if (unselected.GetCount() > 0)
		view->DrawPoints(unselected.begin(), static_cast<Int32>(unselected.GetCount()));
	view->SetPen(GetViewColor(VIEWCOLOR_SELECTED_POINT));
	if (selected.GetCount() > 0)
		view->DrawPoints(selected.begin(), static_cast<Int32>(selected.GetCount()));
	return {};
}
