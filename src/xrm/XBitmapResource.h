// Bitmap resources: an image prepared as a sprite atlas, a texture font
// whose first texture holds the image, with the image size and the grid of
// animation frames in it. Game code mostly asks a bitmap for its texture;
// a bitmap can also be drawn as sprites. Each bitmap instance is one sprite
// of a sprite set that the descriptor keeps per render layer, so all
// instances of one bitmap on one layer are drawn as one batch; the instance
// has no graph of its own, and its position, rotation, scale and visibility
// go straight into its sprite's entries.
#pragma once

#include <vector>

#include "xrm/XSpriteSetResource.h"

class XGroup;
class XPsTexFont;
class XShape;
class XSpriteSet;

// Which sprites of a layer's sprite set are taken: one flag per sprite,
// with hints at the lowest free and lowest used flag.
class XSpriteSlotList
{
public:
    uint32_t GetNumFlags() const { return m_uNumFlags; }
    bool Test(uint32_t uFlagIndex) const;
    void Set(uint32_t uFlagIndex);
    void Clear(uint32_t uFlagIndex);
    // Appends a set flag; its index.
    uint32_t Append();
    // The first flag after nAfter (-1: from the start) with the value, or -1.
    int32_t FindNext(bool bValue, int32_t nAfter) const;
    // The lowest free flag, or -1.
    int32_t FindFree() const;
    bool IsEmpty() const { return FindNext(true, -1) < 0; }

private:
    std::vector<uint32_t> m_Words;
    uint32_t m_uNumFlags = 0;
    uint32_t m_uFreeHint = 0;
    uint32_t m_uUsedHint = 0;
};

class XBitmapInstance : public XResourceInstance
{
public:
    static constexpr uint32_t GetStaticResourceType() { return kRDT_Bitmap; }

    XBitmapInstance() = default;
    ~XBitmapInstance() override;

    uint32_t GetResourceType() override { return kRDT_Bitmap; }
    const char* GetTypeName() override { return "XBitmapInstance"; }
    // One layer name: the layer whose sprite set the instance joins.
    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT Update(float) override { return S_OK; }
    HRESULT OnFinalRelease() override;
    void AbandonInitialise() override;
    HRESULT ApplyPosition(const XVector3f& v) override;
    // The rotation about z; a value that is not finite counts as 0.
    HRESULT ApplyRotation(const XVector3f& v) override;
    // The image's x axis gives the angle and x size, its y axis the y size,
    // negative for a mirrored image.
    HRESULT ApplyMatrix(const XMatrix43f& matrix) override;
    HRESULT ApplyScale(const XVector3f& v) override;
    HRESULT ApplyVisible(bool bVisible) override;

    HRESULT SetColour(const XColor4ub& colour);
    HRESULT SetFrame(uint8_t uFrame);
    const XColor4ub& GetColour() const { return m_Colour; }
    XOglTextureMap* GetTextureMap() const;
    XImage* GetTextureImage() const;

    uint16_t GetSpriteIndex() const { return m_uSpriteIndex; }
    int32_t GetLayerIndex() const { return m_nLayerIndex; }

private:
    // The layer's sprite set (class checked), or null.
    XSpriteSet* SpriteSet() const;
    void ReleaseSpriteShape();

    XColor4ub m_Colour = {255, 255, 255, 255};
    uint16_t m_uSpriteIndex = 0;
    XShape* m_pSpriteShape = nullptr; // one reference
    uint8_t m_uFrame = 0;
    int32_t m_nLayerIndex = -1;
};

#define XRM_XBITMAPDESCRIPTOR(CLASS, FIELD)                                                                 \
    CLASS(XBitmapDescriptor, XBaseResourceDescriptor, "{2D7B5E13-8C46-4A9F-B1E0-3F62A8C4D571}", 0)          \
    FIELD(Ctr, m_pShader, "SpriteShader", Single, nullptr, .Element("XPsTexFont"))                          \
    FIELD(Uint16, m_uImageWidth, "ImageWidth", Single, 0)                                                   \
    FIELD(Uint16, m_uImageHeight, "ImageHeight", Single, 0)                                                 \
    FIELD(Int8, m_nSceneIndex, "SceneIndex", Single, -1)                                                    \
    FIELD(Uint16, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Uint16, m_uFramesAcross, "FramesAcross", Single, 0)                                               \
    FIELD(Uint16, m_uFramesUp, "FramesUp", Single, 0)                                                       \
    FIELD(Uint16, m_uFrameWidth, "FrameWidth", Single, 0)                                                   \
    FIELD(Uint16, m_uFrameHeight, "FrameHeight", Single, 0)                                                 \
    FIELD(Uint16, m_uNumFrames, "NumFrames", Single, 0)

