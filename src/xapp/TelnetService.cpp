#include "xapp/TelnetService.h"

#include "xapp/Message.h"
#include "xapp/TelnetObject.h"
#include "xapp/XAppUnit.h"

QOR_IMPLEMENT_TASK_CLASS(TelnetService, Service, XServiceClass, &CLSID_TelnetService, &g_XAppUnit)

TelnetService* TelnetService::c_pTheInstance = nullptr;

TelnetService::TelnetService()
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

TelnetService::~TelnetService()
{
    TelnetObject::Shutdown();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

HRESULT TelnetService::HandleMessage(Message* pMsg)
{
    if (pMsg && pMsg->GetMsgId() == kMsgTaskBirth)
    {
        if (Service::HandleMessage(pMsg) < 0)
            return E_FAIL;
        if (!TelnetObject::IsInitialised())
            TelnetObject::Init();
        return S_OK;
    }
    return Service::HandleMessage(pMsg);
}

int32_t TelnetService::Update(uint32_t uTime)
{
    TelnetObject::Update();
    return kUpdateMilliseconds;
}
