// The paper-clip player: library check, mesh set-up, frame stepping and
// the frame build.
#include "anim/XPaperClipInstance.h"

#include <cmath>
#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"

// Checks a clip library once, builds one triangle set large enough for all its pieces, and
// rewrites that set's vertices for each frame shown. Initialise must succeed first: it runs
// CheckLibrary, whose guarantees let FrameValues and BuildFrame index the packed clip tables
// without testing them again. Update turns accumulated play time into a frame number and hands it
// to BuildFrame, which unpacks each piece, applies its modifier and writes positions, colours and
// texture coordinates. GetNodeTransform unpacks the same values for one piece from the current
// clip and frame, without modifiers.
QOR_IMPLEMENT_CLASS(XPaperClipInstance, XPaperClipInstance, &CLSID_XPaperClipInstance, &g_XSAnimUnit)

namespace
{
// Clip values are 16-bit fixed point with 7 fraction bits: 128 is 1.0, 64 is 0.5, and the range
// runs from -256 to just under 256.
constexpr float kValueScale = 0.0078125f; // 1/128
// The order within the eight is four matrix values, three translation values, then the texture
// frame index.
constexpr uint32_t kKeyValues = 8;
// Bits of ActiveNodeElements.
constexpr uint16_t kActiveTranslation = 1, kActiveMatrix = 2, kActiveTexture = 4;

void LogFailure(const char* pszWhat)
{
    if (XEventLogStream* pStream = XSAnim::QorGetErrorStream())
        pStream->Printf("Paper-clip library refused: %s\n", pszWhat);
}

// Gives how many 16-bit values a piece stores in each frame after the first. Bits 1 and 4 together
// (5) give 3 + 1 = 4. It must agree with what FrameValues reads, since CheckLibrary uses it to
// bound those reads.
uint32_t ChangedValues(uint16_t uActive)
{
    return ((uActive & kActiveMatrix) ? 4u : 0u) + ((uActive & kActiveTranslation) ? 3u : 0u) +
           ((uActive & kActiveTexture) ? 1u : 0u);
}

// The eight values of piece p in frame f of a checked clip: each either
// from the frame's changed values or from the key frame.
void FrameValues(const XPaperClip* pClip, uint32_t nPieces, uint32_t f, uint32_t p, int16_t* pOut)
{
    // The data starts with eight key values per piece, followed by one block of m_uFrameNodeSize
    // values for each frame from 1 on.
    const int16_t* pData = pClip->m_FrameData.Elements<int16_t>();
    const int16_t* pKey = pData + kKeyValues * p;
    std::memcpy(pOut, pKey, kKeyValues * sizeof(int16_t));
    // Frame 0 is the key frame itself and has no block, which is why the offset below uses f - 1.
    if (f == 0)
        return;
    const uint16_t uActive = pClip->m_ActiveNodeElements.Elements<uint16_t>()[p];
    // With 3 pieces, a block size of 5, frame 2 and a piece offset of 4, the changes start at
    // value 24 + 5 + 4 = 33.
    const int16_t* pChanged = pData + kKeyValues * nPieces + static_cast<size_t>(pClip->m_uFrameNodeSize) * (f - 1) +
                              pClip->m_NodeOffsets.Elements<uint16_t>()[p];
    // Changed values are packed without gaps, matrix first, then translation, then texture, so
    // pChanged moves on only past groups that are present. Reordering these tests would misread
    // the data.
    if (uActive & kActiveMatrix)
    {
        std::memcpy(pOut, pChanged, 4 * sizeof(int16_t));
        pChanged += 4;
    }
    if (uActive & kActiveTranslation)
    {
        std::memcpy(pOut + 4, pChanged, 3 * sizeof(int16_t));
        pChanged += 3;
    }
    if (uActive & kActiveTexture)
        pOut[7] = *pChanged;
}

// Nulling the pointer makes a second call do nothing, so ReleaseAll can run after a partial set-up
// and again from the destructor.
template <class T>
void ReleaseMember(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}
} // namespace

