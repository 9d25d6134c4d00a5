// The draw action: the platform-neutral half of drawing. It walks a display
// list built by the cull-sort action, keeps the matrices, the font and the
// override render-state attributes in force, and resolves proxy textures
// and proxy uniforms by name through the render context. The drawing of
// shapes, geometry and shaders is left to a platform draw action derived
// from it, which supplies Apply, Begin, End, ApplyMatrices and the
// render-state manager.
//
// Matrices are 4x4 floats for row vectors: model-view = world × view, so a
// point is moved by the world matrix first.
#pragma once

#include <cstdint>
#include <vector>

#include "xctr/XAction.h"
#include "xmath/XMatrix.h"
#include "xs/IXRenderContext.h"
#include "xs/IXStateManager.h"

class XAttribute;
class XContainer;

inline constexpr GUID CLSID_XDrawAction = {0xB58EC014, 0x7B7E, 0x43B3, {0x9E, 0xA8, 0x8F, 0x84, 0xF7, 0x03, 0xF5, 0xF4}};
inline constexpr GUID IID_IXDrawAction = {0x0E6B9A31, 0x7C24, 0x4E58, {0xB1, 0x9D, 0x25, 0x63, 0xAF, 0x80, 0x1C, 0x4E}};

class IXDrawAction : public IXAction
{
public:
    // Replaces the context held (a reference is kept). Null releases the one
    // held and returns E_INVALIDARG.
    virtual HRESULT SetRenderContext(IXRenderContext* pContext) = 0;
    virtual IXRenderContext* GetRenderContext() = 0;
    // world × view, recomputed only after a change.
    virtual const XMatrix4f& GetModelViewMatrix() = 0;
    virtual HRESULT SetWorldMatrix(const XMatrix4f& m) = 0;
    virtual HRESULT SetViewMatrix(const XMatrix4f& m) = 0;
    virtual const XMatrix4f& GetWorldMatrix() = 0;
    virtual const XMatrix4f& GetViewMatrix() = 0;
    // The font container in force (a reference is kept).
    virtual HRESULT SetFont(XContainer* pFont) = 0;
    virtual XContainer* GetFont() = 0;
    // Overrides: at most one attribute per render-state kind. Setting one of
    // a kind already present replaces it in place; then the state manager
    // recomposes its set.
    virtual HRESULT SetAttribute(XAttribute* pAttribute) = 0;
    // Removes the first override of exactly that class; E_FAIL when none.
    // The composed set stays as it is until the next SetAttribute.
    virtual HRESULT RemoveAttribute(QorClass* pClass) = 0;
    virtual XAttribute* const* GetAttributes(uint32_t* pnCount) = 0;
    virtual XAttribute* const* GetStateSet(uint32_t* pnCount) = 0;
    // The running time in seconds that time uniforms receive.
    virtual HRESULT SetTime(float fSeconds) = 0;
    virtual float GetTime() = 0;
    virtual IXStateManager* GetStateManager() = 0;
    // A 32-bit value and an 8-bit flag kept for the platform draw action.
    virtual HRESULT SetPlatformValue(const uint32_t* puValue) = 0;
    virtual uint32_t* GetPlatformValue() = 0;
    virtual HRESULT SetPlatformFlag(uint32_t uFlag) = 0;
    // Keeps the light matrix; the biased projection is projection × B, B
    // mapping clip space [-1, 1] to [0, 1]. Returns the biased projection.
    virtual const XMatrix4f& SetShadowMatrices(const XMatrix4f& light, const XMatrix4f& projection) = 0;
    virtual const XMatrix4f& GetInverseViewMatrix() = 0;
    // Calls ApplyMatrices when the matrices changed since it last did.
    virtual HRESULT FlushMatrices() = 0;
    // The platform's step: hands the matrices in force to the renderer.
    virtual HRESULT ApplyMatrices() = 0;
};
QOR_DECLARE_IID(IXDrawAction, IID_IXDrawAction);

