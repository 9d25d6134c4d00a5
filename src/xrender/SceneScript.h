// The scene script: the text description of the render pipeline (which
// off-screen surfaces and canvases exist, which passes run in which order,
// each drawing a list of layers into a canvas or the window), parsed once
// into plain tables that answer by index and by name.
//
// The text is a sequence of definitions:
//
//     Define Surface 'Shadow' Format 'DEPTH24' Width 1024 Height 1024
//     Define Canvas 'ShadowCanvas' Colour None Depth 'Shadow'
//     Define Pass 'Main' Using Canvas None Viewport (0, 0, %100, %100)
//         Clear Colour (0, 0, 0, 255) Clear Depth
//     {
//         Sort(State,BackToFront) 'Scene' Shared 'Popup' Call Function 'ClearZ'
//     }
//
// Sizes are pixels, a percentage ("%50") or a fraction ("1/4") of the
// display (surfaces) or of the pass's target (viewports). Names are
// compared exactly, byte for byte. Indices into the tables never change once
// assigned; a failed definition leaves those parsed before it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xbase/IXUnknown.h"
#include "xbase/XString.h"
#include "xs/XS_Image.h"
#include "xs/XS_Core.h"
#include "xsogl/XOglWindowServices.h"

class IXCamera;

// Sort modes of a layer's two bins.
enum SceneSortMode : uint32_t
{
    kSceneSort_State = 0,
    kSceneSort_BackToFront = 1,
    kSceneSort_FrontToBack = 2,
    kSceneSort_Unsorted = 3,
};

// One off-screen render surface.
struct SceneSurface
{
    XString strName = "INVALID_SURFACE";
    uint32_t uFormat = kImageFormat_Count;
    int16_t nWidth = -1;
    int16_t nHeight = -1;
    uint8_t bShadowTarget = 0;
};

// One render target: a colour and a depth surface bound together.
struct SceneCanvas
{
    XString strName = "UNDEFINED";
    int32_t nColourSurface = -1;
    int32_t nDepthSurface = -1;
    uint8_t bResolveColour = 1;
    uint8_t bResolveDepth = 1;
};

// One pass: the layers it draws, into a canvas or (canvas index -1) the
// window, with its viewport and clears. It is the window's render target of
// its name: the target's camera is the pass's camera override.
class ScenePass : public IXOglNamedTarget
{
public:
    ScenePass();
    virtual ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    virtual const XString& GetName() const { return m_strName; }
    virtual void AddLayerIndex(int32_t nLayer) { m_Layers.push_back(nLayer); }
    // Holds the render context's canvas object (one reference).
    virtual void SetCanvasTarget(IXUnknown* pTarget);
    virtual void SetParams(int32_t nCanvas, bool bClearColour, bool bClearDepth, float r, float g, float b, float a,
                           float x, float y, float fWidth, float fHeight);
    virtual void SetCode(uint32_t uCode) { m_uCode = uCode; }
    virtual void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    virtual void SetCameraOverride(IXCamera* pCamera);
    // Also drops the canvas target.
    virtual void SetCanvasIndex(int32_t nCanvas);
    // Null clears the clear-colour flag; a colour sets it and is copied.
    virtual void SetClearColour(const float* pColour);
    virtual void SetViewport(float x, float y, float fWidth, float fHeight);
    // Also forgets the resolved source.
    virtual void SetShadowSourceName(const XString& strName);
    virtual void SetShadowSource(ScenePass* pSource) { m_pShadowSource = pSource; }
    virtual void SetShadowPass(bool bShadow) { m_bShadowPass = bShadow; }
    virtual uint32_t GetNumLayers() const { return static_cast<uint32_t>(m_Layers.size()); }
    virtual int32_t GetLayerIndex(uint32_t n) const;
    virtual IXUnknown* GetCanvasTarget() const { return m_pCanvasTarget; }
    virtual int32_t GetCanvasIndex() const { return m_nCanvas; }
    virtual bool GetClearColourFlag() const { return m_bClearColour; }
    virtual bool GetClearDepthFlag() const { return m_bClearDepth; }
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual IXCamera* GetCameraOverride() const { return m_pCameraOverride; }
    virtual const float* GetClearColour() const { return m_aClearColour; }
    virtual void GetViewport(float* pViewport) const;
    virtual const uint32_t* GetCode() const { return &m_uCode; }
    virtual const XString& GetShadowSourceName() const { return m_strShadowSource; }
    virtual ScenePass* GetShadowSource() const { return m_pShadowSource; }
    virtual bool IsShadowPass() const { return m_bShadowPass; }

    void SetName(const XString& strName) { m_strName = strName; }

    // IXOglNamedTarget
    HRESULT SetTargetCamera(IXCamera* pCamera) override;
    IXCamera* GetTargetCamera() const override { return m_pCameraOverride; }

private:
    XString m_strName = "UNDEFINED";
    IXUnknown* m_pCanvasTarget = nullptr;
    int32_t m_nCanvas = -1;
    std::vector<int32_t> m_Layers;
    float m_aClearColour[4] = {};
    bool m_bClearColour = false;
    bool m_bClearDepth = false;
    bool m_bEnabled = true;
    bool m_bShadowPass = false;
    float m_aViewport[4] = {};
    uint32_t m_uCode = 0;
    IXCamera* m_pCameraOverride = nullptr;
    XString m_strShadowSource;
    ScenePass* m_pShadowSource = nullptr;
};