// Refuses a library whose tables would make later code read out of bounds. Texture frame indices
// are not covered here; BuildFrame tests those as it meets them.
bool XPaperClipInstance::CheckLibrary(XPaperClipLibrary* pLibrary)
{
    if (!pLibrary)
        return false;
    const uint32_t nPieces = pLibrary->GetNodeCount();
    // The limit also sizes abSeen below and the per-piece modifier table, both indexed by piece
    // number.
    if (nPieces > kMaxPieces)
    {
        LogFailure("more than 64 pieces");
        return false;
    }
    for (uint32_t p = 0; p < nPieces; ++p)
    {
        const XPaperNode* pNode = pLibrary->GetPaperNode(p);
        // BuildFrame loops over the texture coordinate count and reads positions with the same
        // index, so the two counts must match.
        if (!pNode || pNode->m_Positions.GetCount() != pNode->m_UVs.GetCount())
        {
            LogFailure("a piece without as many texture coordinates as positions");
            return false;
        }
    }
    // Written as a negated "greater than" so that NaN is refused along with zero and negative
    // values; Update divides by this time.
    if (pLibrary->GetClipCount() == 0 || !(pLibrary->m_fFrameTimeLength > 0.0f) ||
        !std::isfinite(pLibrary->m_fFrameTimeLength))
    {
        LogFailure("no clip, or no positive frame time");
        return false;
    }
    for (uint32_t c = 0; c < pLibrary->GetClipCount(); ++c)
    {
        const XPaperClip* pClip = pLibrary->GetPaperClip(c);
        if (!pClip || pClip->m_uNumFrames == 0 || pClip->m_ActiveNodeElements.GetCount() != nPieces ||
            pClip->m_NodeOffsets.GetCount() != nPieces || pClip->m_NodeOrder.GetCount() != nPieces)
        {
            LogFailure("a clip without frames or without one table entry per piece");
            return false;
        }
        // The node order names every piece exactly once.
        bool abSeen[kMaxPieces] = {};
        const uint8_t* pOrder = pClip->m_NodeOrder.Elements<uint8_t>();
        for (uint32_t i = 0; i < nPieces; ++i)
        {
            if (pOrder[i] >= nPieces || abSeen[pOrder[i]])
            {
                LogFailure("a node order that does not name every piece once");
                return false;
            }
            abSeen[pOrder[i]] = true;
        }
        // Computed in 64 bits so that large counts cannot wrap to a small total. 3 pieces, a block
        // size of 5 and 4 frames need 24 + 15 = 39 values. The zero-frame test above keeps the
        // subtraction from wrapping.
        const uint64_t nNeeded = static_cast<uint64_t>(kKeyValues) * nPieces +
                                 static_cast<uint64_t>(pClip->m_uFrameNodeSize) * (pClip->m_uNumFrames - 1u);
        if (pClip->m_FrameData.GetCount() < nNeeded)
        {
            LogFailure("frame data shorter than its frames");
            return false;
        }
        // A clip of one frame never reads its change tables, so its offsets do not matter.
        if (pClip->m_uNumFrames > 1)
            for (uint32_t p = 0; p < nPieces; ++p)
            {
                // An offset of 4 with 4 changed values ends at 8, so the block must hold at least
                // 8 values.
                const uint32_t nEnd = pClip->m_NodeOffsets.Elements<uint16_t>()[p] +
                                      ChangedValues(pClip->m_ActiveNodeElements.Elements<uint16_t>()[p]);
                if (nEnd > pClip->m_uFrameNodeSize)
                {
                    LogFailure("a piece's changes reach past its frame");
                    return false;
                }
            }
    }
    return true;
}

XPaperClipInstance::~XPaperClipInstance()
{
    ReleaseAll();
}

