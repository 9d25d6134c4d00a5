/*
 * Start aims a frame counter at the pulse's length; each Tick then moves it one frame, lets the
 * mode decide what follows an arrival, and refreshes the value.
 */
#include "grubs/Hud/HudPulser.h"

#include <cmath>

#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

uint32_t Now()
{
    TaskMan* pTasks = TaskMan::GetInstance();
    return pTasks ? pTasks->GetTime() : 0;
}
} // namespace

void HudPulser::Start(int32_t nMode, int32_t nLength, float fSeconds)
{
    // m_Current is kept, so a restart goes on from the frame reached.
    m_Length = m_Target = nLength > 0 ? nLength : 1;
    m_fStep = kPi / static_cast<float>(m_Length);
    m_Mode = nMode;
    m_Deadline = nMode == kMode_Until ? Now() + static_cast<uint32_t>(fSeconds * 1000.0f) : 0;
}

void HudPulser::Tick()
{
    if (m_Deadline != 0 && Now() >= m_Deadline)
    {
        m_Deadline = 0;
        m_Target = 0;
        m_Mode = kMode_Finish;
    }
    // Taken before the move, so a turn comes one tick after the arrival: with length 3, kMode_Once
    // reaches 3 on tick 3, turns on tick 4 and is back at 0 on tick 7.
    const bool bAtTarget = m_Current == m_Target;
    if (m_Current < m_Target)
        ++m_Current;
    else if (m_Current > m_Target)
        --m_Current;
    if (bAtTarget)
        switch (m_Mode)
        {
        case kMode_Idle:
            break;
        case kMode_Finish:
            m_Mode = kMode_Idle;
            break;
        case kMode_Once:
            m_Target = m_Current == m_Length ? 0 : m_Length;
            m_Mode = kMode_Finish;
            break;
        case kMode_Until:
        case kMode_Forever:
            m_Target = m_Target == 0 ? m_Length : 0;
            break;
        default:
            QOR_CHECK(false, "false && \"unhandled state in HudPulser\"");
            break;
        }
    // With length 3, frames 1, 2 and 3 give 0.25, 0.75 and 1.
    m_fValue = m_Current != 0 ? (1.0f - std::cos(m_fStep * static_cast<float>(m_Current))) / 2.0f : 0.0f;
}
