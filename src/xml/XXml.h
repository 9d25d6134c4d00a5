// The XML archive unit: class registration and the file helpers.
#pragma once

#include "xbase/IXUnknown.h"
#include "xbase/Logging.h"

struct XUnit;
extern XUnit g_XXmlUnit;

// Links the writer's and the reader's run-time classes for registration.
void RegisterXXmlClasses();

// Writes the graph below pObject to the file at the path as an XML archive.
HRESULT QorSaveObjectXml(const char* pszPath, IXSerializable* pObject);
// Reads the XML archive at the path; its first object goes to *ppObject
// with a reference.
HRESULT QorLoadObjectXml(const char* pszPath, IXSerializable** ppObject);

namespace XXml
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