void XPaperClipInstance::ReleaseAll()
{
    ReleaseMember(m_pColorSet);
    ReleaseMember(m_pTexCoordSet);
    ReleaseMember(m_pCoordSet);
    ReleaseMember(m_pGeometry);
    ReleaseMember(m_pShape);
    ReleaseMember(m_pPaperClipLibrary);
}

// Modifiers are cleared before the arguments are tested, so even a refused call drops them. A
// refused library otherwise leaves the earlier set-up in place, because ReleaseAll runs only after
// CheckLibrary has passed.
HRESULT XPaperClipInstance::Initialise(XPaperClipLibrary* pLibrary, XContainer* pGraph)
{
    for (XPaperModifier& m : m_aModifiers)
        m = XPaperModifier();
    for (const XPaperModifier*& p : m_apPieceModifiers)
        p = nullptr;
    m_nModifierCount = 0;
    if (!QOR_CHECK(pLibrary != nullptr, "pPaperClipLibrary && \"Invalid Paper Clip library\"") ||
        !QOR_CHECK(pGraph != nullptr, "pGraph && \"Invalid Graph\""))
        return E_FAIL;
    XInteriorNode* pParent = QorCast<XInteriorNode>(pGraph);
    if (!pParent || !CheckLibrary(pLibrary))
        return E_FAIL;

    ReleaseAll();
    pLibrary->AddRef();
    m_pPaperClipLibrary = pLibrary;
    m_pShape = QorCreateHeld<XShape>();
    m_pGeometry = QorCreateHeld<XTriangleSet>();
    m_pCoordSet = QorCreateHeld<XCoord3fSet>();
    m_pTexCoordSet = QorCreateHeld<XTexCoord2fSet>();
    m_pColorSet = QorCreateHeld<XColor4ubSet>();
    if (!m_pShape || !m_pGeometry || !m_pCoordSet || !m_pTexCoordSet || !m_pColorSet)
    {
        ReleaseAll();
        return E_FAIL;
    }
    m_pShape->m_pShader.Set(pLibrary->m_pShader.Get());
    m_fLastTime = 0.0f;
    // Must be set before BuildFrame(0) below, which reads the current clip. CheckLibrary has
    // ensured that there is a clip 0.
    m_CurrentClip = 0;
    m_fPlayTime = 0.0f;
    m_nCurrentFrame = 0;
    m_fSpeed = 1.0f;

    // Each piece has its own vertices, unshared, so the total is the same for every node order and
    // the arrays need sizing only here.
    uint32_t nVertices = 0;
    for (uint32_t p = 0; p < pLibrary->GetNodeCount(); ++p)
        nVertices += pLibrary->GetPaperNode(p)->m_Positions.GetCount();
    if (!QorMFGetWritableData<XCoord3f>(m_pCoordSet, &XCoord3fSet::m_Elements, nullptr, nVertices) ||
        !QorMFGetWritableData<XCoord2f>(m_pTexCoordSet, &XTexCoord2fSet::m_Elements, nullptr, nVertices) ||
        !QorMFGetWritableData<XColor4ub>(m_pColorSet, &XColor4ubSet::m_Elements, nullptr, nVertices))
    {
        ReleaseAll();
        return E_OUTOFMEMORY;
    }
    m_pGeometry->m_pColorSet.Set(m_pColorSet);
    m_pGeometry->m_pCoordSet.Set(m_pCoordSet);
    m_pGeometry->m_pTexCoordSet.Set(m_pTexCoordSet);
    // Every three consecutive vertices form a triangle: 12 vertices give 4.
    m_pGeometry->m_uPrimitiveCount = nVertices / 3;
    m_pShape->m_pGeometry.Set(m_pGeometry);
    // A sphere no view leaves: the shape is never culled.
    m_pShape->m_Bounds = {0.0f, 0.0f, 0.0f, 50000.0f};
    m_pShape->m_eBoundMode = kUpdateModeStatic;
    BuildFrame(0);
    // Attached last, so a failure above never leaves a half-built shape in the graph, and the
    // first frame is already in place.
    pParent->AddChild(m_pShape);
    return S_OK;
}

