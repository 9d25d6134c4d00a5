// Sprite-set resources: a textured sprite batch prepared offline, a group
// holding one shape whose geometry is a sprite-set node and whose shader is
// a texture font describing the frames of an atlas. The game holds an
// instance to draw its own sprites with that atlas: it sets the sprite
// count and fills the per-sprite arrays (frames, positions, rotations,
// sizes, colours, enables) every frame.
//
// The render states that sprite descriptors switch (depth test, depth
// writing, blending) are a small set of attribute objects shared by every
// descriptor of one kind; XSharedRenderStates holds such a set.
#pragma once

#include "xrm/XBaseResourceDescriptor.h"
#include "xmath/XColor.h"
#include "xmath/XCoord.h"
#include "xmath/XVector2.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XSharedRenderStates.h"

class XAttribute;
class XImage;
class XOglTextureMap;
class XPsShaderInstance;
class XPsTexFont;
class XShape;
class XSpriteSet;

// Flag bits of sprite-set and bitmap descriptors.
enum XSpriteResourceFlags : uint16_t
{
    kSpriteFlag_DepthWrite = 0x0001,
    kSpriteFlag_DepthTest = 0x0002,
    kSpriteFlag_AdditiveBlend = 0x0010,
    kSpriteFlag_FrameSizeFromGrid = 0x0020, // bitmaps
    kSpriteFlag_KeepReplacedImage = 0x0040, // bitmaps: no customisation
    kSpriteFlag_RepeatTextures = 0x0080,    // sprite sets
};

class XSpriteSetInstance : public XGraphBasedInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_SpriteSet; }

    ~XSpriteSetInstance() override;

    uint32_t GetResourceType() override { return kRDT_SpriteSet; }
    const char* GetTypeName() override { return "XSpriteSetInstance"; }
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float) override { return S_OK; }
    HRESULT OnFinalRelease() override;
    void AbandonInitialise() override;

    // n sprites with frame 0, position 0 and enable 1; rotations, sizes and
    // colours emptied. An empty set is hidden. The current count keeps all.
    HRESULT SetSpriteCount(uint32_t uCount);
    // The instance's own frames: existing entries kept.
    HRESULT SetFrameCount(uint32_t uCount);
    uint32_t GetSpriteCount() const;
    uint32_t GetFrameCount() const;

    // Writable arrays (the node or shader marked changed); the length goes
    // to *pnCount.
    XCoord3f* GetPositions(uint32_t* pnCount);
    uint8_t* GetEnables(uint32_t* pnCount);
    uint8_t* GetFrameNumbers(uint32_t* pnCount);
    XCoord2f* GetFrameCoords(uint32_t* pnCount);
    XVector2f* GetFrameSizes(uint32_t* pnCount);
    // Optional arrays: an empty one is made with one entry per sprite (left
    // for the caller to fill); null when there are no sprites.
    float* GetRotations(uint32_t* pnCount);
    XVector2f* GetSizes(uint32_t* pnCount);
    XColor4ub* GetColours(uint32_t* pnCount);
    // Read-only views; a missing optional array is made with defaults:
    // rotation 0, size (1, 1), colour bytes (1, 1, 1, 1).
    const float* ReadRotations(uint32_t* pnCount);
    const XVector2f* ReadSizes(uint32_t* pnCount);
    const XColor4ub* ReadColours(uint32_t* pnCount);

    XOglTextureMap* GetTextureMap() const;
    XImage* GetTextureImage() const;
    HRESULT SetPlaneAxes(const XVector3f& xAxis, const XVector3f& yAxis);
    HRESULT SetPlaneXAxis(const XVector3f& axis);
    HRESULT SetPlaneYAxis(const XVector3f& axis);

    XShape* GetSpriteShape() const { return m_pSpriteShape; }
    XSpriteSet* GetSpriteSet() const;
    XPsTexFont* GetFont() const;

    static uint32_t GetConstructedCount() { return GrmConstructedCount<XSpriteSetInstance>::Get(); }
    static uint32_t GetInitialisedCount() { return c_uInitialised; }

