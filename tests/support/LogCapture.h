// Keeps every warning and error line logged while it lives (both channel
// groups), and the information lines too when asked, starting logging for
// that time when it was not running.
#pragma once

#include <string>

#include "support/CaptureStream.h"

class LogCapture
{
public:
    explicit LogCapture(bool bInfo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Text() const { return m_Capture.Text(); }
    bool Saw(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    CaptureStream m_Capture;
    bool m_bStartedLogging = false;
    bool m_bInfo = false;
};
