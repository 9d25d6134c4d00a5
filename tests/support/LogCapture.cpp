/*
 * Hooks one capture stream into the log's fan-out for each group and level while the object lives.
 * Attaching and detaching use the same stored flag, so both cover the same levels.
 */
#include "support/LogCapture.h"

#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
template <class F>
void ForEachFanOut(bool bInfo, F f)
{
    for (XLogGroup eGroup : {kLogGroupEngine, kLogGroupApplication})
        for (XLogLevel eLevel : {kLogLevelInfo, kLogLevelWarning, kLogLevelError})
            if (bInfo || eLevel != kLogLevelInfo)
                if (XMultiStream* pFanOut = QorGetLogLevelStream(eGroup, eLevel))
                    f(pFanOut);
}
} // namespace

LogCapture::LogCapture(bool bInfo) : m_bInfo(bInfo)
{
    if (!QorIsLogRunning())
    {
        QorLogInit();
        m_bStartedLogging = true;
    }
    ForEachFanOut(m_bInfo, [this](XMultiStream* p) { p->AddStream(&m_Capture); });
}

LogCapture::~LogCapture()
{
    // Unhooked before any shutdown, because the fan-outs were given a pointer to a member that is
    // about to die.
    ForEachFanOut(m_bInfo, [this](XMultiStream* p) { p->RemoveStream(&m_Capture); });
    if (m_bStartedLogging)
        QorLogShutdown();
}