// The clip index is stored unchecked; Update tests it before use, and a negative or too large one
// builds nothing.
HRESULT XPaperClipInstance::Play(int32_t nClip, bool bLoop)
{
    m_CurrentClip = nClip;
    m_bLooping = bLoop;
    m_bPlaying = true;
    m_bAdvancing = true;
    return S_OK;
}

// Leaves the vertex arrays alone, so the last frame built stays visible although the current frame
// number returns to 0.
HRESULT XPaperClipInstance::Stop()
{
    m_bPlaying = false;
    m_bLooping = false;
    m_nCurrentFrame = 0;
    return S_OK;
}

// The frame is chosen from the play time gathered by earlier calls; this call's step is added at
// the end and shows in the next one.
HRESULT XPaperClipInstance::Update(float fTime)
{
    const float fDelta = (fTime - m_fLastTime) * m_fSpeed;
    if (m_bPlaying && m_pPaperClipLibrary)
    {
        const XPaperClip* pClip = m_CurrentClip >= 0 ? m_pPaperClipLibrary->GetPaperClip(
                                                           static_cast<uint32_t>(m_CurrentClip))
                                                     : nullptr;
        if (QOR_CHECK(pClip != nullptr, "(m_CurrentClip<NumClips) && \"Invalid clip index\""))
        {
            const int64_t nFrames = pClip->m_uNumFrames;
            // Truncated toward zero; a time past any frame counts as past the end.
            const float q = m_fPlayTime / m_pPaperClipLibrary->m_fFrameTimeLength;
            // The range test comes before the cast because converting a float too large for the
            // integer type is undefined. NaN fails both comparisons and also becomes INT64_MAX. A
            // play time of 1.1 with frames of 0.25 gives 4.4, hence frame 4.
            int64_t nFrame = (q > -1.0e9f && q < 1.0e9f) ? static_cast<int64_t>(q) : INT64_MAX;
            if (nFrame < 0 || nFrame >= nFrames)
            {
                if (m_bLooping)
                {
                    m_fPlayTime = 0.0f;
                    // In a 10-frame clip, frame 12 becomes 2, while 25 becomes 15 and falls to 0
                    // below.
                    nFrame -= nFrames;
                    // A step longer than the whole clip, or a negative time:
                    // the play time restarted at 0, and so does the frame.
                    if (nFrame < 0 || nFrame >= nFrames)
                        nFrame = 0;
                }
                else
                {
                    // Stop sets the current frame to 0, but the assignment after BuildFrame then
                    // makes it the last frame, so GetNodeTransform agrees with the picture held on
                    // screen.
                    Stop();
                    nFrame = nFrames - 1;
                }
            }
            BuildFrame(static_cast<int32_t>(nFrame));
            m_nCurrentFrame = static_cast<int32_t>(nFrame);
        }
    }
    // Recorded even when nothing plays, so the first step after an idle stretch does not include
    // the idle time.
    m_fLastTime = fTime;
    if (m_bAdvancing)
        m_fPlayTime += fDelta;
    return S_OK;
}

