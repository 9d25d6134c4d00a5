// The information image: for every world unit of the landscape the front
// map's normal (bytes 0 and 1), the indestructible land near it (byte 2)
// and the scorch of carved samples around it (byte 3). The image is
// transposed: world unit (x, y) is image row x, column y.
#include "grubs/Landscape3D/Landscape3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "landscape/SpanArray.h"
#include "xbase/XDebug.h"
#include "xs/XS_Image.h"

namespace
{
constexpr int32_t kW = Landscape3D::kMapWidth;
constexpr int32_t kRows = Landscape3D::kImageRows;
constexpr int32_t kColumns = Landscape3D::kImageColumns;
constexpr size_t kImageBytes = static_cast<size_t>(kRows) * kColumns * 4;
// The normal's weights over the offsets -3 to 3.
constexpr float c_afWeight[7] = {-0.7f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.7f};
// A column without nodes (or outside the span array) reads as plain land.
const SpanNode c_Placeholder = SpanNode::Make(0, 1000, 1);
constexpr uint32_t kIndestructible = 2;
} // namespace

void Landscape3D::ClearInformationImage()
{
    if (!m_pInfo)
        return;
    std::memset(m_pInfo, 0, kImageBytes);
    MarkInformationImageModified();
    // The crust's triangles are listed by the scorch under them.
    for (SectionRecord& rRecord : m_Sections)
        rRecord.bTrianglesStale = true;
}

void Landscape3D::MarkInformationImageModified()
{
    if (m_pInfoImage)
        m_pInfoImage->SetChanged();
}

void Landscape3D::RebuildRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SpanArray* pSpans)
{
    if (!HasMaps() || !m_pInfo)
        return;
    x0 = std::clamp(x0, 0, kRows);
    x1 = std::clamp(x1, 0, kRows);
    y0 = std::clamp(y0, 0, kColumns);
    y1 = std::clamp(y1, 0, kColumns);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The crust's triangles are listed by the scorch under them, and the
    // plain blocks by the texels about and above them: those of every
    // section whose triangles or plain blocks read a texel of the region
    // (a plain block reads from a texel below it to 13 above its lowest).
    for (int32_t sy = std::max((y0 - 14) / 64, 0); sy <= std::min((y1 + 1) / 64, kSectionsY - 1); ++sy)
        for (int32_t sx = std::max((x0 - 6) / 64, 0); sx <= std::min((x1 + 1) / 64, kSectionsX - 1); ++sx)
            m_Sections[sx + kSectionsX * sy].bTrianglesStale = true;
    const uint16_t* pFront = m_pFront.get();
    const float fScale = m_fDepth / m_fMaxHeight;
    // Per texel column: the heights and carved marks of the seven sample
    // columns around it, over the region's rows and three beyond each end.
    const int32_t nSpan = y1 - y0 + 6;
    float heights[7 * (kColumns + 6)];
    uint8_t carved[7 * (kColumns + 6)];
    const int32_t ys0 = std::max(y0 - 3, 0), ys1 = std::min(y1 + 3, kColumns); // rows held
    for (int32_t x = x0; x < x1; ++x)
    {
        const int32_t i0 = std::max(-3, -x), i1 = std::min(3, kRows - 1 - x);
        for (int32_t i = i0; i <= i1; ++i)
        {
            float* pH = &heights[static_cast<size_t>(i + 3) * nSpan];
            uint8_t* pC = &carved[static_cast<size_t>(i + 3) * nSpan];
            const uint16_t* pColumn = pFront + 2 * (x + i);
            for (int32_t yy = ys0; yy < ys1; ++yy)
            {
                const uint16_t v = pColumn[static_cast<size_t>(2 * yy) * kW];
                pH[yy - (y0 - 3)] = static_cast<float>(v & 0x7FFF);
                pC[yy - (y0 - 3)] = static_cast<uint8_t>(v >> 15);
            }
        }
        for (int32_t y = y0; y < y1; ++y)
        {
            const int32_t k0 = std::max(-3, -y), k1 = std::min(3, kColumns - 1 - y);
            const int32_t nBase = y - (y0 - 3);
            const float hc = heights[static_cast<size_t>(3) * nSpan + nBase];
            float nx = 0.0f, ny = 0.0f;
            uint32_t uCarved = 0;
            // The centre adds nothing to the sums (its difference is 0);
            // only its mark is taken back out.
            for (int32_t i = i0; i <= i1; ++i)
            {
                const float* pH = &heights[static_cast<size_t>(i + 3) * nSpan + nBase];
                const uint8_t* pC = &carved[static_cast<size_t>(i + 3) * nSpan + nBase];
                float fColumn = 0.0f;
                for (int32_t k = k0; k <= k1; ++k)
                {
                    const float d = (hc - pH[k]) * fScale;
                    fColumn += d;
                    ny += d * c_afWeight[k + 3];
                    uCarved += pC[k];
                }
                nx += fColumn * c_afWeight[i + 3];
            }
            uCarved -= carved[static_cast<size_t>(3) * nSpan + nBase];
            const float nz = static_cast<float>((i1 - i0 + 1) * (k1 - k0 + 1));
            const float r = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
            uint8_t* pTexel = m_pInfo + 4 * (static_cast<size_t>(x) * kColumns + y);
            pTexel[0] = static_cast<uint8_t>(static_cast<int32_t>(nx * r * 100.0f + 128.0f));
            pTexel[1] = static_cast<uint8_t>(static_cast<int32_t>(ny * r * 100.0f + 128.0f));
            pTexel[3] = static_cast<uint8_t>(std::min(uCarved * 5u, 240u));
        }
    }

    if (pSpans)
    {
        // The indestructible coverage ramps up over seven texel rows and
        // across seven pixel columns, which gives the shader a soft border.
        for (int32_t x = x0; x < x1; ++x)
        {
            const SpanNode* apNodes[7];
            int32_t anNode[7];
            int32_t anCount[7] = {};
            for (int32_t j = 0; j < 7; ++j)
            {
                const int32_t c = 2 * x - 3 + j;
                apNodes[j] = nullptr;
                anNode[j] = -1;
                if (c >= 0 && static_cast<uint32_t>(c) < pSpans->GetNumLines())
                {
                    const SpanLine& rLine = pSpans->GetLine(static_cast<uint32_t>(c));
                    if (rLine.NumSpans > 0 &&
                        static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans <= pSpans->GetNumNodes())
                    {
                        apNodes[j] = pSpans->LineNodes(rLine);
                        anNode[j] = static_cast<int32_t>(rLine.NumSpans) - 1;
                    }
                }
            }
            for (int32_t y = y0; y < y1; ++y)
            {
                const int32_t p = 765 - 2 * y;
                int32_t nSum = 0;
                for (int32_t j = 0; j < 7; ++j)
                {
                    const SpanNode* pNode = anNode[j] >= 0 ? &apNodes[j][anNode[j]] : &c_Placeholder;
                    if (p < static_cast<int32_t>(pNode->Start()))
                    {
                        if (anNode[j] > 0)
                            pNode = &apNodes[j][--anNode[j]];
                        else
                        {
                            anNode[j] = -1;
                            pNode = &c_Placeholder;
                        }
                    }
                    if (p < static_cast<int32_t>(pNode->End()) && pNode->Element() == kIndestructible)
                        anCount[j] = std::min(anCount[j] + 1, 7);
                    else
                        anCount[j] = std::max(anCount[j] - 1, 0);
                    nSum += anCount[j];
                }
                m_pInfo[4 * (static_cast<size_t>(x) * kColumns + y) + 2] = static_cast<uint8_t>(nSum * 255 / 49);
            }
        }
    }
    MarkInformationImageModified();
}

