#include "grubs/Hud/LogicalGuiInputFeed.h"

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "xbase/XDebug.h"

namespace
{
// The values of the step kept for the flush, and the levels already sent.
class FeedTarget : public InputTarget
{
public:
    void SetInput(int32_t nChannel, float fValue) override
    {
        if (nChannel >= 0 && nChannel < static_cast<int32_t>(InputSystem::kChannelLimit))
            m_afValues[nChannel] = fValue;
    }
    void Clear()
    {
        for (uint32_t c = 0; c < InputSystem::kChannelLimit; ++c)
        {
            m_afValues[c] = 0.0f;
            m_afSent[c] = 0.0f;
            m_anLevels[c] = 0;
        }
    }

    float m_afValues[InputSystem::kChannelLimit] = {};
    float m_afSent[InputSystem::kChannelLimit] = {};
    int8_t m_anLevels[InputSystem::kChannelLimit] = {};
};

QorPtr<FeedTarget> g_pFeed;
uint32_t g_uFeedPeep = UserMan::kInvalidPeep;

// Presses at 0.9 either way; +1 lasts while v > 0.1 and -1 while v <= -0.1.
int8_t NextLevel(float v, int8_t nLast)
{
    if (v <= -0.9f && nLast != -1)
        return -1;
    if (v >= 0.9f && nLast != 1)
        return 1;
    if (nLast == 1)
        return v > 0.1f ? 1 : 0;
    if (nLast == -1)
        return v <= -0.1f ? -1 : 0;
    return 0;
}

// True when the player still holds the feed among its targets.
bool HeldBy(uint32_t uPeep)
{
    for (uint32_t u = 0; u < UserMan::kMaxTargets; ++u)
        if (UserMan::GetTarget(uPeep, u) == g_pFeed.Get())
            return true;
    return false;
}

void Send(int32_t nType, uint32_t uChannel, float fValue, uint32_t uUser)
{
    const PropertyInputEvent event = {nType, static_cast<int32_t>(uChannel), fValue};
    LogicalGuiInput::Dispatch(event, uUser);
}
} // namespace

namespace LogicalGuiInput
{
void SetFeedPeep(uint32_t uPeep)
{
    // The user manager's end drops every player's targets: a feed whose
    // player went with it has nothing to take back (the program stops the
    // feed after the user manager).
    if (g_pFeed && g_uFeedPeep < UserMan::kMaxPeeps && HeldBy(g_uFeedPeep))
        UserMan::RemoveTarget(g_pFeed.Get(), g_uFeedPeep);
    g_uFeedPeep = UserMan::kInvalidPeep;
    if (uPeep >= UserMan::kMaxPeeps)
    {
        g_pFeed = nullptr;
        return;
    }
    if (!g_pFeed)
        g_pFeed = QorPtr<FeedTarget>(new FeedTarget);
    g_pFeed->Clear();
    UserMan::AddTarget(g_pFeed.Get(), uPeep);
    g_uFeedPeep = uPeep;
}

uint32_t GetFeedPeep()
{
    return g_uFeedPeep;
}

void FlushFeed()
{
    if (!g_pFeed || g_uFeedPeep >= UserMan::kMaxPeeps)
        return;
    const int32_t nUser = UserMan::GetGuiUser(g_uFeedPeep);
    if (nUser < 0)
        return;
    const uint32_t uUser = static_cast<uint32_t>(nUser);
    FeedTarget& rFeed = *g_pFeed;
    const uint32_t uCount = InputSystem::GetChannelCount();
    // Looked up once a step: by name per channel they took a tenth of a
    // scripted match's time.
    bool abAnalog[InputSystem::kChannelLimit] = {};
    UserMan::MarkAnalogChannels(abAnalog, InputSystem::kChannelLimit);
    for (uint32_t c = 0; c < uCount && c < InputSystem::kChannelLimit; ++c)
    {
        const float v = rFeed.m_afValues[c];
        const float d = v - rFeed.m_afSent[c];
        const bool bMoved = d * d >= 0.00000001f;
        rFeed.m_afSent[c] = v;
        const int8_t nLast = rFeed.m_anLevels[c];
        const int8_t nLevel = abAnalog[c] ? 0 : NextLevel(v, nLast);
        rFeed.m_anLevels[c] = nLevel;
        if (nLevel == nLast)
        {
            if (bMoved)
                Send(kInputEvent_Value, c, v, uUser);
        }
        else if (nLevel == 0)
        {
            Send(kInputEvent_LevelReleased, c, v, uUser);
            Send(nLast > 0 ? kInputEvent_ClickPositive : kInputEvent_ClickNegative, c, v, uUser);
        }
        else
            Send(nLevel > 0 ? kInputEvent_LevelPositive : kInputEvent_LevelNegative, c, v, uUser);
    }
}

void Update(uint32_t Step)
{
    Pump(Step);
    FlushFeed();
}
} // namespace LogicalGuiInput
