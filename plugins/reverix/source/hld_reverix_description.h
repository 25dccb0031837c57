// What both Reverix effectors show in the effector library's description beyond their resource: a table of elements
// each effector adds, every element set up by how it looks, and the banner button that opens the library's help page.
#pragma once

#include "ostrid/apibase.h"

#include <span>

class Description;

namespace reverix
{

// How an element looks, which decides the settings it gets on top of its data type's defaults.
enum class ElementLook
{
	OPEN_GROUP, // a group shown open
	SEPARATOR,	// a line across the whole width
	TEXT,		// a static text, labelled when the element has a label
	NOTE,		// a static text labelled with the library's note (resource string 10003)
	BANNER,		// the banner as a borderless bitmap button without a label
	HIDDEN,		// one of the effector library's own elements, kept out of sight
};

// One element an effector adds, in the group `parent`.
struct DescriptionElement
{
	ostrid::Int32 id;
	ostrid::Int32 dataType;
	ostrid::Int32 parent;
	ElementLook look;
	const ostrid::Char* label = nullptr;
};

// Adds each element, then hides the effector library's elements that neither effector uses, each when the host asks
// for the whole description or the id it asks for is part of the element's; false as soon as one cannot be added.
ostrid::Bool AddDescriptionElements(Description* description, std::span<const DescriptionElement> elements);

// What a click on either effector's banner does: hands the library's help address (resource string 10002) to the
// host's browser.
void OpenHelpPage();

} // namespace reverix
