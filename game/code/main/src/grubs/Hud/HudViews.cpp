/*
 * Puts the engine's text, sprite set and mesh instances behind the HUD's view interfaces. An
 * element asks HudViews for a view; the call goes through the maker table g_Makers, whose engine
 * entries create the instance by resource name and wrap it in a view that holds it. From then on
 * the element's calls are forwarded to the instance, with colours unpacked, sprite indices checked
 * and shader parameters reached by number. The table is shared by the whole program, so a replaced
 * maker affects the views made after it, not those already handed out.
 */
#include "grubs/Hud/HudViews.h"

#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xmath/XColor.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextInstance.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Search.h"
#include "xs/XS_Shaders.h"

namespace
{
// The shifts take red, green, blue and then alpha out of the word: 0x80FF4000 gives 255, 64, 0,
// 128.
XColor4ub ToColour(uint32_t u)
{
    return XColor4ub{uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u), uint8_t(u >> 24)};
}

class EngineTextView final : public HudTextView
{
public:
    explicit EngineTextView(XTextInstance* p) : m_p(p) {}
    bool NeedsLayout() override { return true; }
    void UpdateLayout() override { m_p->UpdateLayout(); }
    void SetScale(const XVector3f& v) override { m_p->SetScale(v, false); }
    void SetPosition(const XVector3f& v) override { m_p->SetPosition(v, false); }
    void SetText(const char* pszText) override { m_p->SetText(pszText); }
    void SetColour(uint32_t u) override { m_p->SetColour(ToColour(u)); }
    void SetCharacterColours(const uint32_t* puColours, uint32_t uCount) override
    {
        // An empty list has no last colour to repeat: uCount - 1 would wrap round and index far
        // outside puColours.
        if (uCount == 0)
            return;
        uint32_t n = 0;
        XColor4ub* p = m_p->GetColours(&n);
        // The loop runs over the instance's n colours, not the caller's list, so a long list is
        // cut off and a short one repeats its end: five characters with two colours take entries
        // 0, 1, 1, 1, 1.
        for (uint32_t i = 0; p && i < n; ++i)
            p[i] = ToColour(puColours[i < uCount ? i : uCount - 1]);
    }
    void SetGradient(uint32_t uTop, uint32_t uBottom) override
    {
        // Named locals, because SetGradient takes the colours by address.
        const XColor4ub top = ToColour(uTop), bottom = ToColour(uBottom);
        m_p->SetGradient(&top, &bottom);
    }
    void SetVisible(bool b) override { m_p->SetVisible(b); }
    float GetScaledWidth() override { return m_p->GetScaledTextWidth(); }
    void SetRotation(const XVector3f& v) override { m_p->SetRotation(v, false); }
    void SetAlignment(uint32_t u) override { m_p->SetAlignment(u); }

private:
    QorPtr<XTextInstance> m_p;
};

// The per-sprite setters write straight into the arrays the instance lends out, fetching the array
// and its length anew on each call rather than keeping a pointer. An index at or past that length
// is dropped without a report, so the sprite count has to be set before the sprites are filled in.
class EngineSpriteView final : public HudSpriteView
{
public:
    explicit EngineSpriteView(XSpriteSetInstance* p) : m_p(p) {}
    void SetSpriteCount(uint32_t u) override { m_p->SetSpriteCount(u); }
    void SetVisible(bool b) override { m_p->SetVisible(b); }
    void SetColour(uint32_t i, uint32_t u) override
    {
        uint32_t n = 0;
        if (XColor4ub* p = m_p->GetColours(&n); p && i < n)
            p[i] = ToColour(u);
    }
    void SetFrame(uint32_t i, uint8_t uFrame) override
    {
        uint32_t n = 0;
        if (uint8_t* p = m_p->GetFrameNumbers(&n); p && i < n)
            p[i] = uFrame;
    }
    void SetEnabled(uint32_t i, bool b) override
    {
        uint32_t n = 0;
        if (uint8_t* p = m_p->GetEnables(&n); p && i < n)
            p[i] = b ? 1 : 0;
    }
    void SetPosition(uint32_t i, const XVector3f& v) override
    {
        uint32_t n = 0;
        // Copied by component, since the array holds XCoord3f and the caller gives an XVector3f.
        if (XCoord3f* p = m_p->GetPositions(&n); p && i < n)
            p[i] = {v.x, v.y, v.z};
    }
    void SetSize(uint32_t i, const XVector2f& v) override
    {
        uint32_t n = 0;
        if (XVector2f* p = m_p->GetSizes(&n); p && i < n)
            p[i] = v;
    }

private:
    QorPtr<XSpriteSetInstance> m_p;
};

