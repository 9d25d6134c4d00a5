// The set-up the renderer tests share when they draw through the recording
// GL table: a draw action, the containers a test makes for it, and the
// table and state cache taken down again afterwards. A suite says what its
// set-up varies in XsoglRecordingSetup and adds its own steps in the hooks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xs/RenderStateManager.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"
#include "XsoglTestSupport.h"

struct XsoglRecordingSetup
{
    // Image units the state cache reports for programs; 0 leaves the table
    // without a state cache.
    int32_t nImageUnits = 4;
    // The registry's state manager lent to the action, with one stage
    // state for each image unit.
    bool bStateManager = false;
    // A frame begun and the dispatch table cached, as a traversal does
    // before it reaches the first container.
    bool bBegin = false;
    bool bCacheMethods = false;
    // The log on and empty when the test starts; without it the log stays
    // off until the test switches it on.
    bool bLogging = true;
};

class XsoglRecordingFixture : public ::testing::Test
{
protected:
    explicit XsoglRecordingFixture(const XsoglRecordingSetup& setup) : m_Setup(setup) {}

    void SetUp() override
    {
        if (m_Setup.nImageUnits > 0)
            XsoglRecordingGl(&m_State, m_Setup.nImageUnits);
        else
            XsoglRecordingTable();
        BeforeAction();
        if (HasFatalFailure())
            return;
        m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
        ASSERT_NE(m_pDraw, nullptr);
        if (m_Setup.bStateManager)
        {
            m_pStates = QorGetStateManager();
            m_pStates->SetAction(m_pDraw, m_pDraw);
            m_pDraw->SetStateManager(m_pStates);
            m_pStates->ResizeStageStates(0); // forget stages of earlier tests
            m_pStates->ResizeStageStates(m_State.m_uImageUnitCount);
        }
        AfterAction();
        if (HasFatalFailure())
            return;
        if (m_Setup.bBegin)
            m_pDraw->Begin(nullptr);
        if (m_Setup.bCacheMethods)
            m_pDraw->CacheMethods();
        if (m_Setup.bLogging)
        {
            XGlRecorder::ClearCounts();
            XGlRecorder::SetLogging(true);
        }
    }
    void TearDown() override
    {
        if (m_pDraw)
        {
            if (m_Setup.bStateManager)
            {
                m_pDraw->SetStateManager(nullptr);
                m_pStates->SetAction(nullptr, nullptr);
            }
            BeforeRelease();
            m_pDraw->Release();
        }
        for (XContainer* p : m_Owned)
            p->Release();
        AfterRelease();
        g_pApiState = nullptr;
        XGlLoad(nullptr);
    }

    // A suite's own steps. BeforeAction: the GL table is in place and the
    // action not yet made (capability flags, other recorders).
    // AfterAction: the action is made (and has the state manager when the
    // set-up lends it one), no frame begun and the log not yet
    // started. BeforeRelease: takes back what the suite lent the action.
    // AfterRelease: the action and the containers are gone, the GL table
    // not yet.
    virtual void BeforeAction() {}
    virtual void AfterAction() {}
    virtual void BeforeRelease() {}
    virtual void AfterRelease() {}

    // A new container of the class, released with the fixture.
    template <class T>
    T* Make()
    {
        T* p = XsoglNewCtr<T>();
        m_Owned.push_back(p);
        return p;
    }

    XsoglRecordingSetup m_Setup;
    XglApiState m_State;
    XOglDrawAction* m_pDraw = nullptr;
    XStateManager* m_pStates = nullptr;
    std::vector<XContainer*> m_Owned;
};
