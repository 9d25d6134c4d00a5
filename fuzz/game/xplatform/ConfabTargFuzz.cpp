// Pages a session peer can shape, into an open confab target as if they
// came from its remotes or its own game. The input is a run of records: one
// selector byte (which remote sends the page, or the game; and whether the
// platform target says yes to reservations), then one page in the object
// byte form. The confab must never crash, must not change its lock or
// roaming for a page that a remote sent, and no page may outlive the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SocketFuzzSupport.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/ConfabTarg.h"
#include "xplatform/Targ/LooperTarg.h"

using namespace XPlatform;

namespace
{
// The session's forms, as the switch's configuration gives them.
const char c_szForms[] = "forms = {"
                         " ConfabRival = { RivalCode = kClassId_Uint64; RivalName = kClassId_String; }"
                         " TargetConfabData = { ConfabCode = kClassId_Uint64; ConfabAddr = kClassId_Uint64; }"
                         " ConfabData = { DeviceCode = kClassId_Uint64; ConfabCode = kClassId_Uint64;"
                         "   Invited = kClassId_Bool; ConfabRivalList = kClassId_Vector;"
                         "   TargetConfabData = kClassId_DataPage; }"
                         " ConfabLink = { SourceDeviceCode = kClassId_Uint64; TargetDeviceCode = kClassId_Uint64; }"
                         " ConfabDrop = { SourceDeviceCode = kClassId_Uint64; TargetDeviceCode = kClassId_Uint64; }"
                         " ConfabSync = { DeviceCode = kClassId_Uint64; }"
                         " ConfabDeviceKick = { SourceDeviceCode = kClassId_Uint64;"
                         "   TargetDeviceCode = kClassId_Uint64; }"
                         " ConfabLockReq = { YesNo = kClassId_Bool; }"
                         " ConfabRoamReq = { YesNo = kClassId_Bool; }"
                         " ConfabRivalKickReq = { RivalKick = kClassId_Uint64; RivalKicker = kClassId_Uint64; }"
                         " ConfabMatchMessage = { Message = kClassId_DataPage; }"
                         " ConfabRivalMessage = { RivalCode = kClassId_Uint64; Message = kClassId_DataPage; }"
                         " ConfabMasterSyn = { Master = kClassId_Bool; }"
                         " ConfabOpenAck = { Result = kClassId_Uint32; DeviceCode = kClassId_Uint64;"
                         "   Master = kClassId_Bool; Dialog = kClassId_DataPage; }"
                         " ConfabStopRst = { Result = kClassId_Uint32; Dialog = kClassId_DataPage; }"
                         " ConfabInsertRival = { RivalCode = kClassId_Uint64; DeviceCode = kClassId_Uint64;"
                         "   RivalName = kClassId_String; }"
                         " ConfabRemoveRival = { Result = kClassId_Uint32; RivalCode = kClassId_Uint64; }"
                         " TargetInsertRival = { RivalCode = kClassId_Uint64; DeviceCode = kClassId_Uint64;"
                         "   RivalName = kClassId_String; Invited = kClassId_Bool; }"
                         " TargetRemoveRival = { Result = kClassId_Uint32; RivalCode = kClassId_Uint64; }"
                         " ConfabReservationReq = { RivalCode = kClassId_Uint64; DeviceCode = kClassId_Uint64;"
                         "   Invited = kClassId_Bool; }"
                         " ConfabReservationRst = { RivalCode = kClassId_Uint64; }"
                         " TargetMessage;"
                         " TargetNote = TargetMessage { Text = kClassId_String; }"
                         "}";

// Codes of the simulated own device and session. LocalData puts them in every ConfabData page, and
// the session page made for each input repeats kConfab, so the two pages agree on the session.
constexpr uint64_t kDevice = 0x77;
constexpr uint64_t kConfab = 0x55;
constexpr uint64_t kOwnAddr = 1;

// A switch with no platform behind it: stopping reports done at once and signals do nothing. Pages
// queued for the main side stay there until Drain pops them.
class QuietSwitch final : public SwitchImpl
{
public:
    QuietSwitch(DataDictImpl* pDict, Script::Datum* pConfig) : SwitchImpl(pDict, pConfig) {}
    bool Stop() override { return true; }
    bool PollStopped() override { return true; }
    void SelectTarget(const char*, Script::Datum*) override {}
    Result Signal() override { return kResult_Success; }
};

// A peer that never answers: its remote stays pending.
class DeadSocket final : public SocketTarg
{
public:
    void OnDataSend(const uint8_t*, uint32_t, const uint8_t*, uint32_t) override {}
};

// Connects the own address through a loop-back and every other device to
// a socket that never answers; answers reservations as the input says.
class FuzzTarget final : public TargetImpl
{
public:
    // Answers the confab from inside the call: sockets are inserted and reservations settled
    // before Despatch returns. Forms it does not know are still reported as handled.
    bool Despatch(const Handle<DataPageImpl>& page) override
    {
        // pConfab is null while the confab's constructor runs and again during teardown; a page
        // that arrives then is dropped but counts as handled.
        if (!pConfab)
            return true;
        if (page->GetFormCode() == HashName("TargetConfabData"))
        {
            Handle<SocketTarg> socket(new LooperTarg);
            socket->SkipKeyDrawForTest();
            pConfab->InsertSocket(socket.Get());
        }
        else if (page->GetFormCode() == HashName("ConfabData") && uConnects < 4)
        {
            // The target is made anew for each input, so one input gets at most four dead sockets.
            // A fifth ConfabData page is accepted but brings no socket.
            ++uConnects;
            Handle<SocketTarg> socket(new DeadSocket);
            socket->SkipKeyDrawForTest();
            pConfab->InsertSocket(socket.Get());
        }
        else if (page->GetFormCode() == HashName("ConfabReservationReq"))
        {
            // Follows the top bit of the latest selector byte whose page was delivered; until the
            // first one, reservations are accepted.
            if (bRefuse)
                pConfab->RespondNo();
            else
                pConfab->RespondYes();
        }
        return true;
    }
    ConfabTarg* pConfab = nullptr;
    bool bRefuse = false;
    uint32_t uConnects = 0;
};

// The parts that do not depend on the input: keys, settings and page forms. They are built once
// and shared by all runs, so a run must leave them unchanged.
struct Fixture
{
    Fixture() : keys(SocketFuzz::MakeRememberingKeys())
    {
        pSettings = SocketFuzz::LoadSettings("s = { ib_send_window_size = 9; ib_recv_window_size = 9;"
                                             " socket_packet_size = 1200; sb_send_window_size = 2;"
                                             " sb_recv_window_size = 2; socket_recv_death = 5000;"
                                             " socket_send_delay = 1; socket_send_retry = 100;"
                                             " socket_lock_death = 3000; socket_send_preempt = true;"
                                             " socket_send_unack_max = 64; socket_send_sb_at_size = 0;"
                                             " socket_sync_delay = 0; socket_lock_delay = 0; }");
        pSwitchConfig = SocketFuzz::LoadSettings("s = { auto_bridge = false; }");
        Script::Datum* pForms = SocketFuzz::LoadSettings(c_szForms);
        dict = new DataDictImpl;
        // The forms may sit under a child named "forms" or be the loaded datum itself; both shapes
        // are taken.
        dict->LoadForms(pForms->Find("forms") ? pForms->Find("forms") : pForms, "Fuzz");
        pForms->Release();
    }
    QorPtr<IXCryptPriKey> keys;
    Script::Datum* pSettings = nullptr;
    Script::Datum* pSwitchConfig = nullptr;
    Handle<DataDictImpl> dict;
};

// Built on the first call and kept until the program ends.
Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

// Makes a new page on each call, so a caller may change its copy, as the set-up of the silent
// devices does with DeviceCode.
Handle<DataPageImpl> LocalData(DataDictImpl& dict)
{
    Handle<DataPageImpl> page = dict.CreatePage("ConfabData");
    page->MustSetUint64("DeviceCode", kDevice);
    page->MustSetUint64("ConfabCode", kConfab);
    HandleVector<ObjectImpl> list;
    Handle<DataPageImpl> rival = dict.CreatePage("ConfabRival");
    rival->MustSetUint64("RivalCode", 0x701);
    rival->MustSetText("RivalName", "Own");
    list.PushBack(Handle<ObjectImpl>(rival.Get()));
    page->MustSetVector("ConfabRivalList", list);
    return page;
}

// Lets go of each page before popping the next. A page left in the queue or in a handle would
// still count as live.
void Drain(SwitchImpl& sw)
{
    Handle<DataPageImpl> page;
    while (sw.PopMain(page))
        page.Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > 4096)
        return 0;
    Fixture& f = Get();
    // Taken after Get(), so that pages the fixture may hold belong to the baseline and not to this
    // input.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        // The inner block ends the handles to the switch, target, confab and stream before the
        // live pages are counted again.
        Handle<QuietSwitch> sw(new QuietSwitch(f.dict.Get(), f.pSwitchConfig));
        Handle<FuzzTarget> target(new FuzzTarget);
        sw->SetTarget(target.Get());
        Handle<DataPageImpl> where = f.dict->CreatePage("TargetConfabData");
        where->MustSetUint64("ConfabCode", kConfab);
        where->MustSetUint64("ConfabAddr", kOwnAddr);
        Handle<ConfabTarg> confab(
            new ConfabTarg(f.pSettings, f.dict.Get(), sw.Get(), LocalData(*f.dict), where, f.keys.Get()));
        target->pConfab = confab.Get();
        // Opening needs pumps and passing time. The clock is faked, so at most 40 pumps move it
        // 400 ticks without any real waiting.
        for (int i = 0; i < 40 && !confab->IsOpen(); ++i)
        {
            confab->Pump();
            g_nFakeTicks += 10;
        }
        // No input byte has been used yet, so a confab that is still closed here points to the
        // set-up or the confab, not to the input.
        if (!confab->IsOpen())
            std::abort();
        // Two more devices that never answer, so that pages can name them.
        for (uint64_t uDevice : {0x31u, 0x32u})
        {
            Handle<DataPageImpl> data = LocalData(*f.dict);
            // Only the device code differs: both devices keep the own session code and the own
            // rival 0x701, so the confab also meets a rival listed by several devices.
            data->MustSetUint64("DeviceCode", uDevice);
            confab->Despatch(data);
        }
        Drain(*sw);