class XDrawAction : public QorActionImpl<IXDrawAction>
{
    QOR_DECLARE_CLASS_KIND(XDrawAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XDrawAction)
        QOR_INTERFACE_ENTRY(IXDrawAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XDrawAction();
    ~XDrawAction() override;

    // The platform draw action traverses; this one cannot.
    HRESULT Apply(XContainer* pRoot) override;
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;

    HRESULT SetRenderContext(IXRenderContext* pContext) override;
    IXRenderContext* GetRenderContext() override { return m_pContext; }
    // Inline: a display list sets and flushes a world matrix per shape.
    const XMatrix4f& GetModelViewMatrix() override
    {
        if (m_bModelViewStale)
        {
            XMatrix4f::Multiply(m_ModelView, m_World, m_View);
            m_bModelViewStale = false;
        }
        return m_ModelView;
    }
    HRESULT SetWorldMatrix(const XMatrix4f& m) override
    {
        m_World = m;
        m_bModelViewStale = m_bPlatformStale = true;
        return S_OK;
    }
    HRESULT SetViewMatrix(const XMatrix4f& m) override;
    const XMatrix4f& GetWorldMatrix() override { return m_World; }
    const XMatrix4f& GetViewMatrix() override { return m_View; }
    HRESULT SetFont(XContainer* pFont) override;
    XContainer* GetFont() override { return m_pFont; }
    HRESULT SetAttribute(XAttribute* pAttribute) override;
    HRESULT RemoveAttribute(QorClass* pClass) override;
    XAttribute* const* GetAttributes(uint32_t* pnCount) override;
    XAttribute* const* GetStateSet(uint32_t* pnCount) override;
    HRESULT SetTime(float fSeconds) override;
    float GetTime() override { return m_fTime; }
    IXStateManager* GetStateManager() override { return m_pStateManager; }
    HRESULT SetPlatformValue(const uint32_t* puValue) override;
    uint32_t* GetPlatformValue() override { return &m_uPlatformValue; }
    HRESULT SetPlatformFlag(uint32_t uFlag) override;
    uint8_t GetPlatformFlag() const { return m_uPlatformFlag; }
    const XMatrix4f& SetShadowMatrices(const XMatrix4f& light, const XMatrix4f& projection) override;
    const XMatrix4f& GetInverseViewMatrix() override;
    HRESULT FlushMatrices() override
    {
        if (!m_bPlatformStale)
            return S_OK;
        const HRESULT hr = ApplyMatrices();
        m_bPlatformStale = false;
        return hr;
    }
    HRESULT ApplyMatrices() override;

    // The platform draw action hands over its render-state manager (a
    // reference is kept).
    void SetStateManager(IXStateManager* pManager);
    const XMatrix4f& GetLightMatrix() const { return m_LightMatrix; }
    const XMatrix4f& GetBiasedLightProjection() const { return m_BiasedLightProjection; }

    // The operations the platform action's own methods for these classes
    // call with the visited object: resolve (when unresolved or changed) and
    // draw through the action's methods.
    static HRESULT DrawProxyTexture(XActionBase* pAction, XContainer* pCtr);
    // Makes the font current, then draws it as a simple shader.
    static HRESULT DrawTexFont(XActionBase* pAction, XContainer* pCtr);
    static HRESULT DrawUniformTextureSize(XActionBase* pAction, XContainer* pCtr);
    static HRESULT DrawUniformShadowMatrix(XActionBase* pAction, XContainer* pCtr);
    static HRESULT DrawUniformProxy(XActionBase* pAction, XContainer* pCtr);
    // A world-matrix entry: makes its matrix the world matrix, nothing else.
    static HRESULT DrawMatrixEntry(XActionBase* pAction, XContainer* pCtr);

private:
    IXRenderContext* m_pContext = nullptr;
    XContainer* m_pFont = nullptr;
    IXStateManager* m_pStateManager = nullptr;
    std::vector<XAttribute*> m_Overrides;

    XMatrix4f m_World;
    XMatrix4f m_View;
    XMatrix4f m_ModelView;
    XMatrix4f m_InverseView;
    XMatrix4f m_LightMatrix;
    XMatrix4f m_BiasedLightProjection;
    bool m_bModelViewStale = true;

protected:
    // Whether ApplyMatrices has to run before the next draw (a platform
    // action may flush without the virtual call).
    bool m_bPlatformStale = true;

private:
    bool m_bInverseViewStale = true;

    float m_fTime = 0.0f;
    uint32_t m_uPlatformValue = 0;
    uint8_t m_uPlatformFlag = 0;
};
