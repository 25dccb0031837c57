/*
 * A deformer that subdivides the polygons its falloff covers. Each node owns a host falloff
 * sampler allocated with it and freed in its destructor, and most callbacks hand it the node's
 * parameter container: init, description, drawing, handles and dirty tracking. When the object is
 * modified, its points are weighed in world space and the heavily weighted ones are selected. That
 * selection is converted to polygons, copied into the object's polygon selection and subdivided by
 * the host's command with the node's angle and round settings. A banner parameter gets a bitmap
 * from the plug-in's resources and opens a page when the user clicks it.
 */
#include "refinewarp.h"

#include "hld_basebitmap.h"
#include "hld_basedocument.h"
#include "hld_baseobject.h"
#include "hld_baseselect.h"
#include "hld_description.h"
#include "hld_filesystem.h"
#include "hld_gedata.h"
#include "hld_general.h"
#include "hld_listnode.h"
#include "hld_resource.h"
#include "hld_selectionhelper.h"
#include "hld_thread.h"
#include "refinewarp_host.h"

#include <memory>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Float64;
using ostrid::Int32;

namespace
{

const ostrid::SourceLocation ALLOC_LOCATION = OSTRID_FRAMEWORK_LOCATION("refinewarp", 47);

// A modifier; the host's bit 0x8000 as well.
constexpr Int32 REFINEWARP_INFO = 0x8001;

// The host's request for a bitmap of the description (its data a DescriptionBitmapRequest).
constexpr Int32 MSG_DESCRIPTION_BITMAP = 27;

// The description flag that says the description was loaded.
constexpr Int32 DESCFLAGS_DESC_LOADED = 2;

// The mode ModifyObject sets on the subdivide command, so that it works on the polygon selection
// filled just before.
constexpr Int32 MODELINGCOMMANDMODE_POLYGONSELECTION = 2;

// The priority at which AddToExecution enters the object into the host's list.
constexpr Int32 EXECUTION_PRIORITY = 4900;

// The point-to-polygon conversion of the selection-conversion library.
constexpr Int32 CONVERT_POINTS_TO_POLYGONS = 5;

// The host's subdivision command and its settings.
constexpr Int32 COMMAND_SUBDIVIDE = 242;
// Ids in the settings container of the subdivide command, filled from the node's ANGLE_LIMIT,
// ANGLE and SUBDIVISIONS parameters.
constexpr Int32 SUBDIVIDE_ANGLE_LIMIT = 2098;
constexpr Int32 SUBDIVIDE_ANGLE = 2099;
constexpr Int32 SUBDIVIDE_ROUNDS = 2101;

// The falloff weighs a point strictly above this to select it.
constexpr Float64 SELECT_ABOVE = 0.5;

// The banner opens this page; never an address from data.
constexpr const ostrid::Char* MAKER_PAGE = "https://www.ostridlabs.net/refinewarp";

// Lets unique_ptr give a selection back through BaseSelect::Free, so each early return in
// ModifyObject frees it.
struct SelectionDeleter
{
	void operator()(BaseSelect* selection) const { BaseSelect::Free(selection); }
};
using OwnedSelection = std::unique_ptr<BaseSelect, SelectionDeleter>;

// The same for the converter; since the converted selection belongs to it, that selection must not
// be used once the converter is freed.
struct ConverterDeleter
{
	void operator()(SelectionConverter* converter) const { SelectionConverter::Free(converter); }
};
using OwnedConverter = std::unique_ptr<SelectionConverter, ConverterDeleter>;

// The node's parameter container, or null for a null node; the cast takes every node passed to be
// a BaseList2D.
BaseContainer* ContainerOf(GeListNode* node)
{
	return node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

// Only the first level of the id is compared.
Bool IsBanner(const DescID& id)
{
	return id[0].id == Refinewarp::BANNER;
}

} // namespace

// A node whose sampler could not be allocated is still returned; each callback checks _falloff for
// null and skips the falloff work.
NodeData* Refinewarp::Alloc()
{
	Refinewarp* self = static_cast<Refinewarp*>(NewNodeData<Refinewarp>(ALLOC_LOCATION));
	if (self != nullptr)
		self->_falloff = FalloffSampler::Alloc();
	return self;
}

// Free clears _falloff only when the library's Free entry exists.
Refinewarp::~Refinewarp()
{
	FalloffSampler::Free(_falloff);
}

// False without a sampler or container; otherwise the sampler takes its parameters from the
// container and its placement from the node, with no document yet.
Bool Refinewarp::Init(GeListNode* node)
{
	if (node == nullptr || _falloff == nullptr)
		return false;
	const BaseContainer* data = ContainerOf(node);
	if (data == nullptr)
		return false;
	return _falloff->InitFromContainer(data, nullptr, static_cast<BaseObject*>(node));
}

Bool Refinewarp::Message(GeListNode* node, Int32 type, void* data)
{
	if (node == nullptr)
		return false;
	// Every other message is answered true without being looked at.
	if (type == MSG_DESCRIPTION_BITMAP)
		return GetBannerBitmap(data, node);
	return true;
}

// Always true: a null request, another parameter, a missing file or a failed allocation each leave
// the request's bitmap unset.
Bool Refinewarp::GetBannerBitmap(void* request, GeListNode* node)
{
	if (request == nullptr || node == nullptr)
		return true;
	auto* bitmapRequest = static_cast<DescriptionBitmapRequest*>(request);
	if (!IsBanner(bitmapRequest->id))
		return true;
	// The plug-in's directory, then res, then banner.psd.
	const Filename path = GeGetPluginPath() + Filename(ostrid::String("res")) + Filename(ostrid::String("banner.psd"));
	if (!GeFileExists(path))
		return true;
	BaseBitmap* bitmap = BaseBitmap::Alloc();
	if (bitmap == nullptr)
		return true;
	bitmap->Init(path, -1);
	bitmapRequest->bitmap = bitmap;
	return true;
}

Bool Refinewarp::CopyTo(NodeData* destination, const GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*)
{
	if (destination == nullptr)
		return false;
	// The destination is taken to be a Refinewarp; when either side has no sampler, nothing is
	// copied and the copy still succeeds.
	FalloffSampler* target = static_cast<Refinewarp*>(destination)->_falloff;
	if (_falloff != nullptr && target != nullptr)
		return _falloff->CopyTo(target);
	return true;
}

Bool Refinewarp::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
	BaseContainer* data = ContainerOf(node);
	if (data == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
		return false;
	if (_falloff != nullptr)
	{
		// The falloff type comes from FALLOFF_TYPE, sphere when absent, and is set before the
		// falloff adds its parameters to the description.
		if (!_falloff->SetFalloffType(data->GetInt32(FALLOFF_TYPE, FALLOFF_SPHERE), data)
			|| !_falloff->AddToDescription(description, data))
			return false;
	}
	// The host reads the loaded description from the flags; the answer stays false.
	flags = static_cast<DESCFLAGS_DESC>(static_cast<Int32>(flags) | DESCFLAGS_DESC_LOADED);
	return false;
}

Bool Refinewarp::GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags)
{
	if (node == nullptr)
		return false;
	if (IsBanner(id))
	{
		// The banner's value is a bitmap button naming this node and BANNER, stored as custom data
		// and marked as supplied through the get flags.
		BitmapButtonValue button;
		button.node = static_cast<BaseList2D*>(node);
		button.id = BANNER;
		value.SetCustomDataType(BitmapButtonValue::TYPE, reinterpret_cast<const CustomDataType&>(button));
		flags = static_cast<DESCFLAGS_GET>(static_cast<Int32>(flags) | DESCFLAGS_GET_PARAM_GET);
	}
	return true;
}

