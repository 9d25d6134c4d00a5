// Paper-clip generation: every clip of a mesh's clip library is played
// frame by frame on an instance, each paper node's placement is sampled and
// the samples are stored, compressed, as one paper clip per clip.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "xctr/XMFImpl.h"
#include "xrm/XMeshInstance.h"

namespace
{
// Sampling runs at 30 frames a second. The frame count further down multiplies by a literal 30, so
// the two must change together.
constexpr float kFrameTime = 1.0f / 30.0f;
// The paper-clip player takes at most this many pieces per library.
constexpr uint32_t kMaxPaperNodes = 64;

// Marks which parts of a node's sample vary within a clip. A part whose bit stays clear is stored
// for frame 0 only.
enum : uint16_t
{
    kChangePosition = 1,
    kChangeTransform = 2,
    kChangeFrame = 4,
};

struct NodeSample
{
    float aPosition[3];
    float aTransform[4];
    int32_t nFrame;
};

uint32_t ElementCount(uint16_t uFlags)
{
    return ((uFlags & kChangePosition) ? 3u : 0u) + ((uFlags & kChangeTransform) ? 4u : 0u) +
           ((uFlags & kChangeFrame) ? 1u : 0u);
}

// A float as stored: times 128, truncated toward zero, saturated (with a
// report) when it does not fit 16 bits.
int16_t Quantise(float f, bool* pbSaturated)
{
    // 1.5 is stored as 192, anything finer than 1/128 is lost, and 256 is already too large, since
    // 256 * 128 = 32768.
    const float fScaled = std::trunc(f * 128.0f);
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // lands here; it is stored as 0.
    if (!(fScaled >= -32768.0f && fScaled <= 32767.0f))
    {
        *pbSaturated = true;
        return fScaled < 0.0f || std::isnan(fScaled) ? (std::isnan(fScaled) ? 0 : -32768) : 32767;
    }
    return static_cast<int16_t>(fScaled);
}

int16_t FrameValue(int32_t n, bool* pbSaturated)
{
    if (n < -32768 || n > 32767)
    {
        *pbSaturated = true;
        return static_cast<int16_t>(n < 0 ? -32768 : 32767);
    }
    return static_cast<int16_t>(n);
}
} // namespace

