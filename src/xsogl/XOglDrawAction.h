// The OpenGL draw action: the draw traversal that turns scene containers
// into GL calls through the GL function table and the GL state cache. Its
// dispatch table binds one method per container class; the geometry and
// vertex-stream methods live in XOglGeometry.cpp and bind against this
// class. The action keeps what those methods hand each other while one
// geometry is drawn (index array, vertex count, weight set), the skin
// palette of the skinned shape being drawn and the scratch arrays that
// software skinning writes into.
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <vector>

#include "xbase/QorPtr.h"
#include "xs/XS_Draw.h"

class IXScene;
class XContainer;
class XNode;
class XOglContext;
class XWeightSet;

inline constexpr GUID CLSID_XOglDrawAction = {0x685BF5C0, 0x9CEE, 0x4912, {0xB9, 0x1C, 0x75, 0x3C, 0x3D, 0x9E, 0x40, 0xCC}};

// Final: its own methods call its matrix steps without the virtual table.
class XOglDrawAction final : public XDrawAction
{
    QOR_DECLARE_CLASS_KIND(XOglDrawAction, XActionClass)
public:
    // Binds the registry's state manager to the action, so render states
    // are applied through this action's attribute methods.
    XOglDrawAction();

    // Bits of the OpenGL flags byte: the shader binds its own texture
    // units; multi-texture coordinates are bound.
    static constexpr uint8_t kFlagOwnUnits = 1u << 2;
    static constexpr uint8_t kFlagMultiTexCoords = 1u << 3;
    // Lights may be switched on (scene lights, light scopes); a light scope
    // is being drawn (scoped lights switch on only then).
    static constexpr uint8_t kFlagLightsAllowed = 1u << 4;
    static constexpr uint8_t kFlagInLightScope = 1u << 5;

    // What a shader reads of one light (XOglLights.cpp), all in eye space.
    struct LightRecord
    {
        float afDiffuse[4];
        float afSpecular[4];
        float afPosition[4]; // w 0 for a direction
        float afSpotDirection[3];
        float afHalfDirection[3];
        float fConstantAttenuation;
        float fLinearAttenuation;
        float fQuadraticAttenuation;
        float fSpotExponent;
        float fSpotCosCutoff;
        float fShadow;
    };
    // GL has eight fixed-function lights.
    static constexpr uint32_t kMaxLights = 8;
    // The next light index, counted; -1 (reported) once all eight are on.
    int32_t AllocateLightIndex();
    // Switches off the lights from the count in use up; their records keep
    // everything but the diffuse colour, which becomes black.
    void EndOfLights();
    // The scene's lights take indices from 0 and stay on for the frame:
    // begin before drawing them, end after; light scopes allocate above.
    // DrawScene does both around the scene's light list.
    void BeginSceneLights();
    void EndSceneLights();
    uint32_t GetLightRecordCount() const { return static_cast<uint32_t>(m_LightRecords.size()); }
    const LightRecord* GetLightRecord(uint32_t i) const
    {
        return i < m_LightRecords.size() ? m_LightRecords[i].get() : nullptr;
    }
    uint8_t m_uLightsInUse = 0;
    uint8_t m_uLightBase = 0;
    std::vector<std::unique_ptr<LightRecord>> m_LightRecords;

    // A one-shot routine the shader drawn last leaves behind to undo what it
    // set up; run and cleared once the shape's geometry is drawn.
    typedef void (*LastDrawCallback_t)(XOglDrawAction* pAction, XContainer* pShader);
    void RunLastDrawCallback(XContainer* pShader);
    // Puts GL back to the plain fixed-function state: Cg profiles off,
    // client unit 0, every unit's default stage, the vertex, normal, colour
    // and index arrays off, unit 0's wanted target.
    void ResetApiState();

    // Begin, the root's method, End; then, with draw bounds on, the bound
    // spheres recorded meanwhile. The sphere list is emptied either way.
    HRESULT Apply(XContainer* pRoot) override;
    // A frame's counters start at zero and every unit gets the default
    // stage; End drops the identification keys not seen since Begin and
    // keeps the frame's draw count.
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;
    // Loads world x view into GL's model-view matrix.
    HRESULT ApplyMatrices() override;
    // FlushMatrices with this class's own ApplyMatrices called directly.
    void FlushOwnMatrices()
    {
        if (m_bPlatformStale)
        {
            XOglDrawAction::ApplyMatrices();
            m_bPlatformStale = false;
        }
    }
    // The OpenGL render context the action draws with, null without one.
    XOglContext* GetOglContext();

