/*
 * Turns water drops into quads in four vertex streams, a position and a data stream each for
 * droplets and for fronts. UseStreams chooses the memory, and Rebuild writes the quads from the
 * start on each call, 16 floats per quad in both streams of a pair, so one index finds both
 * halves. Rebuild also moves a shared wave on, which makes the drops sway.
 */
#include "grubs/World/DynamicWaterGeometry.h"

#include <cmath>

#include "grubs/World/DynamicWaterMan.h"

namespace
{
constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};

void Put4(float* p, float a, float b, float c, float d)
{
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
}
} // namespace

DynamicWaterGeometry::DynamicWaterGeometry()
{
    UseStreams(nullptr);
}

void DynamicWaterGeometry::UseStreams(float* const* ppStreams)
{
    // Null selects the object's own arrays, made once and then reused. Otherwise those are freed
    // and the caller's kStreamCount pointers are used without taking ownership, so they must stay
    // valid while Rebuild writes to them.
    for (uint32_t i = 0; i < kStreamCount; ++i)
    {
        if (ppStreams)
            m_apStreams[i].reset();
        else if (!m_apStreams[i])
            m_apStreams[i] = std::make_unique<float[]>(kFloatsPerStream);
        m_apActive[i] = ppStreams ? ppStreams[i] : m_apStreams[i].get();
    }
    m_uDroplets = 0;
    m_uFronts = 0;
}

void DynamicWaterGeometry::BuildTables()
{
    for (uint32_t i = 0; i < 16; ++i)
        m_afWobble[i] = 0.5f * static_cast<float>(std::sin(0.1 * i));
    // One full sine period in 256 entries, so the cosine is found 64 entries further on.
    for (uint32_t i = 0; i < 256; ++i)
        m_afWave[i] = 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / 256.0));
    m_bTables = true;
}

float DynamicWaterGeometry::DropSizeForCameraZ(float z)
{
    // Falls in a line from 5 at z = -250 to 1 at z = -700 and is held at those ends; z = -475
    // gives c = 0.5 and size 3.
    float c = (z + 250.0f) / -450.0f;
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return 5.0f - 4.0f * c;
}

void DynamicWaterGeometry::Clear()
{
    m_uDroplets = 0;
    m_uFronts = 0;
}

void DynamicWaterGeometry::Rebuild(const WaterDrop* pDrops, const uint8_t* pMasks, uint32_t uCount)
{
    if (!m_bTables)
        BuildTables();
    m_nWave -= 5;
    m_uDroplets = 0;
    m_uFronts = 0;
    // A drop adds at most one quad of each kind, so this limit keeps both pairs of streams within
    // kMaxQuads * 16 floats.
    if (uCount > kMaxQuads)
        uCount = kMaxQuads;
    float* pPos = m_apActive[kDropletPosition];
    float* pDat = m_apActive[kDropletData];
    float* pFrontPos = m_apActive[kFrontPosition];
    float* pFrontDat = m_apActive[kFrontData];
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const WaterDrop& d = pDrops[i];
        const bool bInterior = pMasks[i] == 0xFF;
        const bool bMarked = (d.uContact & 0x80u) != 0;
        const float fContact = d.fInvDensity == 5.0f ? 5.0f : 0.0f;
        const int32_t k0 = static_cast<int32_t>(20.0f * (d.x + d.y)) + m_nWave;
        // The mask wraps negative phases into the table as well: -5 becomes 251.
        const uint32_t k = static_cast<uint32_t>(k0) & 255u;
        const float fSin = m_afWave[k], fCos = m_afWave[(k + 64) & 255u];
        // Interior drops of high whiteness get no droplet. A drop that is not interior can get
        // both a droplet and a front.
        if (!bInterior || d.fWhiteness < 19.0f)
        {
            float w = d.fWhiteness, g;
            // g is 1 at whiteness 0 and falls to 0 at 20 or -20, so the size before the wobble
            // goes from 2.6 down to 1.6. The sway below grows the other way, and a contact value
            // of 5 stops it.
            if (w >= 0.0f)
                g = 0.05f * (20.0f - w);
            else
            {
                g = 0.05f * (w + 20.0f);
                w = 0.0f;
            }
            float fSize = 1.6f + g;
            if (d.nFoam < 20)
                fSize += m_afWobble[d.uWobble & 15u];
            const float fAmp = 0.2f * (5.0f - fContact) * (1.0f - g);
            const float ox = fAmp * fSin, oy = fAmp * fCos;
            const float fPush2 = d.fPushX * d.fPushX + d.fPushY * d.fPushY;
            // A push this short has no usable direction, and dividing by its length would blow up
            // the scale.
            bool bRound = fPush2 < 0.00001f || w == 0.0f;
            float a = w * 0.5f;
            if (!bRound && bInterior)
            {
                bRound = true;
                a = 9.9f;
            }
            // The mark travels as the sign of this value.
            if (bMarked)
                a = -a;
            float* pQ = pPos + m_uDroplets * 16;
            float* pD = pDat + m_uDroplets * 16;
            const float fScale = bRound ? 0.0f : fSize / std::sqrt(fPush2);
            for (uint32_t c = 0; c < 4; ++c)
            {
                Put4(pQ + c * 4, d.x + ox, d.y + oy, kV[c], a);
                // A streak carries the push turned by 90 degrees and scaled to fSize: push (3, 4)
                // with size 2 gives (-1.6, 1.2). Round drops put the marker in place of that
                // vector's second part and of the whiteness.
                if (bRound)
                    Put4(pD + c * 4, fSize, kRoundMarker, kRoundMarker, kU[c]);
                else
                    Put4(pD + c * 4, -d.fPushY * fScale, d.fPushX * fScale, w, kU[c]);
            }
            ++m_uDroplets;
        }
        if (d.fWhiteness > 19.0f)
        {
            const float fAmp = 0.2f * (5.0f - fContact);
            const float ox = fAmp * fSin, oy = fAmp * fCos;
            // The mark is again a sign, but on a tiny value, since minus zero compares equal to
            // zero.
            const float m = bMarked ? -0.0001f : 0.0f;
            float* pQ = pFrontPos + m_uFronts * 16;
            float* pD = pFrontDat + m_uFronts * 16;
            for (uint32_t c = 0; c < 4; ++c)
            {
                // Corners 2 and 3 are the upper ones, at the drop; 0 and 1
                // reach down to -10.
                Put4(pQ + c * 4, d.x + ox, d.y + oy, c >= 2 ? d.y : -10.0f, m);
                Put4(pD + c * 4, d.y, d.y + 10.0f, kU[c], kV[c]);
            }
            ++m_uFronts;
        }
    }
}
