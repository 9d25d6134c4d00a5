// The set-up of the programmable-drawing tests: the recording GL table and
// shader runtime, a state cache of four units, a render context for
// compiling programs and a draw action with the state manager. Texture
// upload is the texture methods' business, so texture maps draw nothing.
#pragma once

#include "platform/shader/XShaderRecorder.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "XsoglRecordingFixture.h"
#include "XsoglTestSupport.h"

// The log is left off: the suites switch it on where their calls start.
class XsoglProgrammableRig : public XsoglRecordingFixture
{
protected:
    XsoglProgrammableRig()
        : XsoglRecordingFixture(
              {.nImageUnits = 4, .bStateManager = true, .bBegin = true, .bCacheMethods = true, .bLogging = false})
    {
    }
    void BeforeAction() override
    {
        m_pRecorder = &XShaderRecorder::Install();
        m_pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
        ASSERT_NE(m_pContext, nullptr);
    }
    void AfterAction() override
    {
        m_pDraw->SetRenderContext(m_pContext);
        m_pDraw->GetDispatchTable()->AddMethod(&XTextureMap::c_class, &DrawNothing, 1);
    }
    void BeforeRelease() override { m_pDraw->SetRenderContext(nullptr); }
    void AfterRelease() override
    {
        if (m_pContext)
            m_pContext->Release();
        XShaderRecorder::Uninstall();
    }

    static HRESULT DrawNothing(XActionBase*, XContainer*) { return S_OK; }

    XShaderRecorder* m_pRecorder = nullptr;
    XOglContext* m_pContext = nullptr;
};
