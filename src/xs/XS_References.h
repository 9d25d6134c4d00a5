// The container references a container's fields hold, read and replaced
// field by field: what the graph-copying actions walk.
#pragma once

#include <cstdint>
#include <vector>

#include "xctr/XContainer.h"

class XFieldDescriptor;

// A new container made by the class (reference count 0: the caller adds the
// reference it keeps), or null when the class makes none.
XContainer* QorCreateContainer(QorClass* pClass);
// The object as a container, or null when it is none (or is null).
XContainer* QorAsContainer(IXUnknown* pObject);
// Whether the field holds references to containers (single or multi-value);
// obsolete fields hold nothing.
bool QorIsContainerReferenceField(XFieldDescriptor* pField);
// Element nIndex of a reference field (0 for a single value) as a container,
// or null.
XContainer* QorGetReference(XContainer* pCtr, XFieldDescriptor* pField, uint32_t nIndex);
// How many elements the field has (1 for a single value).
uint32_t QorReferenceCount(XContainer* pCtr, XFieldDescriptor* pField);
// Stores the object at the element (a multi-value element copy-on-write, a
// single value through the field's setter).
HRESULT QorSetReference(XContainer* pCtr, XFieldDescriptor* pField, uint32_t nIndex, XContainer* pObject);

// Calls visit(field, index, reference) for every non-null container
// reference of the object: fields from the last of the class's flat list to
// the first, the elements of a multi-value field in order. Each element is
// read when it is reached, so the visit may change the arrays. The first
// negative result of the visit stops the walk and is returned.
template <class Visit>
HRESULT QorForEachReference(XContainer* pCtr, Visit&& visit)
{
    const std::vector<XFieldDescriptor*>& fields = pCtr->GetContainerClass()->GetFieldList();
    for (size_t i = fields.size(); i-- > 0;)
    {
        XFieldDescriptor* pField = fields[i];
        if (!QorIsContainerReferenceField(pField))
            continue;
        for (uint32_t j = 0; j < QorReferenceCount(pCtr, pField); ++j)
            if (XContainer* pRef = QorGetReference(pCtr, pField, j))
            {
                HRESULT hr = visit(pField, j, pRef);
                if (hr < 0)
                    return hr;
            }
    }
    return S_OK;
}