Bool Refinewarp::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
							  const BaseContainer* itemDescription)
{
	if (node == nullptr)
		return false;
	// ANGLE is enabled only while ANGLE_LIMIT is set, off when absent; every other parameter is
	// enabled.
	if (id[0].id == ANGLE)
	{
		const BaseContainer* data = ContainerOf(node);
		if (data == nullptr)
			return ObjectData::GetDEnabling(node, id, value, flags, itemDescription);
		return data->GetBool(ANGLE_LIMIT, false);
	}
	return true;
}

Bool Refinewarp::SetDParameter(GeListNode* node, const DescID& id, const GeData&, DESCFLAGS_SET& flags)
{
	if (node == nullptr)
		return false;
	if (IsBanner(id))
	{
		// Only a user's change opens the page; any set of the banner is still marked as handled.
		if ((static_cast<Int32>(flags) & DESCFLAGS_SET_USERINTERACTION) != 0)
			refinewarp::host::OpenWebAddress(ostrid::String(MAKER_PAGE));
		flags = static_cast<DESCFLAGS_SET>(static_cast<Int32>(flags) | DESCFLAGS_SET_PARAM_SET);
	}
	return true;
}

DRAWRESULT Refinewarp::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help)
{
	// Nothing is drawn unless GetMode2 is true; a missing container is an error.
	if (op == nullptr || !op->GetMode2())
		return DRAWRESULT_OK;
	const BaseContainer* data = ContainerOf(op);
	if (data == nullptr)
		return DRAWRESULT_ERROR;
	if (_falloff != nullptr)
		_falloff->Draw(view, help, pass, data);
	// The falloff's draw result is dropped; the base class's result is returned.
	return ObjectData::Draw(op, pass, view, help);
}

Bool Refinewarp::AddToExecution(BaseObject* op, PriorityList* list)
{
	list->Add(op, EXECUTION_PRIORITY, 0);
	return true;
}

// The sampler is initialized again each execution with the document and object; a failure is
// answered as out of memory.
EXECUTIONRESULT Refinewarp::Execute(BaseObject* op, BaseDocument* doc, BaseThread*, Int32, EXECUTIONFLAGS)
{
	const BaseContainer* data = ContainerOf(op);
	if (data == nullptr)
		return EXECUTIONRESULT_OUTOFMEMORY;
	if (_falloff == nullptr)
		return EXECUTIONRESULT_OK;
	return _falloff->InitFromContainer(data, doc, op) ? EXECUTIONRESULT_OK : EXECUTIONRESULT_OUTOFMEMORY;
}