// Rewrites all vertices for one frame of the current clip. Pieces are laid down in the clip's node
// order, so the order of the triangles can change from clip to clip. A frame outside the clip
// leaves the arrays as they were.
void XPaperClipInstance::BuildFrame(int32_t nFrame)
{
    if (!QOR_CHECK(m_pCoordSet, "m_pCoordSet && \"Need to setup the CoordSet first in the initialise function\"") ||
        !QOR_CHECK(m_pTexCoordSet,
                   "m_pTexCoordSet && \"Need to setup the TexCoordSet first in the initialise function\"") ||
        !QOR_CHECK(m_pPaperClipLibrary,
                   "m_pPaperClipLibrary && \"Need to setup the PaperClipLibrary first in the initialise function\""))
        return;
    XPaperClipLibrary* pLibrary = m_pPaperClipLibrary;
    const XPaperClip* pClip =
        m_CurrentClip >= 0 ? pLibrary->GetPaperClip(static_cast<uint32_t>(m_CurrentClip)) : nullptr;
    if (!pClip || nFrame < 0 || nFrame >= pClip->m_uNumFrames)
        return;
    const uint32_t nPieces = pLibrary->GetNodeCount();
    // Taken from the coordinate set itself, and used below to stop before a piece that would not
    // fit.
    uint32_t nVertices = 0;
    XCoord3f* pCoords = QorMFGetWritableData<XCoord3f>(m_pCoordSet, &XCoord3fSet::m_Elements, &nVertices, 0,
                                                       kResizeRelative);
    XCoord2f* pUVs = QorMFGetWritableData<XCoord2f>(m_pTexCoordSet, &XTexCoord2fSet::m_Elements, nullptr, 0,
                                                    kResizeRelative);
    XColor4ub* pColours =
        QorMFGetWritableData<XColor4ub>(m_pColorSet, &XColor4ubSet::m_Elements, nullptr, 0, kResizeRelative);
    if (!pCoords || !pUVs || !pColours)
        return;
    const uint32_t nFrameUVs = pLibrary->m_FrameUVs.GetCount();
    const XCoord4f* pFrameUVs = pLibrary->m_FrameUVs.Elements<XCoord4f>();
    const uint8_t* pOrder = pClip->m_NodeOrder.Elements<uint8_t>();
    const bool bAxisX = pLibrary->m_eAxis == kPaperAxis_X;
    uint32_t v = 0;
    for (uint32_t i = 0; i < nPieces; ++i)
    {
        const uint32_t p = pOrder[i];
        const XPaperNode* pNode = pLibrary->GetPaperNode(p);
        const uint32_t n = pNode->m_UVs.GetCount();
        if (n == 0)
            continue;
        if (v + n > nVertices)
            break;
        int16_t a[kKeyValues];
        FrameValues(pClip, nPieces, static_cast<uint32_t>(nFrame), p, a);
        const float m00 = a[0] * kValueScale, m01 = a[1] * kValueScale;
        const float m10 = a[2] * kValueScale, m11 = a[3] * kValueScale;
        const float tx = a[4] * kValueScale, ty = a[5] * kValueScale, tz = a[6] * kValueScale;
        // The texture index is a plain integer, so it is not scaled like the other seven values.
        const int32_t k = a[7];
        const XPaperModifier* pModifier = m_apPieceModifiers[p];
        const XVector3f* pPositions = pNode->m_Positions.Elements<XVector3f>();
        const XCoord2f* pPieceUVs = pNode->m_UVs.Elements<XCoord2f>();
        // With an invalid index the piece keeps its previous texture coordinates; its positions
        // and colours are still written.
        const bool bFrameOk = QOR_CHECK(k >= 0 && static_cast<uint32_t>(k) < nFrameUVs,
                                        "(uint)Frame<NumFrameUVs && \"Invalid Texture frame index\"");
        for (uint32_t j = 0; j < n; ++j)
        {
            const XVector3f& pos = pPositions[j];
            XCoord3f out;
            // The 2x2 matrix acts in the plane across the axis, y and z here or x and y below, and
            // the remaining coordinate passes through.
            if (bAxisX)
                out = {pos.x, m00 * pos.y + m01 * pos.z, m10 * pos.y + m11 * pos.z};
            else
                out = {m00 * pos.x + m01 * pos.y, m10 * pos.x + m11 * pos.y, pos.z};
            // Turning before the translation is added makes the piece rotate about its own origin.
            // With fCos 0 and fSin 1, the point (1, 0) becomes (0, -1).
            if (pModifier)
            {
                float& ra = bAxisX ? out.y : out.x;
                float& rb = bAxisX ? out.z : out.y;
                // Both inputs are copied because ra is overwritten before rb is computed from it.
                const float fa = ra, fb = rb;
                ra = fa * pModifier->fCos + fb * pModifier->fSin;
                rb = fb * pModifier->fCos - fa * pModifier->fSin;
            }
            out.x += tx;
            out.y += ty;
            out.z += tz;
            // Added after the turn, so the modifier's angle does not rotate its offset.
            if (pModifier)
            {
                out.x += pModifier->fOffsetX;
                out.y += pModifier->fOffsetY;
            }
            pCoords[v + j] = out;
            // A piece without a modifier gets all bits set, which is opaque white.
            const uint32_t uColour = pModifier ? pModifier->uColour : 0xFFFFFFFFu;
            std::memcpy(&pColours[v + j], &uColour, sizeof(uColour));
            if (bFrameOk)
            {
                const XCoord4f& uv = pFrameUVs[k];
                // The table entry holds an offset in x and y and a size in z and w. Entry (0.5, 0,
                // 0.25, 0.25) maps the corner (1, 1) to (0.75, 0.25).
                pUVs[v + j] = {pPieceUVs[j].x * uv.z + uv.x, pPieceUVs[j].y * uv.w + uv.y};
            }
        }
        v += n;
    }
}

