// Render surfaces: the size, the interfaces they keep, and the depth test
// of the image formats.
#include <gtest/gtest.h>

#include "support/AssertCatcher.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XUnit.h"
#include "xsogl/XOglRenderSurface.h"

namespace
{
// A counted object that answers the screen interface, or nothing.
class FakeScreen : public IXOglScreen
{
public:
    explicit FakeScreen(bool bIsScreen) : m_bIsScreen(bIsScreen) {}
    HRESULT QueryInterface(REFGUID riid, void** ppv) override
    {
        *ppv = nullptr;
        // Any interface other than the screen one is refused, with *ppv already null; a granted
        // pointer carries a reference that the caller must release.
        if (!m_bIsScreen || !(riid == IID_IXOglScreen))
            return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IXOglScreen*>(this);
        return S_OK;
    }
    uint32_t AddRef() override { return m_uRefs++; }
    // Counts only and never deletes, since the fakes live on the test's stack.
    uint32_t Release() override { return --m_uRefs; }
    // Starts at 1 for the test's own hold, so 2 means that the surface has taken a reference.
    uint32_t m_uRefs = 1;
    bool m_bIsScreen;
};

XOglRenderSurface* NewSurface()
{
    // The static's initialiser runs once, on the first call, with registration ahead of
    // Initialise.
    static const bool s_bRegistered = [] {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bRegistered;
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XOglRenderSurface);
    auto* p = static_cast<XOglRenderSurface*>(static_cast<IXOglRenderSurface*>(pUnk));
    // This reference is the one the test gives back with its last Release.
    if (p)
        p->AddRef();
    return p;
}

TEST(XOglRenderSurface, KeepsItsScreenAndSizeButNoPixelFormat)
{
    XOglRenderSurface* p = NewSurface();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetSize(nullptr, nullptr), S_OK);
    int32_t w = -1, h = -1;
    p->GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // The format fake would answer as a screen, yet GetPixelFormat still gives null after
    // Initialise.
    FakeScreen screen(true), notAScreen(false), format(true);
    EXPECT_EQ(p->Initialise(&screen, 640, 480, &format), S_OK);
    EXPECT_EQ(p->GetScreen(), &screen);
    EXPECT_EQ(screen.m_uRefs, 2u);
    EXPECT_EQ(p->GetPixelFormat(), nullptr);
    p->GetSize(&w, nullptr);
    EXPECT_EQ(w, 640);
    // A second Initialise with an object that refuses the interface still succeeds: the old screen
    // is released (2 back to 1), none replaces it, and the new size is taken.
    EXPECT_EQ(p->Initialise(&notAScreen, 32, 16, nullptr), S_OK);
    EXPECT_EQ(p->GetScreen(), nullptr);
    EXPECT_EQ(screen.m_uRefs, 1u);
    p->GetSize(nullptr, &h);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(p->ReadPixels(0, 0, 1, 1, nullptr, 0, 0), E_FAIL); // no current context
    IXRenderTarget* pTarget = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IXRenderTarget, reinterpret_cast<void**>(&pTarget)), S_OK);
    pTarget->Release();
    p->Release();
}

TEST(XOglRenderSurface, DepthFormats)
{
    // Formats 32 to 36 are the depth ones; 39 is the first value past the known range.
    for (uint32_t u = 0; u <= 38; ++u)
        EXPECT_EQ(XOglIsDepthFormat(u), u >= 32 && u <= 36) << u;
    AssertCatcher asserts;
    EXPECT_FALSE(XOglIsDepthFormat(39));
    EXPECT_TRUE(asserts.Saw("New image format added"));
}
} // namespace
