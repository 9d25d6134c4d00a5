// The XML archive's file helpers (the unit itself: xml/XXmlUnit.h).
#pragma once

#include "xbase/IXUnknown.h"

// Writes the graph below pObject to the file at the path as an XML archive.
HRESULT QorSaveObjectXml(const char* pszPath, IXSerializable* pObject);
// Reads the XML archive at the path; its first object goes to *ppObject
// with a reference.
HRESULT QorLoadObjectXml(const char* pszPath, IXSerializable** ppObject);