// Returns the index that GetNodeTransform and SetNodeModifier take, or -1. The match is
// case-sensitive, and the first of several equal names wins.
int32_t XPaperClipInstance::FindNode(const char* pszName)
{
    if (!m_pPaperClipLibrary || !pszName)
        return -1;
    for (uint32_t p = 0; p < m_pPaperClipLibrary->GetNodeCount(); ++p)
    {
        const XPaperNode* pNode = m_pPaperClipLibrary->GetPaperNode(p);
        if (pNode && std::strcmp(pNode->m_strName, pszName) == 0)
            return static_cast<int32_t>(p);
    }
    return -1;
}

// Identity is written first, so the early S_OK returns for a bad node or clip still leave a usable
// matrix. Only a null pMatrix yields an error.
HRESULT XPaperClipInstance::GetNodeTransform(int32_t nNodeId, XMatrix43f* pMatrix)
{
    if (!pMatrix)
        return E_POINTER;
    *pMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (!QOR_CHECK(nNodeId >= 0, "(NodeID >= 0) && \"Invalid node ID\"") || !m_pPaperClipLibrary)
        return S_OK;
    // Only the low eight bits of the id count: 258 selects piece 2.
    const uint32_t uNode = static_cast<uint32_t>(nNodeId) % 256u;
    const uint32_t nPieces = m_pPaperClipLibrary->GetNodeCount();
    if (!QOR_CHECK(uNode < nPieces, "(uNodeID < NumNodes) && \"Invalid Node ID\""))
        return S_OK;
    const XPaperClip* pClip =
        m_CurrentClip >= 0 ? m_pPaperClipLibrary->GetPaperClip(static_cast<uint32_t>(m_CurrentClip)) : nullptr;
    if (!pClip)
        return S_OK;
    // A frame the current clip does not have shows its key frame.
    const uint32_t f = m_nCurrentFrame >= 0 && m_nCurrentFrame < pClip->m_uNumFrames
                           ? static_cast<uint32_t>(m_nCurrentFrame)
                           : 0u;
    int16_t a[kKeyValues];
    FrameValues(pClip, nPieces, f, uNode, a);
    const float m00 = a[0] * kValueScale, m01 = a[1] * kValueScale;
    const float m10 = a[2] * kValueScale, m11 = a[3] * kValueScale;
    if (m_pPaperClipLibrary->m_eAxis == kPaperAxis_Z)
    {
        // The stored matrix is transposed here because this type multiplies row vectors, with the
        // translation in the fourth row. x becomes x * m00 + y * m01, as in BuildFrame.
        pMatrix->m11 = m00, pMatrix->m12 = m10, pMatrix->m13 = 0.0f;
        pMatrix->m21 = m01, pMatrix->m22 = m11, pMatrix->m23 = 0.0f;
    }
    else
    {
        pMatrix->m21 = 0.0f, pMatrix->m22 = m00, pMatrix->m23 = m10;
        pMatrix->m31 = 0.0f, pMatrix->m32 = m01, pMatrix->m33 = m11;
    }
    pMatrix->m41 = a[4] * kValueScale;
    pMatrix->m42 = a[5] * kValueScale;
    pMatrix->m43 = a[6] * kValueScale;
    return S_OK;
}

