// What a triangle consumer offers to the geometry extraction: the shape
// whose triangles follow, its shader, then the triangles one by one with
// their corners already in the space the extraction reports.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class XShape;
class XShader;

class IXGeometryCallback
{
public:
    virtual ~IXGeometryCallback() = default;
    virtual void SetShape(XShape* pShape) = 0;
    virtual HRESULT SetShader(XShader* pShader) = 0;
    // Three corners of three floats each.
    virtual HRESULT AddTriangle(const float* pA, const float* pB, const float* pC) = 0;
};
