// What a triangle consumer offers to the geometry extraction: the shape
// whose triangles follow, its shader, then the triangles one by one with
// their corners in the space the extraction reports. Not counted: whoever
// gives it to the extraction keeps it alive for the traversal.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class XContainer;
class XShape;

class IXGeometryCallback
{
public:
    virtual ~IXGeometryCallback() = default;
    virtual HRESULT SetShape(XShape* pShape) = 0;
    virtual HRESULT SetShader(XContainer* pShader) = 0;
    // Three corners of three floats each.
    virtual HRESULT AddTriangle(const float* pA, const float* pB, const float* pC) = 0;
};