        Handle<DataBuffImpl> stream(new DataBuffImpl(f.dict.Get()));
        size_t uAt = 0;
        uint32_t uPages = 0;
        // A record needs its selector and at least one byte after it. The limit of 64 counts every
        // object read, including those that are not pages.
        while (uAt + 1 < nSize && uPages < 64)
        {
            const uint8_t uSelect = pData[uAt++];
            // The reader is given everything after the selector, since a record carries no length
            // of its own. The cast is there because SetParts takes non-const pointers.
            uint8_t* pHead = const_cast<uint8_t*>(pData + uAt);
            stream->SetParts(pHead, pHead + (nSize - uAt), nullptr, nullptr);
            Handle<ObjectImpl> object;
            // Without a readable object the start of the next record is unknown, so the run of
            // records ends here.
            if (!stream->ReadObject(&object))
                break;
            // Moves past the object just read. With a selector at 0 and an object of 20 bytes, uAt
            // goes from 1 to 21, where the next selector lies.
            uAt += stream->GetTotal();
            ++uPages;
            Handle<DataPageImpl> page(object);
            // An object of another class has used up its bytes but cannot be delivered, so its
            // selector has no effect.
            if (!page)
                continue;
            target->bRefuse = (uSelect & 0x80) != 0;
            // The low three bits pick the sender. 0xC1 means refuse reservations, pump afterwards
            // and send from remote 1.
            const uint32_t uFrom = uSelect & 0x07;
            // The count is read for every record because earlier pages may have changed it. An
            // index past the last remote stands for the own game, which may lock the session.
            if (uFrom >= confab->GetRemoteCount())
                confab->Despatch(page);
            else
            {
                const bool bWasLocked = confab->IsLocked();
                const bool bWasRoaming = confab->IsRoaming();
                confab->Route(confab->GetRemote(uFrom), std::move(page));
                // Only the own game may lock the session or change roaming.
                if (bWasLocked != confab->IsLocked() || bWasRoaming != confab->IsRoaming())
                    std::abort();
            }
            // Time moves only with this bit, so several pages can arrive within one tick before
            // the confab is pumped.
            if (uSelect & 0x40)
            {
                confab->Pump();
                g_nFakeTicks += 10;
            }
            Drain(*sw);
        }
        // Gives pages whose selector asked for no pump at least one before teardown.
        confab->Pump();
        Drain(*sw);
        // The target outlives this handle to the confab, so its raw pointer is cleared first;
        // pages sent during teardown then stop at the null check in FuzzTarget::Despatch.
        target->pConfab = nullptr;
        confab.Reset();
        // Teardown may queue pages of its own, which must go before the count is compared.
        Drain(*sw);
    }
    if (DataPageImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
