// Documents as the host keeps them: new documents, their top-level objects, and the one the host calls active.
#pragma once

#include "scene.h"

namespace standin::documents
{

// The document GetActiveDocument answers; null for none. The caller keeps ownership.
void SetActiveDocument(scene::Node* document);

} // namespace standin::documents
