// Feeds arbitrary text to the input script reader. Every input reads or
// fails; whatever read must hold only in-range players, known channels,
// finite bounded values and steps that never go down, and playing it
// through a source must stay within the sources.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grubs/Input/InputScript.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        s_bStarted = true;
        InputSystem::Init();
        UserMan::RegisterChannels();
    }
    if (nSize > 1u << 20)
        return 0;
    std::vector<InputScript::Event> events;
    XString error;
    if (!InputScript::Parse(pData, static_cast<uint32_t>(nSize), &events, &error))
        return 0;
    uint32_t uLast = 0;
    for (const InputScript::Event& e : events)
    {
        if (e.uStep < uLast || e.uStep > InputScript::kMaxStep || e.uPlayer >= UserMan::kMaxPeeps ||
            e.uChannel >= InputSystem::GetChannelCount() || !std::isfinite(e.fValue) ||
            std::fabs(e.fValue) > InputScript::kMaxMagnitude)
            std::abort();
        uLast = e.uStep;
    }
    InputScript::Source source;
    if (!source.Start(events, UserMan::kMaxPeeps))
        std::abort();
    source.Step(InputScript::kMaxStep);
    if (!source.IsDone())
        std::abort();
    return 0;
}
