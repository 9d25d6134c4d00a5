// The matron: the game-side end of the platform layer and the root of its
// method tree, once per process.
//
// It reads the layered configuration (the applet file, the matron file it
// names, the switch file, later the target file the bridge chooses), keeps
// every "data_forms" section in its one dictionary, starts the switch and
// routes every page that comes back: its own stop form, the game's inbox,
// the child method that claims a page, or the ticket whose id it carries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/SwitchImpl.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class DataDictImpl;

class MatronImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Matron;
    using Digest = std::array<uint8_t, 24>;

    MatronImpl();
    // Reports "m_Switch == 0" when the switch was never stopped (it is
    // stopped then, and the worker ends on its own).
    ~MatronImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // The applet configuration file; set once ("m_FileName.IsEmpty()").
    // Starts a new empty dictionary, configuration and applet data.
    void SetFileName(const char* pszPath);

    // The loading steps; false after the report when the configuration is
    // missing (nothing is then read through it).
    bool LoadAppletConfig(const char* pszPath);
    bool LoadSwitchConfig(const char* pszPath);
    bool LoadTargetConfig(const char* pszPath);
    // Moves every "__applet_data__" section of the source into the applet
    // datum under the path that leads to it.
    static void SplitConfig(Script::Datum* pSource, Script::Datum* pApplet);

    // Queues a page for the target with no ticket and signals the switch;
    // the caller's handle is emptied. False (the page dropped) without a
    // switch.
    bool Push(Handle<DataPageImpl>& page);
    // The first inbox page of the form into the handle; the handle and the
    // inbox are left alone when none waits.
    bool Recv(const char* pszFormName, Handle<DataPageImpl>& page);
    void PostToApplet(const Handle<DataPageImpl>& page);
    void LoadForms(const char* pszGroup, const Script::Datum* pForms);
    void RemoveForms(const char* pszGroup);

    bool Despatch(const Handle<DataPageImpl>& page) override;
    // Pages from the main pipe, the inbox compacted, tickets past their
    // deadline expired and dropped, the current step, the children.
    void Pump() override;

    // The tickets' side of Send.
    uint32_t NextGopherId();
    void ListGopher(const Handle<GopherImpl>& gopher);
    // A service that completes its own tickets takes them off the list.
    void UnlistGopher(const GopherImpl* pGopher);
    uint32_t GetGopherCount() const { return m_GopherCount; }
    // Only for tests that start the ticket counter elsewhere.
    void SetGopherCount(uint32_t uCount) { m_GopherCount = uCount; }
    uint32_t GetListedGophers() const { return static_cast<uint32_t>(m_Gophers.size()); }
    bool IsListed(const GopherImpl* pGopher) const;

    // Gives the matron a switch other than the one its configuration
    // starts (tests drive methods through a recording switch).
    void AttachSwitch(SwitchImpl* pSwitch) { m_Switch = pSwitch; }
    const Handle<SwitchImpl>& GetSwitch() const { return m_Switch; }
    bool IsAutoBridge() const { return m_AutoBridge != 0; }
    const Handle<DataDictImpl>& GetDataDict() const { return m_DataDict; }
    Script::Datum* GetConfig() const { return m_pConfig; }
    Script::Datum* GetAppletData() const { return m_pAppletData; }
    Script::Datum* GetSwitchList() const { return m_pSwitchList; }
    Script::Datum* GetTargetList() const { return m_pTargetList; }
    const Digest& GetAppletDigest() const { return m_AppletDigest; }
    const Digest& GetSwitchDigest() const { return m_SwitchDigest; }
    const Digest& GetTargetDigest() const { return m_TargetDigest; }
    // Pages waiting in the inbox.
    uint32_t GetInboxCount() const;

private:
    void Update_Born();
    void Update_Opening1();
    void Update_Open();
    void Update_Killing1();
    void DropPipes();
    void ResetData();

    std::string m_FileName;
    Script::Datum* m_pConfig = nullptr;
    Script::Datum* m_pAppletData = nullptr;
    Script::Datum* m_pSwitchList = nullptr;
    Script::Datum* m_pTargetList = nullptr;
    Digest m_AppletDigest{};
    Digest m_SwitchDigest{};
    Digest m_TargetDigest{};
    Handle<SwitchImpl> m_Switch;
    uint8_t m_AutoBridge = 0;
    Handle<DataDictImpl> m_DataDict;
    uint32_t m_StopRstForm = 0;
    uint32_t m_AppletMsgForm = 0;
    uint32_t m_VkInputOpenReqForm = 0;
    uint32_t m_VkInputDataDenForm = 0;
    uint32_t m_VkInputKillReqForm = 0;
    uint32_t m_GopherCount = 0;
    std::vector<Handle<GopherImpl>> m_Gophers;
    std::vector<Handle<DataPageImpl>> m_Inbox;
};
} // namespace XPlatform