private:
    void ReleaseSpriteShape();
    XShape* m_pSpriteShape = nullptr; // one reference
    [[no_unique_address]] GrmConstructedCount<XSpriteSetInstance> m_Constructed;
    static uint32_t c_uInitialised;
};

#define XRM_XSPRITESETDESCRIPTOR(CLASS, FIELD)                                                              \
    CLASS(XSpriteSetDescriptor, XBaseResourceDescriptor, "{9A4E2C61-5B13-4D7F-8E20-6C1B3F5A7D92}", 0)       \
    FIELD(Ctr, m_pGroup, "SpriteSetGroup", Single, nullptr, .Element("XGroup"))                             \
    FIELD(Ctr, m_pShape, "SpriteSetShape", Single, nullptr, .Element("XShape"))                             \
    FIELD(Int8, m_nSceneIndex, "SceneIndex", Single, -1)                                                    \
    FIELD(Uint16, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Uint16, m_uFramesAcross, "FramesAcross", Single, 0)                                               \
    FIELD(Uint16, m_uFramesUp, "FramesUp", Single, 0)                                                       \
    FIELD(Uint16, m_uFrameWidth, "FrameWidth", Single, 0)                                                   \
    FIELD(Uint16, m_uFrameHeight, "FrameHeight", Single, 0)                                                 \
    FIELD(Uint16, m_uNumFrames, "NumFrames", Single, 0)

class XSpriteSetDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XSPRITESETDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_SpriteSet; }

    XSpriteSetDescriptor();
    ~XSpriteSetDescriptor() override;

    // "SceneIndex" is always written as -1 and discarded when read.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    HRESULT Read(IXObjectInputStream* pStream) override;
    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_SpriteSet; }
    const char* GetTypeName() override { return "SpriteSet"; }
    HRESULT Load() override;
    HRESULT PostLoad() override;
    HRESULT Unload() override;
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;

    virtual HRESULT SetDepthWrite(bool bOn);
    virtual HRESULT SetDepthTest(bool bOn);
    virtual HRESULT SetAdditiveBlend(bool bOn);
    virtual uint32_t GetDepthWrite() { return (m_uFlags & kSpriteFlag_DepthWrite) ? 1 : 0; }
    virtual uint32_t GetDepthTest() { return (m_uFlags & kSpriteFlag_DepthTest) ? 1 : 0; }
    virtual uint32_t GetAdditiveBlend() { return (m_uFlags & kSpriteFlag_AdditiveBlend) ? 1 : 0; }

    XShape* GetShape() const;
    XGroup* GetGroup() const;
    uint16_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint16_t uFlags) { m_uFlags = uFlags; }
    uint16_t GetFrameWidth() const { return m_uFrameWidth; }
    uint16_t GetFrameHeight() const { return m_uFrameHeight; }
    uint16_t GetNumFrames() const { return m_uNumFrames; }
    void SetFrames(uint16_t uAcross, uint16_t uUp, uint16_t uWidth, uint16_t uHeight, uint16_t uCount)
    {
        m_uFramesAcross = uAcross;
        m_uFramesUp = uUp;
        m_uFrameWidth = uWidth;
        m_uFrameHeight = uHeight;
        m_uNumFrames = uCount;
    }

    static HRESULT SetMaxInstances(uint32_t uCount) { return c_Pool.SetMaxInstances(uCount); }
    static uint16_t GetMaxInstances() { return c_Pool.GetCapacity(); }
    static uint16_t GetNumFreeInstances() { return c_Pool.GetNumFree(); }
    static uint16_t GetNumAllocatedInstances() { return c_Pool.GetNumAllocated(); }
    static void CountInstancesPerResource(IXBaseResourceDescriptor* const* pDescriptors, uint32_t* pCounters,
                                          uint32_t uCount);

private:
    static XResourcePool<XSpriteSetInstance> c_Pool;
    static XSharedRenderStates c_States;
};

// The texture map of a sprite shape's shader: the first texture stage of a
// fixed-function shader, or the texture map of the first binding of a
// shader instance; null when there is none.
XOglTextureMap* GrmShapeTextureMap(XShape* pShape);
XImage* GrmShapeTextureImage(XShape* pShape);

