// Small scenes for the auxiliary-unit tests: shapes holding unwelded
// indexed triangle lists, and closed boxes of such triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "AuxTestSupport.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"

// Nine floats per triangle: corners A, B, C.
using AuxTriangles = std::vector<float>;

// A shape whose geometry is an indexed triangle set of the triangles
// (every corner its own vertex; at most 21845 triangles), with the shader
// (a reference added) when given.
inline XShape* AuxMeshShape(const AuxTriangles& corners, XContainer* pShader = nullptr)
{
    const uint32_t nVertices = static_cast<uint32_t>(corners.size() / 3);
    XShape* pShape = AuxNew<XShape>();
    XIndexedTriangleSet* pSet = AuxNew<XIndexedTriangleSet>();
    XCoord3fSet* pCoords = AuxNew<XCoord3fSet>();
    XIndexSet* pIndices = AuxNew<XIndexSet>();
    XCoord3f* pC = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, nVertices);
    uint16_t* pI = QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, nVertices);
    for (uint32_t v = 0; v < nVertices; ++v)
    {
        pC[v] = {corners[v * 3], corners[v * 3 + 1], corners[v * 3 + 2]};
        pI[v] = static_cast<uint16_t>(v);
    }
    pSet->m_uPrimitiveCount = nVertices / 3;
    pSet->m_pCoordSet.Set(pCoords);
    pSet->m_pIndexSet.Set(pIndices);
    pShape->m_pGeometry.Set(pSet);
    pShape->m_pShader.Set(pShader);
    pCoords->Release();
    pIndices->Release();
    pSet->Release();
    return pShape;
}

// The twelve triangles of an axis-aligned box, wound counter-clockwise
// seen from outside.
inline void AuxAddBox(AuxTriangles& out, const float* pMin, const float* pMax)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float q[4][3];
            const float uv[4][2] = {{pMin[u], pMin[v]}, {pMax[u], pMin[v]}, {pMax[u], pMax[v]}, {pMin[u], pMax[v]}};
            for (int n = 0; n < 4; ++n)
            {
                q[n][axis] = side ? pMax[axis] : pMin[axis];
                q[n][u] = uv[n][0];
                q[n][v] = uv[n][1];
            }
            const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& o : order)
                for (int c = 0; c < 3; ++c)
                {
                    const float* p = q[o[side ? c : 2 - c]];
                    out.insert(out.end(), p, p + 3);
                }
        }
}