class EngineMeshView final : public HudMeshView
{
public:
    explicit EngineMeshView(XMeshInstance* p) : m_p(p) {}
    void SetVisible(bool b) override { m_p->SetVisible(b); }
    void SetPosition(const XVector3f& v) override { m_p->SetPosition(v, false); }
    void SetRotation(const XVector3f& v) override { m_p->SetRotation(v, false); }
    void SetScale(const XVector3f& v) override { m_p->SetScale(v, false); }
    bool Attach(HudMeshView* pChild, const char* pszLocator) override
    {
        // The engine can only hang its own instances, so a null child or another kind of view
        // fails the cast and nothing is attached.
        auto* pEngine = dynamic_cast<EngineMeshView*>(pChild);
        return pEngine && XSUCCEEDED(m_p->AttachChild(pEngine->m_p.Get(), pszLocator));
    }
    void Detach(HudMeshView* pChild) override
    {
        if (auto* pEngine = dynamic_cast<EngineMeshView*>(pChild))
            m_p->DetachChild(pEngine->m_p.Get());
    }
    bool PlayClip(const char* pszClip, float fWeight) override
    {
        int32_t nHandle = -1;
        // The handle only satisfies the call; the clip is addressed by name afterwards. The weight
        // is set once the clip has started, and its result does not change the answer.
        if (XFAILED(m_p->PlayAnimByName(pszClip, false, 1.0f, 0.0f, 0.0f, &nHandle)))
            return false;
        m_p->SetAnimWeightByName(pszClip, fWeight);
        return true;
    }
    float GetClipLength(const char* pszClip) override
    {
        uint32_t uIndex = 0;
        return XSUCCEEDED(m_p->FindAnim(pszClip, &uIndex)) ? m_p->GetAnimLength(uIndex) : -1.0f;
    }
    bool PoseClip(const char* pszClip, float fTime) override
    {
        uint32_t uIndex = 0;
        if (XFAILED(m_p->FindAnim(pszClip, &uIndex)))
            return false;
        // A time of -1 on a clip of 2 seconds poses it at 2; a time of 0 or more is passed on as
        // it is, without being limited to the length.
        return XSUCCEEDED(m_p->SetAnimPose(uIndex, fTime < 0.0f ? m_p->GetAnimLength(uIndex) : fTime, 1.0f));
    }
    // The shader is found by name in the instance's own graph (each instance
    // has its own copy of the mesh's shaders), its parameter by its contents'
    // name; only a float uniform is taken.
    int32_t FindFloat(const char* pszShader, const char* pszParameter) override
    {
        XContainer* pFound = nullptr;
        if (XSearchAction* pSearch = XSearchAction::Create())
        {
            // Apply must answer exactly S_OK: another success code, such as S_FALSE, leaves pFound
            // null. The result is taken before the search action is released.
            if (XSUCCEEDED(pSearch->SetSearchName(pszShader)) && pSearch->Apply(m_p->GetRoot()) == S_OK)
                pFound = pSearch->GetResult();
            pSearch->Release();
        }
        auto* pShader = QorDynamicCast<XPsShaderInstance>(pFound);
        XUniformInstance* pParameter = pShader ? pShader->FindParameter(pszParameter) : nullptr;
        auto* pFloat = pParameter ? QorDynamicCast<XUniformFloat>(pParameter->GetContents()) : nullptr;
        if (!pFloat)
            return -1;
        // The number handed out is the position in m_Floats. Entries are only ever appended, so
        // earlier numbers stay valid, and finding the same parameter twice gives two numbers for
        // one uniform.
        m_Floats.push_back(pFloat);
        return static_cast<int32_t>(m_Floats.size() - 1);
    }
    void SetFloat(int32_t nParameter, float fValue) override
    {
        // The range test lets callers pass on the -1 of a failed FindFloat without checking it. An
        // unchanged value is skipped, so setting the same value every frame does not mark the
        // uniform as changed.
        if (nParameter >= 0 && static_cast<size_t>(nParameter) < m_Floats.size() && m_Floats[nParameter]->m_fValue != fValue)
        {
            m_Floats[nParameter]->m_fValue = fValue;
            m_Floats[nParameter]->SetChanged();
        }
    }