    // The bones of the skinned shape being drawn (one 4x4 matrix each);
    // copied. An empty palette ends skinning.
    void SetSkinPalette(const XMatrix4f* pBones, uint32_t nBones);
    // Ends skinning once the skinned shape is drawn: the palette is gone,
    // the count of its bones stays.
    void ClearSkinPalette() { m_pSkinPalette = nullptr; }
    const XMatrix4f* GetSkinPalette() const { return m_pSkinPalette; }
    uint32_t GetBoneCount() const { return m_uBoneCount; }

    // Switches on the lights the gather-scene action collected, so that the
    // scene's global lights are on before the passes draw. Does not begin
    // or end a frame.
    HRESULT DrawScene(IXScene* pScene);
    // The draw key: programmable shapes and particle emitters that carry a
    // non-zero key are skipped while the action's key is non-zero and
    // different. Kept as the platform value of the generic action.
    HRESULT SetDrawKey(uint32_t uKey) { return SetPlatformValue(&uKey); }
    uint32_t* GetDrawKey() { return GetPlatformValue(); }
    // Overrides become the defaults the state manager restores for their
    // kinds.
    HRESULT SetOverrideAttribute(XAttribute* pAttribute) { return SetAttribute(pAttribute); }
    HRESULT RemoveOverrideAttribute(QorClass* pClass) { return RemoveAttribute(pClass); }
    // Debug and override switches. The three mode switches below swap
    // methods in the action's own table; switching to the value a switch
    // has does nothing.
    struct MethodSwap
    {
        QorClass* pClass;
        QorActionMethod_t pfnMethod; // drawn by while the mode is on
    };
    HRESULT SwapMethods(bool bOn, const MethodSwap* pSwaps, uint32_t nSwaps);
    void SetShadowCompare(bool bOn);
    bool GetShadowCompare() const { return m_bShadowCompare; }
    void SetWireframe(bool bOn);
    bool GetWireframe() const { return m_bWireframe; }
    void SetCullingDisabled(bool bOn);
    bool GetCullingDisabled() const { return m_bCullingDisabled; }
    void SetDrawBounds(bool bOn);
    bool GetDrawBounds() const { return m_bDrawBounds; }
    void SetShaderIdColours(bool bOn);
    bool GetShaderIdColours() const { return m_bShaderIdColours; }
    void SetGeometryIdColours(bool bOn);
    bool GetGeometryIdColours() const { return m_bGeometryIdColours; }
    // The screen size the screen-copy method copies and restores.
    static void SetScreenSize(uint32_t uWidth, uint32_t uHeight);
    uint32_t GetDebugTriangleCount() const { return m_uDebugTriangleCount; }

    // Draw bounds: a shape drawn while it is on leaves its bounding sphere
    // (scale(radius) x translate(centre) x world) in this list; Apply draws
    // the unit sphere with each matrix after the traversal.
    void RecordBounds(const XNode* pNode);
    std::vector<XMatrix4f> m_BoundSpheres;
    // The translucent unit sphere of 182 points and 360 triangles, built on
    // first use and kept.
    XContainer* GetBoundsSphere();
    // Draws the sphere once per recorded matrix, with draw bounds off so
    // the spheres record nothing themselves.
    void DrawBoundSpheres();
    static constexpr uint32_t kSpherePoints = 182;
    static constexpr uint32_t kSphereTriangles = 360;

    // Identification colours: each distinct key (an object's address plus
    // the key base) takes one of 125 slots, handed out in turn and wrapping
    // round, kept while the key is seen every frame.
    static constexpr uint32_t kNumReplacementShaders = 125;
    uint32_t AssignIdSlot(uintptr_t uKey);
    // The colour of a slot: red, green and blue each one of five levels.
    static void IdSlotColour(uint32_t uSlot, uint8_t aRgba[4]);
    // The simple shader that draws a slot's colour (built on first use; null
    // for a slot past the table, reported).
    XContainer* GetReplacementShader(uint32_t uIndex);
    // Added to the geometry and programmable-shape keys; a group's core
    // adds its own address while it is drawn, so instances shared by two
    // groups get distinct colours.
    uintptr_t m_uKeyBase = 0;
    struct KeyNode
    {
        uintptr_t uKey;
        uint32_t uSlot;
        bool bUsed;
    };
    std::forward_list<KeyNode> m_Keys;
    uint32_t m_uNextSlot = 0;
    std::vector<std::array<uint8_t, 4>> m_Palette;
    std::array<QorPtr<XContainer>, kNumReplacementShaders> m_apReplacementShaders;
    // The fragment program that draws programmable shapes in one colour
    // while geometry colours are on, and its colour parameter.
    QorPtr<XContainer> m_pConstantColourProgram;
    uint32_t m_uConstantColourParameter = 0;

