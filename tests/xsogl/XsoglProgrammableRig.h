// The set-up of the programmable-drawing tests: the recording GL table and
// shader runtime, a state cache of four units, a render context for
// compiling programs and a draw action with the state manager. Texture
// upload is the texture methods' business, so texture maps draw nothing.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/shader/XShaderRecorder.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "XsoglTestSupport.h"

class XsoglProgrammableRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XsoglRecordingGl(&m_State, 4);
        m_pRecorder = &XShaderRecorder::Install();
        m_pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
        ASSERT_NE(m_pContext, nullptr);
        m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
        ASSERT_NE(m_pDraw, nullptr);
        m_pDraw->SetRenderContext(m_pContext);
        m_pStates = QorGetStateManager();
        m_pStates->SetAction(m_pDraw, m_pDraw);
        m_pDraw->SetStateManager(m_pStates);
        m_pStates->ResizeStageStates(0);
        m_pStates->ResizeStageStates(m_State.m_uImageUnitCount);
        m_pDraw->GetDispatchTable()->AddMethod(&XTextureMap::c_class, &DrawNothing, 1);
        m_pDraw->Begin(nullptr);
        m_pDraw->CacheMethods();
    }
    void TearDown() override
    {
        m_pDraw->SetStateManager(nullptr);
        m_pStates->SetAction(nullptr, nullptr);
        m_pDraw->SetRenderContext(nullptr);
        m_pDraw->Release();
        for (XContainer* p : m_Owned)
            p->Release();
        m_pContext->Release();
        g_pApiState = nullptr;
        XShaderRecorder::Uninstall();
        XGlLoad(nullptr);
    }

    // A new container of the class, released with the rig.
    template <class T>
    T* Make()
    {
        T* p = XsoglNewCtr<T>();
        m_Owned.push_back(p);
        return p;
    }

    static HRESULT DrawNothing(XActionBase*, XContainer*) { return S_OK; }

    XglApiState m_State;
    XShaderRecorder* m_pRecorder = nullptr;
    XOglContext* m_pContext = nullptr;
    XOglDrawAction* m_pDraw = nullptr;
    XStateManager* m_pStates = nullptr;
    std::vector<XContainer*> m_Owned;
};