    // Works as FindFloat does, but takes only a four-float uniform and numbers it in m_Vectors.
    // The two lists count separately: 0 from here and 0 from FindFloat are different parameters,
    // and each number belongs with its own setter.
    int32_t FindVector(const char* pszShader, const char* pszParameter) override
    {
        XContainer* pFound = nullptr;
        if (XSearchAction* pSearch = XSearchAction::Create())
        {
            if (XSUCCEEDED(pSearch->SetSearchName(pszShader)) && pSearch->Apply(m_p->GetRoot()) == S_OK)
                pFound = pSearch->GetResult();
            pSearch->Release();
        }
        auto* pShader = QorDynamicCast<XPsShaderInstance>(pFound);
        XUniformInstance* pParameter = pShader ? pShader->FindParameter(pszParameter) : nullptr;
        auto* pVector = pParameter ? QorDynamicCast<XUniformVector4f>(pParameter->GetContents()) : nullptr;
        if (!pVector)
            return -1;
        m_Vectors.push_back(pVector);
        return static_cast<int32_t>(m_Vectors.size() - 1);
    }
    void SetVector(int32_t nParameter, const float afValue[4]) override
    {
        // Unlike SetFloat there is no comparison with the old value, so each call with a valid
        // number marks the uniform as changed.
        if (nParameter >= 0 && static_cast<size_t>(nParameter) < m_Vectors.size())
        {
            m_Vectors[nParameter]->SetValue(afValue);
            m_Vectors[nParameter]->SetChanged();
        }
    }

private:
    QorPtr<XMeshInstance> m_p;
    // Owned by the instance's graph, which the held instance keeps.
    std::vector<XUniformFloat*> m_Floats;
    std::vector<XUniformVector4f*> m_Vectors;
};

// TView is the wrapper to build, TInstance the engine type to create and TBase the interface the
// caller sees.
template <class TView, class TInstance, class TBase>
std::unique_ptr<TBase> MakeEngine(const char* pszResource, const char* pszLayer)
{
    QorPtr<TInstance> p;
    const HRESULT hRes = GrmCreateInstance<TInstance>(pszResource, p, pszLayer, false);
    if (!QOR_CHECK(XSUCCEEDED(hRes) && p, "XSUCCEEDED(hRes)"))
        return nullptr;
    // The view sets up its own pointer while p still holds the instance; p lets go only after the
    // view is built.
    return std::make_unique<TView>(p.Get());
}

std::unique_ptr<HudTextView> MakeEngineText(const char* pszFont, const char* pszLayer)
{
    return MakeEngine<EngineTextView, XTextInstance, HudTextView>(pszFont, pszLayer);
}
std::unique_ptr<HudSpriteView> MakeEngineSprites(const char* pszResource, const char* pszLayer)
{
    return MakeEngine<EngineSpriteView, XSpriteSetInstance, HudSpriteView>(pszResource, pszLayer);
}
std::unique_ptr<HudMeshView> MakeEngineMesh(const char* pszResource, const char* pszLayer)
{
    return MakeEngine<EngineMeshView, XMeshInstance, HudMeshView>(pszResource, pszLayer);
}

// No entry is ever null: it starts with the engine's makers and Set fills the gaps, which is why
// the Make functions call through it unchecked.
HudViewMakers g_Makers = {&MakeEngineText, &MakeEngineSprites, &MakeEngineMesh};
} // namespace

namespace HudViews
{
HudViewMakers Set(const HudViewMakers& makers)
{
    // Copied before the table is overwritten, so passing the result back to Set restores the
    // earlier makers. An empty HudViewMakers puts all three engine makers back.
    const HudViewMakers old = g_Makers;
    g_Makers.MakeText = makers.MakeText ? makers.MakeText : &MakeEngineText;
    g_Makers.MakeSprites = makers.MakeSprites ? makers.MakeSprites : &MakeEngineSprites;
    g_Makers.MakeMesh = makers.MakeMesh ? makers.MakeMesh : &MakeEngineMesh;
    return old;
}

std::unique_ptr<HudTextView> MakeText(const char* pszFont, const char* pszLayer)
{
    return g_Makers.MakeText(pszFont, pszLayer);
}
std::unique_ptr<HudSpriteView> MakeSprites(const char* pszResource, const char* pszLayer)
{
    return g_Makers.MakeSprites(pszResource, pszLayer);
}
std::unique_ptr<HudMeshView> MakeMesh(const char* pszResource, const char* pszLayer)
{
    return g_Makers.MakeMesh(pszResource, pszLayer);
}
std::unique_ptr<HudMeshView> MakePanel(const char* pszResource, const char* pszLayer, float fTilt)
{
    // Goes through MakeMesh rather than the engine's maker, so an installed replacement supplies
    // the panels too.
    std::unique_ptr<HudMeshView> p = MakeMesh(pszResource, pszLayer);
    if (!p)
        return nullptr;
    p->SetVisible(true);
    p->SetPosition({0.0f, 0.0f, 0.0f});
    p->SetRotation({0.0f, fTilt, 0.0f});
    p->SetScale({0.32f, 0.32f, 0.32f});
    return p;
}
} // namespace HudViews
