// The input system with the raw input translator's sources, under test
// hooks: a HUD of 480 x 270 on a screen of 960 x 540 pixels, and a world
// that is the HUD scaled by 2.
#pragma once

#include "InputFixture.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/RawInputTranslator.h"

// The sizes are plain members read at each call, so a test can change them between two messages
// and the next call reports the new ones.
class TestTranslatorHooks : public RawInputTranslatorHooks
{
public:
    void GetHudSize(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = m_fHudWidth;
        *pfHeight = m_fHudHeight;
    }
    void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight) override
    {
        *pnWidth = m_nScreenWidth;
        *pnHeight = m_nScreenHeight;
    }
    // Points are x, y pairs, hence 2 * uCount floats: (479, 135) becomes (958, 270).
    void HudToWorldTranslate(uint32_t uCount, const float* pafHud, float* pafWorld) override
    {
        for (uint32_t i = 0; i < 2 * uCount; ++i)
            pafWorld[i] = 2.0f * pafHud[i];
    }
    float m_fHudWidth = 480.0f;
    float m_fHudHeight = 270.0f;
    int32_t m_nScreenWidth = 960;
    int32_t m_nScreenHeight = 540;
};

class TranslatorFixture : public InputSystemFixture
{
protected:
    void SetUp() override
    {
        InputSystemFixture::SetUp();
        // Set before the translator is made, so that it finds the test's sizes from its first call
        // on.
        RawInputTranslator::SetHooks(&m_Hooks);
        m_pTranslator = QorNewTask<RawInputTranslator>();
        m_pTranslator->AddRef();
    }
    void TearDown() override
    {
        m_pTranslator->Release();
        // Fails if a test kept a reference. The hooks are taken away only after the translator is
        // gone.
        EXPECT_EQ(RawInputTranslator::GetInstance(), nullptr);
        RawInputTranslator::SetHooks(nullptr);
        InputSystemFixture::TearDown();
    }
    static float Value(InputSource* pSource, const char* pszAction)
    {
        const int32_t nIndex = pSource->GetDevice()->FindActionIndex(pszAction);
        EXPECT_GE(nIndex, 0) << pszAction;
        // EXPECT_GE does not stop the test, so an unknown name yields -999 instead of using -1 as
        // an index.
        return nIndex < 0 ? -999.0f : pSource->GetValue(static_cast<uint32_t>(nIndex));
    }
    static void Set(InputSource* pSource, const char* pszAction, float fValue)
    {
        const int32_t nIndex = pSource->GetDevice()->FindActionIndex(pszAction);
        // ASSERT_GE leaves only this function; the calling test goes on with the value unset.
        ASSERT_GE(nIndex, 0) << pszAction;
        pSource->SetValue(static_cast<uint32_t>(nIndex), fValue);
    }

    TestTranslatorHooks m_Hooks;
    RawInputTranslator* m_pTranslator = nullptr;
};
