/*
 * Turns a row of rope points into quads whose neighbours share mitred edges, so the strip bends
 * without gaps. The constructor lays down the indices once; Build then derives the corners from
 * the directions on either side of each point and writes them through SetVertex. The quads up to
 * the hand come first, and the hook quad takes the slot after them.
 */
#include "grubs/Gadgets/RopeRibbon.h"

#include <cstring>

#include "xmath/XMath.h"

RopeRibbon::RopeRibbon()
{
    std::memset(m_afPositions, 0, sizeof(m_afPositions));
    // Quad q owns vertices 4q to 4q + 3, and both its triangles wind the same way: quad 1 gets 4,
    // 5, 6 and 5, 7, 6.
    for (uint32_t q = 0; q < kMaxQuads; ++q)
    {
        const uint16_t b = static_cast<uint16_t>(4 * q);
        const uint16_t aQuad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                   static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3),
                                   static_cast<uint16_t>(b + 2)};
        std::memcpy(&m_auIndices[6 * q], aQuad, sizeof(aQuad));
        const float aTex[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(&m_afTexCoords[8 * q], aTex, sizeof(aTex));
    }
}

void RopeRibbon::SetVertex(uint32_t v, const XVector2f& p, float s, float t)
{
    if (v >= kMaxVertices)
        return;
    m_afPositions[3 * v] = p.x;
    m_afPositions[3 * v + 1] = p.y;
    m_afPositions[3 * v + 2] = 0.0f;
    m_afTexCoords[2 * v] = s;
    m_afTexCoords[2 * v + 1] = t;
}

uint32_t RopeRibbon::Build(const Input& rIn)
{
    // The cap of 48 points leaves room for both extra quads: the hand quad is then number 47, the
    // hook quad number 48, and the count reaches 94 + 2 + 2 = 98 triangles, exactly the capacity.
    const uint32_t n = rIn.uNumSegments < kMaxQuads - 1 ? rIn.uNumSegments : kMaxQuads - 1;
    uint32_t uTri = n > 1 ? 2 * (n - 1) : 0;
    if (rIn.bAnchored)
        uTri += 2;
    if (rIn.bGrubLinked)
        uTri += 2;
    m_uTriangles = uTri;
    if (uTri == 0 || !rIn.pSegments)
        return m_uTriangles;

    float v = 0.0f;
    XVector2f vPrevN{0.0f, 0.0f};
    XVector2f vD{0.0f, 0.0f};
    float fLen = 0.0f;
    XVector2f vN{0.0f, 0.0f};
    for (uint32_t i = 0; i < n; ++i)
    {
        const XVector2f P = rIn.pSegments[i];
        if (i + 1 < n)
        {
            vD = {rIn.pSegments[i + 1].x - P.x, rIn.pSegments[i + 1].y - P.y};
            fLen = vD.Length();
        }
        else if (rIn.bGrubLinked)
        {
            vD = {rIn.vGrub.x - P.x, rIn.vGrub.y - P.y};
            fLen = vD.Length();
        }
        // Two segments on one spot keep the unnormalised direction.
        if (fLen > 0.00001f)
        {
            vD.x = vD.x / fLen;
            vD.y = vD.y / fLen;
        }
        vN = {-vD.y, vD.x};
        if (vPrevN.LengthSquared() < 0.00001f)
            vPrevN = vN;
        // The edge follows the average of the normals before and after the point: (0, 1) and (-1,
        // 0) give (-0.5, 0.5), normalised to about (-0.71, 0.71). Where the rope folds straight
        // back the normals cancel, and the length test avoids dividing by zero.
        XVector2f W{(vN.x + vPrevN.x) * 0.5f, (vN.y + vPrevN.y) * 0.5f};
        const float w2 = W.LengthSquared();
        if (w2 > 1e-10f)
        {
            const float w = QorSqrt(w2);
            W = {W.x / w, W.y / w};
        }
        const XVector2f h{0.5f * W.x, 0.5f * W.y};
        const XVector2f Pp{P.x + h.x, P.y + h.y}, Pm{P.x - h.x, P.y - h.y};
        if (i > 0)
        {
            SetVertex(4 * (i - 1) + 2, Pp, 1.0f, v);
            SetVertex(4 * (i - 1) + 3, Pm, 0.0f, v);
        }
        if (i + 1 < n || rIn.bGrubLinked)
        {
            SetVertex(4 * i, Pp, 1.0f, v);
            SetVertex(4 * i + 1, Pm, 0.0f, v);
        }
        // Half a texture repeat per unit of length, so a stretch of 4 units advances v by 2.
        v = v + 0.5f * fLen;
        vPrevN = vN;
    }
    if (rIn.bGrubLinked && n > 0)
    {
        const XVector2f H{rIn.vGrub.x + rIn.vHandOffset.x, rIn.vGrub.y + rIn.vHandOffset.y};
        // The hand offset moves this end only; its normal and texture length still come from the
        // line to vGrub.
        SetVertex(4 * (n - 1) + 2, {H.x + 0.5f * vN.x, H.y + 0.5f * vN.y}, 1.0f, v);
        SetVertex(4 * (n - 1) + 3, {H.x - 0.5f * vN.x, H.y - 0.5f * vN.y}, 0.0f, v);
    }
    if (rIn.bAnchored && n > 0)
    {
        const XVector2f A = rIn.vHookPoint, G = rIn.pSegments[0];
        XVector2f u{G.x - A.x, G.y - A.y};
        const float L = u.Length();
        if (L > 0.0f)
            u = {u.x / L, u.y / L};
        const XVector2f h{-0.5f * u.y, 0.5f * u.x};
        // The texture coordinate is 0 at the grapple, as on the rope's first edge, and grows
        // towards the hook.
        SetVertex(4 * n, {A.x + h.x, A.y + h.y}, 1.0f, L * 0.5f);
        SetVertex(4 * n + 1, {A.x - h.x, A.y - h.y}, 0.0f, L * 0.5f);
        SetVertex(4 * n + 2, {G.x + h.x, G.y + h.y}, 1.0f, 0.0f);
        SetVertex(4 * n + 3, {G.x - h.x, G.y - h.y}, 0.0f, 0.0f);
    }
    return m_uTriangles;
}
