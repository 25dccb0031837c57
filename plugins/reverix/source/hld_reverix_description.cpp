/*
 * Turns a table of DescriptionElement entries into description parameters. AddDescriptionElements
 * runs AddEach over the caller's elements, then over a fixed list that hides four library
 * elements. For each element, AddEach starts from its data type's defaults, lets SetLook add what
 * its look calls for, and registers it under its parent group. OpenHelpPage loads the help address
 * from the resources and opens it.
 */
#include "hld_reverix_description.h"

#include "hld_basecontainer.h"
#include "hld_customdatatype.h"
#include "hld_description.h"
#include "hld_general.h"
#include "hld_resource.h"
#include "hld_string.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

using ostrid::Int32;
using reverix::ElementLook;

// Resource strings.
constexpr Int32 HELP_ADDRESS = 10002;
constexpr Int32 NOTE = 10003;

// Description setting ids, and the four-letter ids of the bitmap button.
constexpr Int32 DESC_NAME = 1;
constexpr Int32 DESC_HIDE = 15;
constexpr Int32 DESC_SCALEH = 18;
constexpr Int32 DESC_CUSTOMGUI = 21;
constexpr Int32 DESC_DEFAULT_OPEN = 22;
constexpr Int32 DESC_32 = 32;
constexpr Int32 BUTTON_BUTT = 0x62757474; // 'butt'
constexpr Int32 BUTTON_BRDR = 0x62726472; // 'brdr'
constexpr Int32 BUTTON_ICO1 = 0x69636f31; // 'ico1'

// The custom interfaces the elements are shown with, and the banner's icon.
constexpr Int32 SEPARATOR_GUI = 11;
constexpr Int32 STATIC_TEXT_GUI = 12;
constexpr Int32 BITMAP_BUTTON_GUI = 1000479;
constexpr Int32 BANNER_ICON = 1055333;

// Each look only adds to the defaults already in settings. A TEXT element without a label keeps
// whatever name the defaults gave it.
void SetLook(const reverix::DescriptionElement& element, BaseContainer& settings)
{
	switch (element.look)
	{
		case ElementLook::OPEN_GROUP:
			settings.SetInt32(DESC_DEFAULT_OPEN, 1);
			break;
		case ElementLook::SEPARATOR:
			settings.SetInt32(DESC_CUSTOMGUI, SEPARATOR_GUI);
			settings.SetBool(DESC_SCALEH, true);
			break;
		case ElementLook::TEXT:
			settings.SetInt32(DESC_CUSTOMGUI, STATIC_TEXT_GUI);
			if (element.label != nullptr)
				settings.SetString(DESC_NAME, ostrid::String(element.label));
			break;
		case ElementLook::NOTE:
			settings.SetInt32(DESC_CUSTOMGUI, STATIC_TEXT_GUI);
			settings.SetString(DESC_NAME, GeLoadString(NOTE));
			break;
		case ElementLook::BANNER:
			settings.SetInt32(DESC_CUSTOMGUI, BITMAP_BUTTON_GUI);
			settings.SetBool(BUTTON_BUTT, true);
			settings.SetInt32(BUTTON_BRDR, 0);
			settings.SetInt32(BUTTON_ICO1, BANNER_ICON);
			settings.SetBool(DESC_32, true);
			// The banner's name is set to an empty String, so the button carries its icon without
			// a label.
			settings.SetString(DESC_NAME, ostrid::String());
			break;
		case ElementLook::HIDDEN:
			settings.SetBool(DESC_HIDE, true);
			break;
	}
}

// The effector library's elements neither effector has a use for.
constexpr reverix::DescriptionElement UNUSED_LIBRARY_ELEMENTS[] = {
	{5105, 15, 5100, ElementLook::HIDDEN},
	{5113, 400006001, 5100, ElementLook::HIDDEN},
	{5115, 400006001, 5100, ElementLook::HIDDEN},
	{5116, 8, 5100, ElementLook::HIDDEN},
};

ostrid::Bool AddEach(Description* description, std::span<const reverix::DescriptionElement> elements)
{
	// A null single id means the host wants the whole description, so every element is added.
	// Otherwise only elements that id is part of are added.
	const DescID* single = description->GetSingleDescID();
	for (const reverix::DescriptionElement& element : elements)
	{
		const DescID id(DescLevel(element.id, element.dataType, 0));
		if (single != nullptr && !single->IsPartOf(id, nullptr))
			continue;
		BaseContainer settings;
		GetDataTypeDefaults(settings, element.dataType);
		SetLook(element, settings);
		// The first SetParameter that fails stops the loop with false, and the elements before it
		// stay added.
		if (!description->SetParameter(id, settings, DescID(DescLevel(element.parent))))
			return false;
	}
	return true;
}

} // namespace

ostrid::Bool reverix::AddDescriptionElements(Description* description, std::span<const DescriptionElement> elements)
{
	// Because && short-circuits, the library elements are hidden only after every caller element
	// was added.
	return AddEach(description, elements) && AddEach(description, UNUSED_LIBRARY_ELEMENTS);
}

void reverix::OpenHelpPage()
{
	OpenUrl(GeLoadString(HELP_ADDRESS));
}
