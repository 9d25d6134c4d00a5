#include "xplatform/Targ/Mswin/Steam/PersistSteam.h"

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
void PersistSteam::Attach(SwitchImpl* pSwitch, OnlineSteam* pOnline)
{
    m_pSwitch = pSwitch;
    m_pOnline = pOnline;
}

bool PersistSteam::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    struct Reply
    {
        ServiceForm eRequest;
        const char* pszAck;
        Result uResult;
    };
    // The store itself is open while the target runs (a failed open would
    // send the game round its recovery, signing out and in again); only
    // the file requests fail until the service keeps files.
    static const Reply c_aReplies[] = {{kForm_StorageOpenReq, "StorageOpenAck", kResult_Running},
                                       {kForm_StorageEnumReq, "StorageEnumAck", kResult_Failure},
                                       {kForm_StorageLoadReq, "StorageLoadAck", kResult_Failure},
                                       {kForm_StorageSaveReq, "StorageSaveAck", kResult_Failure}};
    for (const Reply& reply : c_aReplies)
    {
        if (!IsForm(*page, reply.eRequest))
            continue;
        Handle<DataPageImpl> ack = CreatePage(reply.pszAck);
        if (QOR_CHECK(ack, "DataForm != 0"))
        {
            uint32_t uGophid = 0;
            if (page->GetUint32("Gophid", uGophid) == kResult_Success)
                ack->MustSetUint32("Gophid", uGophid);
            ack->MustSetUint32("Result", reply.uResult);
            if (m_pSwitch)
                m_pSwitch->PostToMethods(ack);
        }
        return true;
    }
    return false;
}
} // namespace XPlatform