void Refinewarp::CheckDirty(BaseObject* op, BaseDocument*)
{
	const BaseContainer* data = ContainerOf(op);
	if (_falloff == nullptr || data == nullptr)
		return;
	// For example, a cached count of 3 and a new count of 4 set the data dirty and cache 4, and
	// the next call with 4 does nothing.
	const Int32 dirty = _falloff->GetDirtyCount(data);
	if (dirty == _falloffDirty)
		return;
	op->SetDirty(DIRTYFLAGS_DATA);
	_falloffDirty = dirty;
}

Int32 Refinewarp::GetHandleCount(BaseObject* op)
{
	const BaseContainer* data = ContainerOf(op);
	if (_falloff == nullptr || data == nullptr)
		return 0;
	return _falloff->GetHandleCount(data);
}

void Refinewarp::GetHandle(BaseObject* op, Int32 index, HandleInfo& info)
{
	const BaseContainer* data = ContainerOf(op);
	if (_falloff != nullptr && data != nullptr)
		_falloff->GetHandle(index, data, &info);
}

void Refinewarp::SetHandle(BaseObject* op, Int32 index, Vector64 position, const HandleInfo& info)
{
	BaseContainer* data = ContainerOf(op);
	if (_falloff != nullptr && data != nullptr)
		_falloff->SetHandle(index, position, data, &info);
}

Bool Refinewarp::ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64& objectMatrix,
							  const Matrix64&, Float, Int32, BaseThread* thread)
{
	// True with the object unchanged for anything that is not a point object, or when there is no
	// sampler.
	if (op == nullptr || !op->IsInstanceOf(INSTANCETYPE_POINTOBJECT) || _falloff == nullptr)
		return true;
	const BaseContainer* data = ContainerOf(mod);
	if (data == nullptr)
		return true;

	const auto* points = static_cast<PointObject*>(op);
	const Int32 count = points->GetPointCount();
	const Vector64* positions = points->GetPointR();
	OwnedSelection selected(BaseSelect::Alloc());
	if (selected == nullptr)
		return true;
	for (Int32 i = 0; i < count && positions != nullptr; ++i)
	{
		// A break keeps what was selected so far: it is still converted and subdivided.
		if (thread != nullptr && thread->TestBreak())
			break;
		Float64 weight = 0.0;
		// Positions are local, so objectMatrix takes them to world space first. Without the
		// library the weight stays 0.0 and the point is not selected. A weight of 0.5 is not
		// selected, 0.51 is.
		_falloff->Sample(objectMatrix * positions[i], &weight, 1, 0);
		if (weight > SELECT_ABOVE)
			selected->Select(i);
	}

	OwnedConverter converter(SelectionConverter::Alloc());
	if (converter == nullptr)
		return true;
	// Convert's answer is not checked; a null GetResult stops the work below.
	converter->Convert(selected.get(), CONVERT_POINTS_TO_POLYGONS, op);
	BaseSelect* converted = converter->GetResult();
	BaseSelect* polygons = refinewarp::host::GetPolygonSelection(op);
	if (converted == nullptr || polygons == nullptr)
		return true;
	// The old polygon selection is cleared first, so only the converted polygons remain. With
	// none, the command is skipped.
	polygons->DeselectAll();
	refinewarp::host::CopySelection(converted, polygons);
	if (refinewarp::host::SelectionCount(polygons) == 0)
		return true;

	BaseContainer settings;
	// Defaults when absent: no angle limit, angle 3.14, one round.
	settings.SetBool(SUBDIVIDE_ANGLE_LIMIT, data->GetBool(ANGLE_LIMIT, false));
	settings.SetFloat(SUBDIVIDE_ANGLE, data->GetFloat(ANGLE, 3.14));
	settings.SetInt32(SUBDIVIDE_ROUNDS, data->GetInt32(SUBDIVISIONS, 1));
	ModelingCommandData command;
	command.doc = doc;
	command.op = op;
	command.bc = &settings;
	command.mode = MODELINGCOMMANDMODE_POLYGONSELECTION;
	command.flags = 0;
	// Only a failed subdivide makes the modifier fail; every earlier missing piece returns true.
	if (!SendModelingCommand(COMMAND_SUBDIVIDE, &command))
		return false;
	op->Message(MSG_5);
	return true;
}

ostrid::Bool RegisterRefinewarp()
{
	// The name shown is the string with the SUBDIVISIONS id; the icon is icon.tif at scale 1.0 and
	// the description resource is Orefinewarp.
	const AutoBitmap icon(ostrid::String("icon.tif"), 1.0);
	return RegisterObjectPlugin(Refinewarp::PLUGIN_ID, GeLoadString(Refinewarp::SUBDIVISIONS), REFINEWARP_INFO,
								&Refinewarp::Alloc, ostrid::String("Orefinewarp"), icon, 0);
}