    // Batched drawing of a display list: a run of shapes in a sorted bin
    // shares one simple shader, and applying it again changes nothing as
    // long as nothing else was applied in between. The run holds the shader
    // the shape before applied and what its application left behind (the
    // state manager's epoch, the texture-unit cache, the programmable state
    // and the action's GL flags); a shape whose shader is that shader, with
    // all of them as they were, skips the application. Anything in the list
    // other than a shape or a matrix entry ends the run, and so does every
    // Begin and End.
    struct ShaderRun
    {
        XContainer* pShader = nullptr;
        const void* pApiState = nullptr;
        XContainer* pSlGeoState = nullptr;
        XContainer* pSlShaderInstance = nullptr;
        uint32_t uEpoch = 0;
        uint8_t uOglFlags = 0;
        uint8_t uActiveUnit = 0;
        uint8_t uUnitsInUse = 0;
        uint8_t aWantedUnits[16] = {};
        uint8_t aApiUnits[16] = {};
    };
    ShaderRun m_Run;
    bool m_bBatching = false;
    // Whether applying the shader now would repeat the run's application.
    bool ContinuesRun(XContainer* pShader) const;
    // Starts a run with the shader just applied (null ends the run).
    void StartRun(XContainer* pShader);
    void EndRun() { m_Run.pShader = nullptr; }
    // How many shapes skipped their shader's application (for tests).
    uint32_t m_uBatchedShapes = 0;
    // Draws a plain triangle set (positions of three floats and nothing
    // else, no display list) as its bound methods would, without going
    // through the dispatch for it and its coordinates; false, having done
    // nothing, for any other geometry or when those methods are not bound.
    bool DrawPlainTriangles(XContainer* pGeometry);
    // How many geometries DrawPlainTriangles drew (for tests).
    uint32_t m_uPlainTriangleDraws = 0;
    // The plain triangle set DrawPlainTriangles drew last when its flush
    // found nothing to do, while nothing that could change the GL record
    // has run since: inside a run only world-matrix entries (which set the
    // matrix and load it, through GL directly) and shapes continuing the
    // run come between. Drawn again, binding its sets would want what is
    // wanted already and the flush would find nothing again, so only its
    // GL calls are made. Everything else clears it.
    XContainer* m_pRepeatSet = nullptr;
    // DrawPlainTriangles for m_pRepeatSet; false, having done nothing, when
    // its calls could differ (then it is drawn the whole way).
    bool RepeatPlainTriangles(XContainer* pGeometry);
    // What a repeat of a plain set gives GL, read from the set.
    struct PlainRepeat
    {
        const float* pVertices = nullptr;
        uint32_t nCoords = 0;
        uint32_t nPrimitives = 0;
    };
    // Whether the set may be drawn as a repeat now, and what it draws.
    bool PlainRepeatOf(XContainer* pGeometry, PlainRepeat& repeat) const;
    // The repeat's calls and bookkeeping.
    void DrawPlainRepeat(const PlainRepeat& repeat);
    // How many of the plain draws were such repeats (for tests).
    uint32_t m_uRepeatedPlainDraws = 0;
    // How many of the repeats followed a repeat of the same run with only
    // world-matrix entries between, and so skipped the run's check (for
    // tests).
    uint32_t m_uStreakShapes = 0;

    uint32_t GetTriangleCount() const { return m_uTriangleCount; }
    uint32_t GetDrawCount() const { return m_uDrawCount; }
    uint32_t GetLastDrawCount() const { return m_uLastDrawCount; }

    // Switches the attribute methods read. Wireframe draws every fill mode
    // as lines; culling-disabled keeps culling off whatever a shape asks;
    // shadow compare swaps the culled face, since a shadow map drawn from
    // the light keeps the faces turned away from it.
    bool m_bWireframe = false;
    bool m_bCullingDisabled = false;
    bool m_bShadowCompare = false;
    bool m_bDrawBounds = false;
    bool m_bShaderIdColours = false;
    bool m_bGeometryIdColours = false;
    uint32_t m_uDebugTriangleCount = 0;
    QorPtr<XContainer> m_pBoundsSphere;