class XBitmapDescriptor : public XBaseResourceDescriptor
{
    QOR_CONTAINER(XRM_XBITMAPDESCRIPTOR)
public:
    static constexpr uint32_t GetStaticType() { return kRDT_Bitmap; }

    XBitmapDescriptor();
    ~XBitmapDescriptor() override;

    // The shader is written under "SpriteShader"; older archives named it
    // "SpriteScene". Fields are read in order, so both read back. "SceneIndex"
    // is always written as -1 and discarded when read.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    HRESULT Read(IXObjectInputStream* pStream) override;
    // Takes the frame grid and flags of the replaced descriptor and derives
    // the frame size from the grid (flag 0x0020) or the grid from the size;
    // a zero divisor is refused (E_FAIL, not loaded).
    HRESULT LoadFrom(IXBaseResourceDescriptor* pOriginal) override;
    uint32_t GetType() override { return kRDT_Bitmap; }
    const char* GetTypeName() override { return "Bitmap"; }
    HRESULT Load() override;
    HRESULT PostLoad() override;
    HRESULT Unload() override;
    HRESULT CreateInstance(IXResourceInstance** ppInstance, const char* pszLayers, bool bRealTime) override;
    HRESULT ReleaseInstance(IXResourceInstance* pInstance) override;
    int32_t FindFirstInstance() override;
    IXResourceInstance* NextInstance(int32_t* pnPosition) override;

    // The texture map of the shader's first texture; null when not loaded.
    XOglTextureMap* GetTexture();
    // Loads the named image through the scene resource manager and puts it
    // into a new copy of the texture map; E_FAIL (texture unchanged) when
    // the image cannot be loaded or the bitmap is not loaded.
    HRESULT ReplaceImage(const char* pszImage);
    HRESULT SetDepthWrite(bool bOn);
    HRESULT SetDepthTest(bool bOn);
    HRESULT SetAdditiveBlend(bool bOn);
    // Places all of the layer's bitmaps: the matrix of the layer's group.
    HRESULT SetLayerMatrix(const XMatrix43f& matrix, const char* pszLayer);

    // The layer's sprite shape, group and slot list, made with the first
    // instance of the layer (null before).
    XShape* GetLayerSpriteShape(int32_t nLayer) const;
    XGroup* GetLayerGroup(int32_t nLayer) const;
    XSpriteSlotList* GetLayerSlots(int32_t nLayer);
    // Makes the layer's sprite shape (a new sprite set drawn with the
    // shader), its group (a matrix core) attached to the layer's root, and
    // its slot list; false when the layer is unknown or nothing is loaded.
    bool EnsureLayer(int32_t nLayer);

    HRESULT SetFrameCount(uint32_t uCount);
    uint32_t GetFrameCount() const;
    const XCoord2f* GetFrameCoords(uint32_t* pnCount) const;
    const XVector2f* GetFrameSizes(uint32_t* pnCount) const;
    XCoord2f* GetWritableFrameCoords(uint32_t* pnCount);
    XVector2f* GetWritableFrameSizes(uint32_t* pnCount);

    XPsTexFont* GetShader() const;
    void SetShader(XPsTexFont* pShader);
    uint16_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint16_t uFlags) { m_uFlags = uFlags; }
    uint16_t GetFrameWidth() const { return m_uFrameWidth; }
    uint16_t GetFrameHeight() const { return m_uFrameHeight; }
    uint16_t GetFramesAcross() const { return m_uFramesAcross; }
    uint16_t GetFramesUp() const { return m_uFramesUp; }
    void SetImageSize(uint16_t uWidth, uint16_t uHeight)
    {
        m_uImageWidth = uWidth;
        m_uImageHeight = uHeight;
    }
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
    struct Layer
    {
        XShape* pSpriteShape = nullptr; // one reference each
        XGroup* pGroup = nullptr;
        XSpriteSlotList slots;
    };
    const Layer* FindLayer(int32_t nLayer) const;
    // Detaches every layer's group from the scene script and drops them.
    void DropLayers();

    std::vector<Layer> m_Layers; // by render layer index
    std::vector<int32_t> m_LayersInUse;
    static XResourcePool<XBitmapInstance> c_Pool;
    static XSharedRenderStates c_States;
};