void Landscape3D::UpdateColumnMask(int32_t x, const SpanArray* pSpans)
{
    if (x < 0 || x >= kW || !m_pInfo)
        return;
    const SpanNode* pNodes = nullptr;
    uint32_t nNodes = 0;
    if (pSpans && static_cast<uint32_t>(x) < pSpans->GetNumLines())
    {
        const SpanLine& rLine = pSpans->GetLine(static_cast<uint32_t>(x));
        if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans <= pSpans->GetNumNodes())
        {
            pNodes = pSpans->LineNodes(rLine);
            nNodes = rLine.NumSpans;
        }
    }
    // The column's rows fall two to a texel of the texel row x / 2; of each
    // pair the odd row (the last of the pair in row order) decides, so the
    // texel t shows row 767 - 2t: covered when an indestructible node runs
    // over it (from its start to one past its end). One pass over the
    // texels and one over the nodes, not every node for every row.
    uint8_t* pTexels = m_pInfo + 4 * static_cast<size_t>(x / 2) * kColumns;
    for (int32_t t = 0; t < kColumns; ++t)
        pTexels[4 * t + 2] = 0;
    for (uint32_t n = 0; n < nNodes; ++n)
    {
        if (pNodes[n].Element() != kIndestructible)
            continue;
        const int32_t yStart = static_cast<int32_t>(pNodes[n].Start());
        const int32_t yEnd = std::min(static_cast<int32_t>(pNodes[n].End()) + 1, kMapHeight - 1);
        // The odd rows of the node's range.
        const int32_t yFirst = yStart | 1;
        const int32_t yLast = (yEnd & 1) ? yEnd : yEnd - 1;
        for (int32_t y = yFirst; y <= yLast; y += 2)
            pTexels[4 * ((767 - y) / 2) + 2] = 255;
    }
    MarkInformationImageModified();
}
