// The paper-clip player: plays one paper-clip library on one mesh instance
// as a cut-out puppet. It builds one triangle mesh holding every piece,
// adds it to the instance's scene graph, and on each update rewrites the
// mesh's positions, texture coordinates and colours for the current frame.
// Frames are stepped, never interpolated. Up to eight modifiers (an extra
// in-plane rotation, an offset and a colour) move pieces independently of
// the clip.
//
// Frame data of a clip: 16-bit values scaled by 1/128. The key frame holds
// 8 values per piece (the 2 x 2 matrix m00, m01, m10, m11; the translation
// tx, ty, tz; the texture frame index, unscaled). Each later frame holds
// FrameNodeSize values: piece p's changing values start at NodeOffsets[p],
// the matrix when ActiveNodeElements[p] has 2, then the translation when it
// has 1, then the texture frame when it has 4; the rest comes from the key
// frame.
//
// The library is checked once, by Initialise: at most 64 pieces, as many
// texture coordinates as positions per piece, per clip one entry per piece
// in each table with a node order that names every piece once, frame data
// that holds every frame and a positive frame time. A library that fails
// is reported and not played.
#pragma once

#include "anim/IXAnim.h"
#include "anim/XAnimData.h"
#include "xbase/QorObject.h"

class XShape;
class XTriangleSet;
class XColor4ubSet;

struct XPaperModifier
{
    float fCos = 1.0f, fSin = 0.0f;
    float fOffsetX = 0.0f, fOffsetY = 0.0f;
    uint32_t uColour = 0xFFFFFFFFu;
};

class XPaperClipInstance : public QorObject<IXPaperClipInstance, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XPaperClipInstance)
    QOR_BEGIN_INTERFACE_MAP(XPaperClipInstance)
        QOR_INTERFACE_ENTRY(IXPaperClipInstance)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kMaxModifiers = 8;
    static constexpr uint32_t kMaxPieces = 64;

    XPaperClipInstance() = default;
    ~XPaperClipInstance() override;

    // E_FAIL (reported) for a null library or graph, a graph that is not an
    // interior node, or a library that fails its check.
    HRESULT Initialise(XPaperClipLibrary* pLibrary, XContainer* pGraph) override;
    HRESULT Update(float fTime) override;
    int32_t FindNode(const char* pszName) override;
    HRESULT GetNodeTransform(int32_t nNodeId, XMatrix43f* pMatrix) override;
    HRESULT Play(int32_t nClip, bool bLoop) override;
    HRESULT SetPlayTime(float fTime) override
    {
        m_fPlayTime = fTime;
        return S_OK;
    }
    HRESULT SetSpeed(float fSpeed) override
    {
        m_fSpeed = fSpeed;
        return S_OK;
    }
    HRESULT SetAdvancing(bool bAdvancing) override
    {
        m_bAdvancing = bAdvancing;
        return S_OK;
    }
    HRESULT SetLooping(bool bLooping) override
    {
        m_bLooping = bLooping;
        return S_OK;
    }
    HRESULT IsPlaying(bool* pbPlaying) override
    {
        if (pbPlaying)
            *pbPlaying = m_bPlaying;
        return S_OK;
    }
    HRESULT Stop() override;
    HRESULT Reserved() override { return S_OK; }
    XCoord3fSet* GetCoordSet() override { return m_pCoordSet; }
    XTexCoord2fSet* GetTexCoordSet() override { return m_pTexCoordSet; }
    void SetTexture(XImage* pTexture) override;
    XSimpleShader* GetShader() override;
    void SetShader(XSimpleShader* pShader) override;
    HRESULT SetNodeModifier(int32_t nNodeIndex, uint32_t uModifierId, float fX, float fY, float fAngle,
                            uint32_t uColour) override;
    HRESULT ClearModifiers() override;
    XColor4ubSet* GetColorSet() { return m_pColorSet; }
    // The image of the first texture stage of the shape's shader, or null.
    XImage* GetTexture();

    int32_t GetCurrentFrame() const { return m_nCurrentFrame; }
    float GetPlayTime() const { return m_fPlayTime; }
    XShape* GetShape() const { return m_pShape; }

    // The check Initialise makes; true when the library can be played.
    static bool CheckLibrary(XPaperClipLibrary* pLibrary);

private:
    void BuildFrame(int32_t nFrame);
    void ReleaseAll();

    XPaperClipLibrary* m_pPaperClipLibrary = nullptr; // one reference each
    XShape* m_pShape = nullptr;
    XTriangleSet* m_pGeometry = nullptr;
    XCoord3fSet* m_pCoordSet = nullptr;
    XTexCoord2fSet* m_pTexCoordSet = nullptr;
    XColor4ubSet* m_pColorSet = nullptr;
    float m_fLastTime = 0.0f;
    float m_fPlayTime = 0.0f;
    float m_fSpeed = 1.0f;
    int32_t m_CurrentClip = 0;
    int32_t m_nCurrentFrame = 0;
    bool m_bPlaying = false;
    bool m_bLooping = false;
    bool m_bAdvancing = true;
    XPaperModifier m_aModifiers[kMaxModifiers];
    const XPaperModifier* m_apPieceModifiers[kMaxPieces] = {};
    int32_t m_nModifierCount = 0;
};
