#include "support/LogCapture.h"

#include "xbase/Logging.h"
#include "xbase/XLogStream.h"

namespace
{
template <class F>
void ForEachFanOut(F f)
{
    for (XLogGroup eGroup : {kLogGroupEngine, kLogGroupApplication})
        for (XLogLevel eLevel : {kLogLevelWarning, kLogLevelError})
            if (XMultiStream* pFanOut = QorGetLogLevelStream(eGroup, eLevel))
                f(pFanOut);
}
} // namespace

LogCapture::LogCapture()
{
    if (!QorIsLogRunning())
    {
        QorLogInit();
        m_bStartedLogging = true;
    }
    ForEachFanOut([this](XMultiStream* p) { p->AddStream(&m_Capture); });
}

LogCapture::~LogCapture()
{
    ForEachFanOut([this](XMultiStream* p) { p->RemoveStream(&m_Capture); });
    if (m_bStartedLogging)
        QorLogShutdown();
}