// One named layer: a root node under which its content hangs, its camera,
// the sort modes of its two bins and the callbacks run after it is drawn.
// What a layer's units are on the screen: the rectangle of layer units its
// camera shows (left, right, bottom, top) and the factor from layer units
// to the units of those who draw into it. A layer has none until one is set.
struct SceneLayerView
{
    float fLeft = 0.0f, fRight = 0.0f, fBottom = 0.0f, fTop = 0.0f;
    float fUnitFactor = 1.0f;
    bool bSet = false;
};

class SceneLayer
{
public:
    struct Callback
    {
        XString strArgument;
        XSceneFunc* pNode; // one reference
    };

    SceneLayer();
    // A copy has its own record; the node, camera and callback nodes are
    // shared (references added).
    SceneLayer(const SceneLayer& other);
    SceneLayer& operator=(const SceneLayer& other);
    virtual ~SceneLayer();

    virtual const XString& GetName() const;
    virtual XInteriorNode* GetNode() const;
    virtual int32_t GetIndex() const;
    virtual IXCamera* GetCamera() const;
    virtual void SetCamera(IXCamera* pCamera);
    virtual void SetSort(uint32_t uPrimary, uint32_t uSecondary);
    virtual void SetCode(uint32_t uCode);
    virtual void SetEnabled(bool bEnabled);
    // Makes a function node holding the function and the argument text.
    virtual HRESULT AddCallback(XSceneFunction pfnFunction, const XString& strArgument);
    virtual void SetIndex(int32_t nIndex);
    // Either pointer may be null.
    virtual void GetSort(uint32_t* puPrimary, uint32_t* puSecondary) const;
    virtual const uint32_t* GetCode() const;
    virtual bool IsEnabled() const;
    virtual uint32_t GetNumCallbacks() const;
    virtual XSceneFunc* GetCallback(uint32_t uIndex) const;

    void SetName(const XString& strName);
    void SetView(const SceneLayerView& view);
    const SceneLayerView& GetView() const;

private:
    struct Record;
    std::unique_ptr<Record> m_pRecord;
};

// The parsed script. Reference counted (created with new, count 0). It is
// the window's render-target set: its passes by name.
class SceneScript : public IXOglRenderTargetSet
{
public:
    // The display size: the reference of surface sizes written relative to
    // it, and the size of passes that draw into the window.
    SceneScript(int16_t nDisplayWidth, int16_t nDisplayHeight);
    ~SceneScript() override;
    SceneScript(const SceneScript&) = delete;
    SceneScript& operator=(const SceneScript&) = delete;

    HRESULT QueryInterface(REFGUID riid, void** ppv) override;
    uint32_t AddRef() override { return ++m_uRefs; }
    uint32_t Release() override;

    // Parses the text and appends its definitions, then validates. 0, or
    // E_FAIL when a definition or the validation failed.
    virtual HRESULT Parse(const char* pszText);
    virtual HRESULT Validate();
    virtual uint32_t GetNumPasses() const;
    virtual ScenePass* GetPass(uint32_t uIndex) const;
    virtual ScenePass* FindPass(const char* pszName) const;
    // A named function for "Call Function "; registered before parsing. A
    // name already registered fails and changes nothing.
    virtual HRESULT RegisterFunction(XSceneFunction pfnFunction, const char* pszName);
    virtual uint32_t GetNumCanvases() const;
    virtual const SceneCanvas* GetCanvas(uint32_t uIndex) const;
    virtual const SceneCanvas* FindCanvas(const char* pszName) const;
    virtual SceneCanvas* FindCanvas(const char* pszName);
    virtual int32_t FindCanvasIndex(const char* pszName) const;
    virtual uint32_t GetNumLayers() const;
    virtual const SceneLayer* GetPassLayer(uint32_t uPass, uint32_t uPosition) const;
    virtual SceneLayer* GetPassLayer(uint32_t uPass, uint32_t uPosition);
    virtual const SceneLayer* GetLayer(uint32_t uIndex) const;
    virtual SceneLayer* GetLayer(uint32_t uIndex);
    virtual const SceneLayer* FindLayer(const char* pszName) const;
    virtual SceneLayer* FindLayer(const char* pszName);
    virtual int32_t FindLayerIndex(const char* pszName) const;
    virtual uint32_t GetNumSurfaces() const;
    virtual const SceneSurface* GetSurface(uint32_t uIndex) const;
    virtual SceneSurface* GetSurface(uint32_t uIndex);
    virtual const SceneSurface* FindSurface(const char* pszName) const;
    virtual int32_t FindSurfaceIndex(const char* pszName) const;
    // IXOglRenderTargetSet: the pass of that name.
    IXOglNamedTarget* FindTarget(const char* pszName) override;

    int16_t GetDisplayWidth() const { return m_nDisplayWidth; }
    int16_t GetDisplayHeight() const { return m_nDisplayHeight; }

    // More layers than this do not fit the render manager's bins.
    static constexpr uint32_t kMaxLayers = 70;

private:
    struct Impl;
    class Parser;
    std::unique_ptr<Impl> m_pImpl;
    uint32_t m_uRefs = 0;
    int16_t m_nDisplayWidth;
    int16_t m_nDisplayHeight;
    const char* m_pszText = nullptr;
};