namespace
{
// The first texture stage of the shader as a texture map, or null.
XOglTextureMap* FirstTextureMap(XSimpleShader* pShader)
{
    if (!pShader || pShader->m_TextureStages.GetCount() == 0)
        return nullptr;
    return QorCast<XOglTextureMap>(static_cast<XContainer*>(pShader->m_TextureStages.Elements<IXSerializable*>()[0]));
}
} // namespace

// Does nothing when the shape has no simple shader or its first stage is not a texture map.
void XPaperClipInstance::SetTexture(XImage* pTexture)
{
    if (XOglTextureMap* pMap = FirstTextureMap(GetShader()))
        pMap->m_pTexture.Set(pTexture);
}

XImage* XPaperClipInstance::GetTexture()
{
    XOglTextureMap* pMap = FirstTextureMap(GetShader());
    return pMap ? QorCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
}

XSimpleShader* XPaperClipInstance::GetShader()
{
    return m_pShape ? QorCast<XSimpleShader>(m_pShape->m_pShader.Get()) : nullptr;
}

void XPaperClipInstance::SetShader(XSimpleShader* pShader)
{
    if (m_pShape)
        m_pShape->m_pShader.Set(pShader);
}

// Fills one modifier slot and points the piece at it. Pieces given the same id share the slot, so
// setting it again changes them all. The change shows at the next BuildFrame.
HRESULT XPaperClipInstance::SetNodeModifier(int32_t nNodeIndex, uint32_t uModifierId, float fX, float fY,
                                            float fAngle, uint32_t uColour)
{
    if (!QOR_CHECK(uModifierId < kMaxModifiers,
                   "ModifierID<kMaxModifiers && \"Invalid Modifier ID, set the number of modifiers for this mesh first\"") ||
        !QOR_CHECK(nNodeIndex >= 0 && static_cast<uint32_t>(nNodeIndex) < kMaxPieces, "nNodeIndex < kMaxPieces"))
        return E_INVALIDARG;
    XPaperModifier& m = m_aModifiers[uModifierId];
    m.fOffsetX = fX;
    m.fOffsetY = fY;
    m.uColour = uColour;
    m.fCos = 1.0f;
    m.fSin = 0.0f;
    // Tiny angles keep the exact 1 and 0 set above, so they cause no rotation at all.
    if (std::fabs(fAngle) > 0.00001f)
    {
        m.fSin = std::sin(fAngle);
        m.fCos = std::cos(fAngle);
    }
    m_apPieceModifiers[nNodeIndex] = &m;
    // Counts calls rather than slots in use; ClearModifiers only needs to know whether it is zero.
    ++m_nModifierCount;
    return S_OK;
}

// Detaches the pieces but leaves the slot contents, which are not read again until SetNodeModifier
// refills a slot. Vertices already built keep their modified look until the next BuildFrame.
HRESULT XPaperClipInstance::ClearModifiers()
{
    if (m_nModifierCount != 0)
        for (const XPaperModifier*& p : m_apPieceModifiers)
            p = nullptr;
    m_nModifierCount = 0;
    return S_OK;
}
