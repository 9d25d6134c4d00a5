// A render context and a render-state manager that draw nothing: they log
// what the draw traversal asks of them (matrices, look-ups, drawables,
// attributes) so the traversal is tested without a GL context.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "xs/IXRenderContext.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Draw.h"
#include "xs/XS_Shaders.h"

// Reference counting by hand: the tests hold these on the stack or heap and
// check that the draw action gives back every reference it took.
template <class Interface>
class RecordingRefCounted : public Interface
{
public:
    HRESULT QueryInterface(REFGUID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == QorInterfaceId<Interface>::Value() || riid == IID_IXUnknown)
        {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return m_nRefs++; }
    uint32_t Release() override { return --m_nRefs; }
    uint32_t GetRefs() const { return m_nRefs; }

private:
    uint32_t m_nRefs = 1;
};

class RecordingRenderContext : public RecordingRefCounted<IXRenderContext>
{
public:
    std::vector<std::string> log;

    // Names drawables and light scopes in the log.
    void Name(const void* p, const std::string& name) { m_Names[p] = name; }
    std::string NameOf(const void* p) const
    {
        auto it = m_Names.find(p);
        return it == m_Names.end() ? std::string("?") : it->second;
    }
    // What a platform draw action reports drawing.
    void Record(const std::string& what, const void* p) { log.push_back(what + ":" + NameOf(p)); }

    // Canvases and uniform proxies by name, and the proxy that answers any
    // other name (the context keeps no references: the test owns them).
    std::map<std::string, XRenderCanvas*> canvases;
    std::map<std::string, XUniformProxy*> proxies;
    XUniformProxy* pFallback = nullptr;

    HRESULT SetProjectionMatrix(const XMatrix4f& m) override
    {
        m_Projection = m;
        log.push_back("projection" + Row4(m));
        return S_OK;
    }
    XMatrix4f* GetProjectionMatrix(XMatrix4f& out) override
    {
        out = m_Projection;
        return &out;
    }
    HRESULT SetModelViewMatrix(const XMatrix4f& m) override
    {
        m_ModelView = m;
        log.push_back("model-view" + Row4(m));
        return S_OK;
    }
    XMatrix4f* GetModelViewMatrix(XMatrix4f& out) override
    {
        out = m_ModelView;
        return &out;
    }
    XRenderCanvas* FindCanvas(const char* pszName) override
    {
        log.push_back(std::string("find-canvas:") + pszName);
        auto it = canvases.find(pszName);
        return it == canvases.end() ? nullptr : it->second;
    }
    XUniformProxy* FindUniformProxy(const char* pszName) override
    {
        log.push_back(std::string("find-proxy:") + pszName);
        auto it = proxies.find(pszName);
        return it == proxies.end() ? pFallback : it->second;
    }

    // The translation row: enough to tell the matrices of a small scene apart.
    static std::string Row4(const XMatrix4f& m)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "(%g,%g,%g)", m.m41, m.m42, m.m43);
        return sz;
    }

private:
    std::map<const void*, std::string> m_Names;
    XMatrix4f m_Projection = c_IdentityMatrix4f;
    XMatrix4f m_ModelView = c_IdentityMatrix4f;
};

// Composes by kind: a slot per kind that any override names, the override
// in it; each composition is logged as the kinds in slot order.
class RecordingStateManager : public RecordingRefCounted<IXStateManager>
{
public:
    std::vector<std::string> log;

    HRESULT ComposeStates(XAttribute* const* ppAttributes, uint32_t nCount) override
    {
        m_Set.assign(XAttributeKindMap::kMaxAttributeCount, nullptr);
        for (uint32_t i = 0; i < nCount; ++i)
            m_Set[ppAttributes[i]->GetAttributeIndex() % XAttributeKindMap::kMaxAttributeCount] = ppAttributes[i];
        std::string s = "compose";
        for (uint32_t i = 0; i < nCount; ++i)
            s += " " + std::to_string(ppAttributes[i]->GetAttributeIndex());
        log.push_back(s);
        return S_OK;
    }
    XAttribute* const* GetStateSet(uint32_t* pnCount) override
    {
        *pnCount = static_cast<uint32_t>(m_Set.size());
        return m_Set.data();
    }

private:
    std::vector<XAttribute*> m_Set;
};
