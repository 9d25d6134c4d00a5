// The climbing rope's ribbon: the vertex and index buffers of a textured
// strip one unit wide along the rope's segments, from the grapple to the
// grub's hand, plus the hook quad from the hook point to the grapple. Plain
// code over positions, so it is checked without a renderer; the rope's
// drawing objects take the buffers as they are.
//
// The buffers are allocated at full capacity (49 quads) once; a rebuild
// rewrites them in place and changes only the triangle count.
#pragma once

#include <cstdint>

#include "xmath/XVector2.h"

class RopeRibbon
{
public:
    static constexpr uint32_t kMaxQuads = 49;
    static constexpr uint32_t kMaxVertices = kMaxQuads * 4;
    static constexpr uint32_t kMaxTriangles = kMaxQuads * 2;
    static constexpr uint32_t kMaxIndices = kMaxTriangles * 3;

    struct Input
    {
        const XVector2f* pSegments = nullptr;
        uint32_t uNumSegments = 0;
        bool bAnchored = false;
        bool bGrubLinked = false;
        XVector2f vGrub{0.0f, 0.0f};
        XVector2f vHandOffset{0.0f, 0.0f};
        XVector2f vHookPoint{0.0f, 0.0f};
    };

    // The index buffer (six indices per quad) and the starting texture
    // coordinates.
    RopeRibbon();

    // Rewrites the vertices; returns the triangle count (0: hide the shape).
    uint32_t Build(const Input& rIn);

    uint32_t GetTriangleCount() const { return m_uTriangles; }
    const float* GetPositions() const { return m_afPositions; }
    const float* GetTexCoords() const { return m_afTexCoords; }
    const uint16_t* GetIndices() const { return m_auIndices; }

private:
    void SetVertex(uint32_t v, const XVector2f& p, float s, float t);

    uint32_t m_uTriangles = 0;
    float m_afPositions[kMaxVertices * 3];
    float m_afTexCoords[kMaxVertices * 2];
    uint16_t m_auIndices[kMaxIndices];
};
