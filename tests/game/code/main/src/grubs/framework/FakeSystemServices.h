// System services a test drives: the probe answers what the test set, the
// boxes, lock tries and sleeps are recorded, the screen is 1920 x 1080.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/window/XSystemServices.h"

class FakeServices : public IXSystemServices
{
public:
    // Hands out a copy of m_Probe whatever bProgramLimits says; only the title is recorded.
    void ProbeGL(const char* pszTitle, bool bProgramLimits, XGLProbe* pProbe) override
    {
        m_Titles.push_back(pszTitle);
        *pProbe = m_Probe;
    }
    void ShowErrorBox(const char* pszTitle, const char* pszText) override { m_Boxes.emplace_back(pszTitle, pszText); }
    uint32_t GetSystemLanguage() override { return m_uLanguage; }
    // Every try gets the same answer until the test changes m_nLockAnswer. Unlock is merely
    // counted and does not affect later tries.
    int32_t TryLock(const char*) override
    {
        ++m_nTries;
        return m_nLockAnswer;
    }
    void Unlock() override { ++m_nUnlocks; }
    // Returns at once, so code that waits between tries runs without delay and the waits can be
    // checked in order.
    void Sleep(uint32_t uMilliseconds) override { m_Sleeps.push_back(uMilliseconds); }
    void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight) override
    {
        *pnWidth = 1920;
        *pnHeight = 1080;
    }
    void MaximiseWindow() override { ++m_nMaximised; }

    // Set by the test before the code under test asks for it.
    XGLProbe m_Probe;
    std::vector<std::string> m_Titles;
    std::vector<std::pair<std::string, std::string>> m_Boxes;
    uint32_t m_uLanguage = 9;
    int32_t m_nLockAnswer = 1;
    int32_t m_nTries = 0, m_nUnlocks = 0, m_nMaximised = 0;
    std::vector<uint32_t> m_Sleeps;
};
