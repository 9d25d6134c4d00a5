// A synchronisation machine fed pages a peer shaped. The machine (device 1)
// and one peer (device 2) are the session's members; the input is a run of
// records, each one byte choosing the form, who brought the page (the peer,
// the machine itself, a device outside the session) and whether a logical
// step follows, then the page's fields. The machine's own pages come back
// to it as the session sends them. Whatever the pages say, the machine
// never writes outside its snapshot's parts, never makes a part larger than
// the snapshot's cap, and never keeps more than one page a member of an
// exchange.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Online/NetSync.h"
#include "support/FuzzBytes.h"
#include "support/PlatformForms.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

using XPlatform::Docket;

namespace
{
// Each input record may queue one page in Link's inbox and may then run logical steps. In a step
// the machine pumps, taking pages from that inbox by form and sending its own back into it, and
// Hooks then carries out the save or load still pending. Link and Hooks stand in for the session
// and the game around the machine, while Cursor and MakePage turn input bytes into pages. The loop
// checks the machine's state after each record, whether or not it stepped.
constexpr uint64_t kSelf = 1;
constexpr uint64_t kPeer = 2;
constexpr uint64_t kStranger = 3;

XPlatform::DataDictImpl* Dict()
{
    return PlatformForms::LoadOnceOrAbort(QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt");
}

class Link final : public NetSession
{
public:
    Docket CreatePage(const char* pszForm) const override { return Docket(Dict()->CreatePage(pszForm)); }
    void Send(Docket& page) const override
    {
        // Receive dereferences every queued page, so an empty docket must not enter the inbox.
        if (page.Get())
            m_Inbox.push_back({page, kSelf});
        // The caller's docket is emptied even when nothing was queued.
        page = Docket();
    }
    bool Receive(const char* pszForm, Docket& page, uint64_t* puSourceDevice) const override
    {
        // The oldest page of the asked form wins. Pages of other forms ahead of it stay queued in
        // their order.
        const uint32_t uCode = XPlatform::HashName(pszForm);
        for (auto it = m_Inbox.begin(); it != m_Inbox.end(); ++it)
            if (it->page.Get()->GetFormCode() == uCode)
            {
                // Page and sender are copied out before the erase, which destroys the entry and
                // invalidates the iterator.
                page = it->page;
                *puSourceDevice = it->uFrom;
                m_Inbox.erase(it);
                return true;
            }
        return false;
    }
    bool IsMaster() const override { return true; }
    uint64_t GetMasterDeviceCode() const override { return kSelf; }
    uint64_t GetDeviceCode() const override { return kSelf; }
    // kStranger is left out, so its pages come from a non-member. The two codes here are also why
    // the main loop allows at most two dockets.
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override { codes = {kSelf, kPeer}; }
    std::vector<XPlatform::Rival> GetRivals() const override { return {}; }
    uint32_t GetChangeCount() const override { return 0; }
    XPlatform::Result GetResult() const override { return m_Result; }
    void Fail(XPlatform::Result uResult) const override { m_Result = uResult; }
    float GetSendRate() const override { return 0.0f; }
    void SetRoam(bool) const override {}
    void SetLock(bool) const override {}
    void SetMatchData(const Docket&) const override {}

    struct Waiting
    {
        Docket page;
        uint64_t uFrom;
    };
    // Mutable because the session interface's const methods, Send, Receive and Fail, change these
    // fields.
    mutable std::deque<Waiting> m_Inbox;
    mutable XPlatform::Result m_Result = XPlatform::kResult_Running;
};

// The machine's state: saved into the snapshot at the end of a step,
// restored from it when its checksums hold.
struct Hooks final : NetSyncHooks
{
    void RequestSave(DataSnapshot& rSnapshot, uint16_t) override
    {
        // There is one pending slot for both kinds, so a later request replaces an earlier one not
        // yet served.
        pPending = &rSnapshot;
        bSave = true;
    }
    void RequestLoad(DataSnapshot& rSnapshot) override
    {
        pPending = &rSnapshot;
        bSave = false;
    }
    bool IsQueued(const DataSnapshot& rSnapshot) override { return pPending == &rSnapshot; }
    void ReportDesyncs(const char*) override {}
    // A counter instead of real randomness, so the same input replays the same run: with the
    // counter at 5 and n of 3 it gives 2. A bound of zero or less gives 0 and leaves the counter
    // alone.
    int32_t RandInt(int32_t n) override { return n > 0 ? static_cast<int32_t>(uRandom++ % static_cast<uint32_t>(n)) : 0; }

    // Serves the pending request after the pump, so IsQueued stays true for the rest of the step
    // that asked.
    void EndStep()
    {
        if (!pPending)
            return;
        DataSnapshot& snap = *pPending;
        pPending = nullptr;
        if (bSave)
        {
            snap.ResizeData(static_cast<uint32_t>(data.size()));
            snap.WriteData(0, data.data(), static_cast<uint32_t>(data.size()));
            snap.ResizeLand(static_cast<uint32_t>(land.size()));
            snap.WriteLand(0, land.data(), static_cast<uint32_t>(land.size()));
            // The checksums are taken from the snapshot's own bytes after both writes, land first
            // and data second, and the load branch compares against them.
            snap.TakeChecksums(DataSnapshot::Crc32(snap.GetLand(), snap.GetLandSize()),
                               DataSnapshot::Crc32(snap.GetData(), snap.GetSnapSize()));
        }
        else if (DataSnapshot::Crc32(snap.GetData(), snap.GetSnapSize()) == snap.GetDataCrc() &&
                 DataSnapshot::Crc32(snap.GetLand(), snap.GetLandSize()) == snap.GetLandCrc())
        {
            // The restored data may differ in length from the first 3000 bytes, and the next save
            // then takes the new length. An empty land part leaves the old land in place.
            data.assign(snap.GetData(), snap.GetData() + snap.GetSnapSize());
            if (snap.GetLandSize())
                land.assign(snap.GetLand(), snap.GetLand() + snap.GetLandSize());
        }
    }

    DataSnapshot* pPending = nullptr;
    bool bSave = false;
    uint32_t uRandom = 0;
    std::vector<uint8_t> data = std::vector<uint8_t>(3000, 0x5A);
    std::vector<uint8_t> land = std::vector<uint8_t>(2100, 0xA5);
};

struct Cursor : FuzzBytes
{
    using FuzzBytes::FuzzBytes;
    // Small sizes and offsets mostly, any value now and then.
    uint32_t Size()
    {
        // Kinds 0 to 199 give multiples of 37 up to 7363, kinds 200 to 249 give 0 to 2 bytes past
        // a multiple of 1024, and the remaining six give a full word.
        const uint8_t uKind = Byte();
        if (uKind < 200)
            return uint32_t(uKind) * 37;
        if (uKind < 250)
            return uint32_t(Byte()) * 1024 + Byte() % 3;
        return Word();
    }
    uint64_t Device()
    {
        // The code written into a page is drawn apart from the sender queued with it, so a page
        // can name a device that did not bring it.
        const uint8_t uKind = Byte() % 4;
        return uKind == 0 ? kSelf : uKind == 1 ? kPeer : uKind == 2 ? kStranger : (uint64_t(Word()) << 32 | Word());
    }
    XtsVector<char> Bytes(uint32_t uMax)
    {
        XtsVector<char> bytes;
        // Two bytes make a length of 0 to 2047, folded into 0 to uMax inclusive: with uMax at
        // 1100, 2047 becomes 946.
        const uint32_t uLength = (uint32_t(Byte()) << 3 | Byte() % 8) % (uMax + 1);
        char* pOut = bytes.SetSize(uLength);
        for (uint32_t i = 0; i < uLength; ++i)
            pOut[i] = static_cast<char>(Byte());
        return bytes;
    }
};

// The order must match the cases in MakePage. The last form, index 6, takes the default case and
// carries no fields.
const char* const c_apForms[] = {"SyncTest", "Ballot", "LandSync", "DataSync", "BuffHash", "BuffData", "BuffStop"};

// uForm must be below 7, as it indexes the table unchecked. Fields draw from the input in the
// order written, so reordering them changes what a stored input means.
Docket MakePage(Cursor& c, uint32_t uForm)
{
    Docket page(Dict()->CreatePage(c_apForms[uForm]));
    switch (uForm)
    {
    case 0:
        page.SetUint64("DeviceCode", c.Device());
        page.SetUint32("StateHash", c.Word());
        page.SetUint32("Bribe", c.Word());
        break;
    case 1:
        page.SetUint64("DeviceCode", c.Device());
        page.SetUint64("Elect", c.Device());
        page.SetUint32("Bribe", c.Word());
        break;
    case 2:
        page.SetUint64("DeviceCode", c.Device());
        page.SetUint32("LandSize", c.Size());
        page.SetUint32("LandHash", c.Word());
        break;
    case 3:
        page.SetUint64("DeviceCode", c.Device());
        page.SetUint32("DataSize", c.Size());
        page.SetUint32("DataHash", c.Word());
        break;
    case 4:
        page.SetUint64("DeviceCode", c.Device());
        page.SetBuffer("Hash", c.Bytes(2047));
        break;
    case 5:
        page.SetUint32("Offs", c.Size());
        page.SetBuffer("Data", c.Bytes(1100));
        break;
    default:
        break;
    }
    return page;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Cursor c{pData, uSize};
    auto link = std::make_shared<Link>();
    Hooks hooks;
    NetSync::State state;
    state.pHooks = &hooks;
    // The machine is handed a local state, so this comes before the first Kick and is undone
    // before returning.
    NetSync::SetState(&state);
    NetSync::Kick(link, (c.Byte() & 1) != 0);
    uint32_t uSteps = 0;
    // The limit is tested between records only, so a record begun at 1999 steps can still run four
    // and end at 2003.
    while (c.n && uSteps < 2000)
    {
        // Bits 0 to 2 pick the form, 3 and 4 the sender, 5 asks for steps and 6 and 7 give their
        // number less one. 0xF9 queues a Ballot from the stranger and runs four steps.
        const uint8_t uSelect = c.Byte();
        const uint32_t uForm = (uSelect & 7) % 8;
        if (uForm < 7)
        {
            const uint64_t uFrom = (uSelect & 0x18) == 0x18 ? kStranger : (uSelect & 0x10) ? kSelf : kPeer;
            link->m_Inbox.push_back({MakePage(c, uForm), uFrom});
        }
        // Without the step bit pages pile up, so several can wait for one pump. Form 7 queues
        // nothing and always steps.
        if ((uSelect & 0x20) || uForm == 7)
        {
            const int nSteps = 1 + (uSelect >> 6);
            for (int i = 0; i < nSteps; ++i, ++uSteps)
            {
                NetSync::Pump();
                hooks.EndStep();
                // An idle machine is started again so the remaining input still reaches it, unless
                // Fail has stored another result. Bit 6 also counts towards the steps, so the flag
                // is true just for runs of two or four.
                if (NetSync::IsIdle() && link->m_Result == XPlatform::kResult_Running)
                    NetSync::Kick(link, (uSelect & 0x40) != 0);
            }
        }
        // One page per member at most is kept of an exchange.
        if (state.snapshot.GetSnapSize() > DataSnapshot::kMaxPartSize ||
            state.snapshot.GetLandSize() > DataSnapshot::kMaxPartSize || state.dockets.size() > 2)
            std::abort();
    }
    // Done runs while the state is still set. The pointer is then cleared because state and hooks
    // end with this call.
    NetSync::Done();
    NetSync::SetState(nullptr);
    return 0;
}
