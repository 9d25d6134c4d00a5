// The input monitor: opens a small window, builds the input chain (devices,
// the channel table, the raw input translator over the engine's input
// service) and the default binder of pad number 0, and prints the channels
// that are not at rest whenever that set of values changes, with a line for
// each connection event of the binder's devices. A developer checks a pad,
// the keyboard and the mouse with it by hand.
//
// Options: "/FRAMES:n" stops after n frames; the engine's window options
// ("/W:n", "/H:n", ...) apply. Esc pressed, the window closed or Ctrl+C
// quits. Without a display: SDL_VIDEODRIVER=offscreen inputmon /FRAMES:60.
#include <cstdio>
#include <cstring>
#include <string>

#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Input/UserMan.h"
#include "input/InputMessages.h"
#include "platform/window/XSdlWindow.h"
#include "qorhelp/XCmdLine.h"
#include "script/ScriptDatum.h"
#include "xapp/QorProgramEntry.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XUnit.h"
#include "xrender/XOpenGLRenderManager.h"

namespace
{
constexpr uint32_t kScanCodeEscape = 1;
constexpr uint32_t kStepMs = 33;

// The pointer moves over the HUD at the window's pixel scale.
class MonitorHooks : public RawInputTranslatorHooks
{
public:
    void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight) override
    {
        *pnWidth = *pnHeight = 0;
        if (m_pManager)
            m_pManager->GetScreenSize(pnWidth, pnHeight);
    }
    XOpenGLRenderManager* m_pManager = nullptr;
};

class InputMonitorApp : public QorHelp::QorTaskAppBase
{
public:
    void ProcessOption(const XString& strName, const XString& strValue) override
    {
        if (strName == "/FRAMES")
        {
            int64_t nFrames = 0;
            if (XCmdLine::ParseNumber(strValue, 0, UINT32_MAX, &nFrames))
                m_uFrameLimit = static_cast<uint32_t>(nFrames);
            else
            {
                std::fprintf(stderr, "inputmon: /FRAMES:%s is not a frame count\n", static_cast<const char*>(strValue));
                m_bBadOption = true;
            }
        }
        else
            QorTaskAppBase::ProcessOption(strName, strValue);
    }

    HRESULT Initialise(uint32_t uSplitFlag) override
    {
        if (XCmdLine* pCmdLine = GetCommandLinePtr())
            ProcessCommandLine(*pCmdLine);
        if (m_bBadOption)
            return E_INVALIDARG;
        return QorTaskAppBase::Initialise(uSplitFlag);
    }

    bool HasWindow() const { return GetRenderManager() && GetRenderManager()->GetWindow(); }
    bool HasBadOption() const { return m_bBadOption; }

    // The input chain over the application's input service.
    void StartInput()
    {
        Script::Datum::Init();
        InputSystem::Init();
        UserMan::RegisterChannels();
        m_Hooks.m_pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
        RawInputTranslator::SetHooks(&m_Hooks);
        m_pTranslator = QorNewTask<RawInputTranslator>();
        m_pTranslator->AddRef();
        m_pTranslator->SubscribeToInput();
        if (BaseTask* pInput = GetInputService())
            BaseTask::Subscribe(pInput, &m_EscapeNode, this, &OnInputMessage);
        m_pBinder = new InputBinder;
        UserMan::SetDefaultBindings(0, nullptr, m_pBinder.Get());
        std::printf("inputmon: channels of the default binder of pad 0; press Esc or close the window to quit\n");
        std::fflush(stdout);
    }

    void StopInput()
    {
        BaseTask::Unsubscribe(&m_EscapeNode);
        m_pBinder = nullptr;
        if (m_pTranslator)
            m_pTranslator->Release();
        m_pTranslator = nullptr;
        RawInputTranslator::SetHooks(nullptr);
        InputSystem::Clear();
        Script::Datum::Term();
    }

    void Update(uint32_t uMilliseconds) override
    {
        QorTaskAppBase::Update(uMilliseconds);
        if (m_pTranslator)
        {
            // The translator's two updates: every frame, and every logical
            // step of 33 ms.
            m_pTranslator->GraphicalUpdate(uMilliseconds);
            PrintChanges();
            for (m_uStepClock += uMilliseconds; m_uStepClock >= kStepMs; m_uStepClock -= kStepMs)
                m_pTranslator->LogicalUpdate(kStepMs);
        }
        if (m_uFrameLimit && GetFrameCount() >= m_uFrameLimit)
            Quit();
    }

private:
    static int32_t OnInputMessage(void* pSubscriber, Message* pMsg)
    {
        if (pMsg && pMsg->GetMsgId() == kMsgKeyboard)
        {
            const auto* pKey = static_cast<const KeyboardMessage*>(pMsg);
            if (pKey->IsPressed() && pKey->GetKey() == kScanCodeEscape)
                static_cast<InputMonitorApp*>(pSubscriber)->Quit();
        }
        return 0;
    }

    void PrintChanges()
    {
        bool bConnected = false, bChanged = false;
        int32_t nArgument = -1;
        while (m_pBinder->GetEvents(&bConnected, &bChanged, &nArgument))
            std::printf("inputmon: a device is %s%s\n", bConnected ? "connected" : "not connected",
                        bChanged ? " (changed)" : "");
        std::string line;
        for (uint32_t c = 0; c < InputSystem::GetChannelCount(); ++c)
        {
            float f = 0.0f;
            // The pointer's positions are never at rest: they are left out.
            const char* pszName = InputSystem::GetChannelName(c);
            if (std::strncmp(pszName, "PointerPos", 10) == 0 || std::strncmp(pszName, "PointerWorld", 12) == 0)
                continue;
            if (XSUCCEEDED(m_pBinder->GetValue(c, &f)) && f != 0.0f)
            {
                char sz[64];
                std::snprintf(sz, sizeof(sz), " %s=%.2f", pszName, static_cast<double>(f));
                line += sz;
            }
        }
        if (line == m_strLast)
            return;
        m_strLast = line;
        std::printf("inputmon:%s\n", line.empty() ? " (all at rest)" : line.c_str());
        std::fflush(stdout);
    }

    uint32_t m_uFrameLimit = 0;
    bool m_bBadOption = false;
    uint32_t m_uStepClock = 0;
    MonitorHooks m_Hooks;
    RawInputTranslator* m_pTranslator = nullptr;
    QorPtr<InputBinder> m_pBinder;
    MessageHandler m_EscapeNode;
    std::string m_strLast = "-";
};

int MonitorMain()
{
    InputMonitorApp app;
    const HRESULT hr = app.Start("Qor");
    if (app.HasBadOption())
    {
        app.Stop();
        return 2;
    }
    if (XFAILED(hr) || !app.HasWindow())
    {
        QorProgramError("no window could be opened; to run without a display, set SDL_VIDEODRIVER=offscreen");
        app.Stop();
        return 1;
    }
    app.StartInput();
    app.OnPreRun();
    app.Run();
    app.StopInput();
    app.Stop();
    std::printf("inputmon: %u frames\n", app.GetFrameCount());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QorProgram program;
    program.pszName = "inputmon";
    program.pfnRegisterClasses = &QorRegisterAllUnitClasses;
    program.pfnMain = &MonitorMain;
    return QorRunProgram(argc, argv, program);
}
