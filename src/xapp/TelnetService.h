// The engine service that runs the telnet service console: its birth starts
// the server, each update (every 100 ms) serves the clients, and its
// destruction shuts the server down. One instance at a time.
#pragma once

#include "xapp/BaseTask.h"

inline constexpr GUID CLSID_TelnetService = {0x40087A63, 0x6305, 0x4C6A, {0xAF, 0xDD, 0xB6, 0xDC, 0xD1, 0xBA, 0x57, 0x67}};

class TelnetService : public Service
{
    QOR_DECLARE_TASK_CLASS(TelnetService, XServiceClass)
public:
    static constexpr int32_t kUpdateMilliseconds = 100;

    TelnetService();
    ~TelnetService() override;

    HRESULT HandleMessage(Message* pMsg) override;
    int32_t Update(uint32_t uTime) override;
    int32_t LogicalUpdate(uint32_t uTime) override { return Update(uTime); }

    static TelnetService* c_pTheInstance;
};