    // What the geometry methods hand each other while one geometry is drawn.
    uint8_t m_uOglFlags = 0;
    uint32_t m_IndexType = 0;
    const uint16_t* m_pIndices = nullptr;
    uint32_t m_uIndexCount = 0;
    uint32_t m_uMaxIndex = 0; // the largest index of the bound index array
    uint32_t m_uVertexCount = 0;
    XWeightSet* m_pWeightSet = nullptr;
    LastDrawCallback_t m_pfnLastDraw = nullptr;
    // The font page the font's method binds (sprite text draws page by page).
    uint32_t m_uFontPage = 0;
    // Programmable drawing left in force by the shape drawn before (not
    // owned here): a fixed-function shader resets GL and clears both. The
    // shader instance is the current programmable one, whose programs the
    // uniform, texture and light-data methods look parameters up in.
    XContainer* m_pSlGeoState = nullptr;
    XContainer* m_pSlShaderInstance = nullptr;
    // Programmable drawing: the shape being drawn (held), the programs its
    // prototype bound, the parameter the uniform and vertex-stream methods
    // write to, the shape's stream parameters and how many texture
    // parameters its shader bound.
    XContainer* m_pPsShape = nullptr;
    XContainer* m_pVertexProgram = nullptr;
    XContainer* m_pFragmentProgram = nullptr;
    uint32_t m_uUniformParameter = 0;
    uint32_t m_uAttribParameter = 0;
    const uint32_t* m_puAttribParameters = nullptr;
    uint32_t m_uBoundTextures = 0;
    void SetPsShape(XContainer* pShape);
    // The shading-language program group whose vertex program the next
    // shading-language geometry feeds (held; null: none bound).
    XContainer* m_pBoundSlShader = nullptr;
    void SetBoundSlShader(XContainer* pShader);
    uint32_t m_uTriangleCount = 0;
    uint32_t m_uDrawCount = 0;
    uint32_t m_uLastDrawCount = 0;

    // Software skinning: the bones, the matrices one draw blends with, and
    // the scratch positions and normals, grown and reused across draws.
    std::vector<XMatrix4f> m_SkinBones;
    const XMatrix4f* m_pSkinPalette = nullptr;
    uint32_t m_uBoneCount = 0;
    std::vector<XMatrix4f> m_SkinMatrices;
    std::vector<const XMatrix4f*> m_SkinMatrixRefs;
    std::vector<float> m_SkinnedPositions;
    std::vector<float> m_SkinnedNormals;
    // Shading-language geometry skins its binormals and tangents too, and
    // hands a skinning program its bones as 3x4 matrices.
    std::vector<float> m_SkinnedBasis[2];
    std::vector<float> m_SkinPaletteColumns;

    // Texture replacement: while on, every fixed-function and shader
    // texture map is drawn with a stand-in whose levels are painted in the
    // mip-level colours, one stand-in per image size, found by (log2 width,
    // log2 height). Sides of 4096 texels and more share the last entry.
    static constexpr uint32_t kMaxMapPow = 12;
    HRESULT SetTextureReplacement(bool bOn);
    bool GetTextureReplacement() const { return m_bTextureReplacement; }
    // The stand-in for a size, null until a map of that size is drawn.
    XContainer* GetReplacementMap(uint32_t u, uint32_t v) const
    {
        return u < kMaxMapPow && v < kMaxMapPow ? m_apReplacementMaps[u][v] : nullptr;
    }
    ~XOglDrawAction() override;

    // Per-frame vertex data of sprites and particles: one buffer, allocated
    // by the first Begin at the configured size and never reallocated, handed
    // out by a 16-byte-aligned bump pointer that the sprite drawers reset
    // after every set. A size set after the first Begin has no effect.
    static constexpr uint32_t kDefaultStreamBufferSize = 131072;
    HRESULT SetStreamBufferSize(uint32_t nBytes);
    void* AllocateStream(uint32_t nBytes);
    // Whether nBytes more can be allocated and leave the offset inside the
    // buffer.
    bool StreamFits(uint64_t nBytes) const;
    void ResetStream() { m_nStreamBufferBaseOffset = 0; }
    uint32_t GetStreamOffset() const { return m_nStreamBufferBaseOffset; }

    struct alignas(16) XStreamBlock
    {
        uint8_t aBytes[16];
    };
    std::vector<XStreamBlock> m_StreamBuffer;
    uint32_t m_nStreamBufferSize = kDefaultStreamBufferSize;
    uint32_t m_nStreamBufferBaseOffset = 0;
    bool m_bStreamBufferEnabled = true;
    bool m_bStreamBufferInitialized = false;

    // Held references; replaced as the texture methods find entries empty.
    XContainer* m_apReplacementMaps[kMaxMapPow][kMaxMapPow] = {};
    bool m_bTextureReplacement = false;
};
