// Feeds arbitrary datum text to the binder loader (player saves hold
// binders). Every input loads or fails; whatever loaded is evaluated with
// the sources at extreme readings and no channel may ever read an infinity
// or a NaN, which would reach the GUI, replays and the network. Saving what
// loaded must work, and no datum may stay alive.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "script/ScriptDatum.h"

namespace
{
QorPtr<InputSource> g_apSources[4];

void Start()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    InputSystem::Init();
    UserMan::RegisterChannels();
    const char* const apszNames[4] = {"Keyboard", "Mouse", "GamePad0", "Pointer0"};
    QorPtr<InputDevice> pPointer = InputDevices::MakePointer();
    InputDevice* apDevices[4] = {InputSystem::FindDevice("Keyboard"), InputSystem::FindDevice("Mouse"),
                                 InputSystem::FindDevice("GamePad"), pPointer.Get()};
    for (uint32_t i = 0; i < 4; ++i)
    {
        g_apSources[i] = new InputSource(apszNames[i], apDevices[i]);
        InputSystem::AddSource(g_apSources[i].Get());
    }
}

void SetAll(float fValue)
{
    for (QorPtr<InputSource>& pSource : g_apSources)
        for (uint32_t i = 0; i < pSource->GetValueCount(); ++i)
            pSource->SetValue(i, fValue);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    Start();
    Script::Datum::Init();
    const int32_t nLive = Script::Datum::GetLiveCount();
    Script::Datum* pRoot =
        Script::Datum::LoadText(reinterpret_cast<const char*>(pData), static_cast<uint32_t>(nSize), "fuzz");
    if (pRoot)
    {
        QorPtr<InputBinder> pBinder(new InputBinder);
        const HRESULT hResult = InputBinder::Load(pBinder.Get(), pRoot);
        if (hResult != S_OK && hResult != E_FAIL)
            std::abort();
        pRoot->Release();
        for (float fReading : {0.0f, 1.0f, -1.0f, 0.5f, 3.0e38f, -3.0e38f, 1.0e-38f})
        {
            SetAll(fReading);
            for (uint32_t c = 0; c < pBinder->GetSize(); ++c)
            {
                float f = 0.0f;
                if (pBinder->GetValue(c, &f) != S_OK || !std::isfinite(f))
                    std::abort();
            }
        }
        Script::Datum* pSaved = pBinder->Save();
        if (!pSaved)
            std::abort();
        pSaved->Release();
    }
    if (Script::Datum::GetLiveCount() != nLive)
        std::abort();
    Script::Datum::Term();
    return 0;
}
