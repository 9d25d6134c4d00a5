// The object list of an archive: its objects in order, each with a type
// GUID that says what the object is for (for example a graphical resource
// or a set of string tables). Archives that carry many top-level objects
// (bundles of resources, section files) keep one as their root.
#pragma once

#include "xctr/XContainerDecl.h"
#include "xctr/XCtrUnit.h"

#define XCTR_XOBJECTLIST(CLASS, FIELD)                                                                      \
    CLASS(XObjectList, XContainer, "{9BF7FA6A-5012-4BCF-B112-268AAE608ED0}", 0)                             \
    FIELD(Uint32, m_Types, "Types", Multi, {}, .Description("Four words per object: its type GUID"))                                                                \
    FIELD(Ctr, m_Objects, "Objects", Multi, {}, .Element("XContainer"))

class XObjectList : public XContainer
{
    QOR_CONTAINER(XCTR_XOBJECTLIST)
public:
    // The number of objects (entries with both a type and an object).
    uint32_t GetObjectCount() const;
    // Object i with its type GUID (no reference added); E_INVALIDARG past
    // the end (out values cleared).
    HRESULT GetObject(uint32_t uIndex, GUID* pType, XContainer** ppObject) const;
    // The n-th object (from 0) of a type, or E_FAIL and null.
    HRESULT FindObject(const GUID& type, uint32_t uNth, XContainer** ppObject) const;
    // Appends an object (one reference) with its type.
    HRESULT AddObject(const GUID& type, XContainer* pObject);
};