// Works in two passes per clip: the first samples every frame and notes which parts change, the
// second packs the values, since the layout depends on those changes. The library's status becomes
// complete only at the very end, and a complete library is refused.
HRESULT XMeshInstance::GeneratePaperClips()
{
    XPaperClipLibrary* pLibrary = m_pPaperClipLibrary;
    if (!QOR_CHECK(pLibrary != nullptr, "There is no PaperClipLibrary, you need to apply the XConvertToPaperAnimAction to "
                                        "the object's GraphSet"))
        return E_FAIL;
    if (!QOR_CHECK(pLibrary->m_eStatus != kPaperLib_Invalid, "The PaperClipLibrary has no nodes setup - you need to "
                                                             "apply the XConvertToPaperAnimAction to the object's "
                                                             "GraphSet"))
        return E_FAIL;
    if (!QOR_CHECK(pLibrary->m_eStatus != kPaperLib_Complete, "The PaperClipLibrary has already generated paper clips"))
        return E_FAIL;
    if (!m_pClipLibrary || !ClipReady())
        return E_FAIL;
    const uint32_t uNodes = pLibrary->GetNodeCount();
    // The player's arrays hold this many pieces: refuse more instead of
    // writing past them.
    if (!QOR_CHECK(uNodes <= kMaxPaperNodes, "Too many paper animation nodes!"))
        return E_FAIL;
    XPaperNode* const* ppNodes = pLibrary->m_PaperNodes.Elements<XPaperNode*>();
    for (uint32_t n = 0; n < uNodes; ++n)
        if (!ppNodes[n])
            return E_FAIL;

    const uint32_t uClips = m_pClipLibrary->GetLibraryInfo()->m_nClipCount;
    pLibrary->m_fFrameTimeLength = kFrameTime;
    pLibrary->m_uNumPaperClips = uClips;
    bool bSaturated = false;
    for (uint32_t c = 0; c < uClips; ++c)
    {
        const XAnimClipInfo* pInfo = m_pClipLibrary->GetClipInfo(c);
        if (!pInfo)
            return E_FAIL;
        // The closing SetAnimPose drops each clip to weight 0, so if Base is itself one of the
        // clips it must be raised again here. The result is ignored: without a clip of that name
        // sampling goes on.
        SetAnimPoseByName("Base", 0.0f, 1.0f);
        XPaperClip* pClip = QorCreateInstance<XPaperClip>();
        if (!pClip)
            return E_FAIL;
        pClip->AddRef();
        pClip->m_strName = pInfo->Name;
        // Rounded up so that a part frame still counts: 1.02 s gives 30.6 and so 31 frames. A clip
        // of length 0 gets no frames and no data, and its node order stays at 255.
        const uint16_t uFrames = static_cast<uint16_t>(static_cast<uint32_t>(std::ceil(pInfo->fLength * 30.0f)));
        pClip->m_uNumFrames = uFrames;

        std::vector<uint16_t> changes(uNodes, 0);
        std::vector<uint8_t> order(uNodes, 255);
        std::vector<float> depth(uNodes, -999999.0f);
        // Filled frame by frame, so node n of frame f is at f * uNodes + n.
        std::vector<NodeSample> samples;
        samples.reserve(static_cast<size_t>(uFrames) * uNodes);
        float fTime = 0.0f;
        for (uint32_t f = 0; f < uFrames; ++f)
        {
            SetAnimPose(c, fTime, 1.0f);
            Update(kFrameTime);
            for (uint32_t n = 0; n < uNodes; ++n)
            {
                const char* pszName = ppNodes[n]->m_strName;
                XMatrix43f m;
                // A missing node is reported and sampled from a zero matrix, which keeps one
                // sample per node and frame and so the indexing valid.
                if (!QOR_CHECK(XSUCCEEDED(GetLocatorTransform(pszName, &m)),
                               "Query node transform couldn't find paper node object"))
                    std::memset(&m, 0, sizeof(m));
                // A node without a selector group counts as showing child 0.
                uint32_t uSelected = 0;
                if (XFAILED(GetSelectedChildByName(pszName, &uSelected)))
                    uSelected = 0;
                NodeSample s;
                s.aPosition[0] = m.m41;
                s.aPosition[1] = m.m42;
                s.aPosition[2] = m.m43;
                // Keeps the 2x2 part of the matrix that leaves out the depth axis: y and z when
                // the axis is X, otherwise x and y. The sort below takes its depth from the axis
                // left out.
                if (pLibrary->m_eAxis == kPaperAxis_X)
                {
                    s.aTransform[0] = m.m22;
                    s.aTransform[1] = m.m32;
                    s.aTransform[2] = m.m23;
                    s.aTransform[3] = m.m33;
                }
                else
                {
                    s.aTransform[0] = m.m11;
                    s.aTransform[1] = m.m21;
                    s.aTransform[2] = m.m12;
                    s.aTransform[3] = m.m22;
                }
                s.nFrame = static_cast<int32_t>(ppNodes[n]->m_uTextureFrameID) + static_cast<int32_t>(uSelected);
                if (f > 0)
                {
                    const NodeSample& prev = samples[(f - 1) * uNodes + n];
                    // Compared byte by byte with the frame before, so even 0.0 against -0.0 counts
                    // as a change. One difference sets the bit for the whole clip.
                    if (std::memcmp(prev.aPosition, s.aPosition, sizeof(s.aPosition)) != 0)
                        changes[n] |= kChangePosition;
                    if (std::memcmp(prev.aTransform, s.aTransform, sizeof(s.aTransform)) != 0)
                        changes[n] |= kChangeTransform;
                    if (prev.nFrame != s.nFrame)
                        changes[n] |= kChangeFrame;
                }
                else
                {
                    depth[n] = pLibrary->m_eAxis == kPaperAxis_X ? m.m41 : m.m43;
                    order[n] = static_cast<uint8_t>(n);
                }
                samples.push_back(s);
            }
            if (f == 0)
            {
                // Exchange sort of adjacent pairs by depth, smallest first.
                for (uint32_t i = 0; i + 1 < uNodes; ++i)
                    for (uint32_t j = 0; j + 1 < uNodes - i; ++j)
                        if (depth[order[j]] > depth[order[j + 1]])
                            std::swap(order[j], order[j + 1]);
            }
            // The limit keeps summed rounding errors from posing the clip past its end.
            fTime = std::fmin(fTime + kFrameTime, pInfo->fLength);
        }

        uint32_t uFrameNodeSize = 0;
        uint16_t* pActive = QorMFGetModifiedData<uint16_t>(pClip, &XPaperClip::m_ActiveNodeElements, nullptr, uNodes);
        uint16_t* pOffsets = QorMFGetModifiedData<uint16_t>(pClip, &XPaperClip::m_NodeOffsets, nullptr, uNodes);
        uint8_t* pOrder = QorMFGetModifiedData<uint8_t>(pClip, &XPaperClip::m_NodeOrder, nullptr, uNodes);
        for (uint32_t n = 0; n < uNodes; ++n)
        {
            pActive[n] = changes[n];
            // Position of the node's values within any frame after the first. Nodes with 3, 0 and
            // 5 changing values get offsets 0, 3 and 3, and the frame size is 8.
            pOffsets[n] = static_cast<uint16_t>(uFrameNodeSize);
            pOrder[n] = order[n];
            uFrameNodeSize += ElementCount(changes[n]);
        }
        pClip->m_uFrameNodeSize = static_cast<uint16_t>(uFrameNodeSize);
        // Frame 0 stores all 8 values of each node, later frames only the changing ones: 3 nodes,
        // 10 frames and a frame size of 8 give 8 * 9 + 3 * 8 = 96. Zero frames is a case of its
        // own because uFrames - 1u would wrap.
        const uint32_t uValues = uFrames == 0 ? 0 : uFrameNodeSize * (uFrames - 1u) + uNodes * 8u;
        int16_t* pData = QorMFGetModifiedData<int16_t>(pClip, &XPaperClip::m_FrameData, nullptr, uValues);
        uint32_t uAt = 0;
        for (uint32_t f = 0; f < uFrames; ++f)
            for (uint32_t n = 0; n < uNodes; ++n)
            {
                const NodeSample& s = samples[f * uNodes + n];
                const bool bAll = f == 0;
                // Transform goes before position, unlike in NodeSample; code that reads the data
                // must follow this order.
                if (bAll || (changes[n] & kChangeTransform))
                    for (float v : s.aTransform)
                        pData[uAt++] = Quantise(v, &bSaturated);
                if (bAll || (changes[n] & kChangePosition))
                    for (float v : s.aPosition)
                        pData[uAt++] = Quantise(v, &bSaturated);
                if (bAll || (changes[n] & kChangeFrame))
                    pData[uAt++] = FrameValue(s.nFrame, &bSaturated);
            }
        QOR_CHECK(uAt == uValues, "Node data isn't the same as calculated");
        QorMFAppendRef(pLibrary, &XPaperClipLibrary::m_PaperClips, pClip);
        // The library holds its own reference now, so the one taken after creation is given up.
        pClip->Release();
        // Weight 0 keeps this clip out of the next one's samples.
        SetAnimPose(c, 0.0f, 0.0f);
    }
    // Values that did not fit 16 bits were stored at the nearest end.
    QOR_CHECK(!bSaturated, "paper-clip values beyond 16 bits were saturated");
    // Renaming waits until all clips are sampled, because the names are what finds the locators
    // and selector groups. The first "Shape" is cut out: armShape1 becomes arm1.
    for (uint32_t n = 0; n < uNodes; ++n)
    {
        const char* pszName = ppNodes[n]->m_strName;
        if (const char* pszShape = std::strstr(pszName, "Shape"))
        {
            std::string name(pszName);
            name.erase(static_cast<size_t>(pszShape - pszName), 5);
            ppNodes[n]->m_strName = name.c_str();
        }
    }
    pLibrary->m_eStatus = kPaperLib_Complete;
    return S_OK;
}
