// A session of the tests' own for network time and synchronisation: every
// page sent reaches every member, the sender included, in each sender's
// order, stamped with the sending member's device; the test chooses when
// pages are delivered and how senders interleave, and which members are
// present. Pages are made from the project's switch file. Also fake clocks
// that the test sets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Online/NetDots.h"
#include "grubs/Online/NetSeams.h"
#include "grubs/Online/NetSession.h"
#include "support/PlatformForms.h"
#include "support/TestPaths.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

namespace NetFake
{
inline XPlatform::Handle<XPlatform::DataDictImpl> SwitchDict()
{
    XPlatform::Handle<XPlatform::DataDictImpl> dict = PlatformForms::Load(QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt");
    EXPECT_TRUE(dict.Get());
    return dict.Get() ? dict : XPlatform::Handle<XPlatform::DataDictImpl>(new XPlatform::DataDictImpl);
}

struct Net;

class Link final : public NetSession
{
public:
    Link(Net& net, uint64_t uDevice) : m_Net(net), m_Device(uDevice) {}

    XPlatform::Docket CreatePage(const char* pszForm) const override;
    void Send(XPlatform::Docket& page) const override
    {
        if (page.Get())
        {
            m_Outbox.push_back(page);
            m_Sent.push_back(page);
        }
        page = XPlatform::Docket();
    }
    bool Receive(const char* pszForm, XPlatform::Docket& page, uint64_t* puSourceDevice) const override
    {
        const uint32_t uCode = XPlatform::HashName(pszForm);
        for (auto it = m_Inbox.begin(); it != m_Inbox.end(); ++it)
            if (it->page.Get()->GetFormCode() == uCode)
            {
                page = it->page;
                *puSourceDevice = it->uFrom;
                m_Inbox.erase(it);
                return true;
            }
        return false;
    }
    bool IsMaster() const override { return false; }
    uint64_t GetMasterDeviceCode() const override { return 0; }
    uint64_t GetDeviceCode() const override { return m_Device; }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override;
    std::vector<XPlatform::Rival> GetRivals() const override { return {}; }
    uint32_t GetChangeCount() const override { return 0; }
    XPlatform::Result GetResult() const override { return m_Result; }
    void Fail(XPlatform::Result uResult) const override
    {
        m_Failures.push_back(uResult);
        m_Result = uResult;
    }
    float GetSendRate() const override { return m_fSendRate; }
    void SetRoam(bool) const override {}
    void SetLock(bool) const override {}
    void SetMatchData(const XPlatform::Docket&) const override {}

    // Puts a page in this member's inbox as if the device had sent it.
    void Inject(const XPlatform::Docket& page, uint64_t uFrom) { m_Inbox.push_back({page, uFrom}); }
    // Pages of the form this member sent.
    size_t SentCount(const char* pszForm) const
    {
        const uint32_t uCode = XPlatform::HashName(pszForm);
        return static_cast<size_t>(std::count_if(m_Sent.begin(), m_Sent.end(), [uCode](const XPlatform::Docket& page)
                                                 { return page.Get()->GetFormCode() == uCode; }));
    }

    struct Waiting
    {
        XPlatform::Docket page;
        uint64_t uFrom;
    };
    mutable std::deque<XPlatform::Docket> m_Outbox;
    mutable std::deque<Waiting> m_Inbox;
    mutable std::vector<XPlatform::Docket> m_Sent;
    mutable std::vector<XPlatform::Result> m_Failures;
    mutable XPlatform::Result m_Result = XPlatform::kResult_Running;
    float m_fSendRate = 0.0f;

private:
    Net& m_Net;
    uint64_t m_Device;
};

struct Net
{
    Net() : dict(SwitchDict()) {}

    std::shared_ptr<Link> Add(uint64_t uDevice)
    {
        links.push_back(std::make_shared<Link>(*this, uDevice));
        present.push_back(uDevice);
        return links.back();
    }
    // Delivers every member's sent pages to every present member, the
    // sender's own included, one sender after another in the given order
    // (by default the order they joined).
    void Deliver(const std::vector<size_t>& order = {}) { DeliverEach({}, order); }
    // The same with an order of senders for each receiver (a receiver
    // without one takes the common order): each machine sees the senders
    // interleave its own way, each sender's pages still in order.
    void DeliverEach(const std::vector<std::vector<size_t>>& orders, const std::vector<size_t>& common = {})
    {
        std::vector<size_t> all = common;
        if (all.empty())
            for (size_t i = 0; i < links.size(); ++i)
                all.push_back(i);
        std::vector<std::vector<XPlatform::Docket>> sent(links.size());
        for (size_t i = 0; i < links.size(); ++i)
        {
            // A member that left is heard no more.
            if (!IsPresent(links[i]->GetDeviceCode()))
                links[i]->m_Outbox.clear();
            for (const XPlatform::Docket& page : links[i]->m_Outbox)
            {
                if (tamper)
                    for (const XPlatform::Docket& out : tamper(i, page))
                        sent[i].push_back(out);
                else
                    sent[i].push_back(page);
            }
            links[i]->m_Outbox.clear();
        }
        for (size_t r = 0; r < links.size(); ++r)
        {
            Link& to = *links[r];
            if (!IsPresent(to.GetDeviceCode()))
                continue;
            for (const size_t i : (r < orders.size() && !orders[r].empty()) ? orders[r] : all)
                for (const XPlatform::Docket& page : sent[i])
                    to.m_Inbox.push_back({page, links[i]->GetDeviceCode()});
        }
    }
    XPlatform::Docket Make(const char* pszForm) { return XPlatform::Docket(dict->CreatePage(pszForm)); }
    bool IsPresent(uint64_t uDevice) const { return std::find(present.begin(), present.end(), uDevice) != present.end(); }
    void Leave(uint64_t uDevice) { present.erase(std::remove(present.begin(), present.end(), uDevice), present.end()); }

    XPlatform::Handle<XPlatform::DataDictImpl> dict;
    std::vector<std::shared_ptr<Link>> links;
    // Replaces each page a member sends with the pages returned (none: the
    // page is lost), before any member sees it.
    std::function<std::vector<XPlatform::Docket>(size_t uSender, const XPlatform::Docket& page)> tamper;
    std::vector<uint64_t> present;
};

inline XPlatform::Docket Link::CreatePage(const char* pszForm) const
{
    return XPlatform::Docket(m_Net.dict->CreatePage(pszForm));
}

inline void Link::GetDeviceCodes(std::vector<uint64_t>& codes) const
{
    codes = m_Net.present;
}

// Clocks the test moves, with what was asked of them.
struct Clocks final : NetClocks
{
    bool GetGameTime(uint32_t& uTime) override
    {
        uTime = uGame;
        return bTaskMan;
    }
    uint32_t GetRealTime() override { return uReal; }
    void SetTimeScale(float fScale) override { scales.push_back(fScale); }
    void PauseInGameTime() override { ++nPauses; }
    void ResumeInGameTime() override { ++nResumes; }
    void SetInGameTimeMode(uint32_t uMode) override { modes.push_back(uMode); }

    uint32_t uGame = 0;
    uint32_t uReal = 0;
    bool bTaskMan = true;
    std::vector<float> scales;
    int nPauses = 0;
    int nResumes = 0;
    std::vector<uint32_t> modes;
};

// The waiting indicator's backend as a record of what it was told.
struct Dots final : NetDotsBackend
{
    bool Create() override
    {
        ++nCreated;
        return true;
    }
    void Release() override { ++nReleased; }
    std::string LookupText(const char* pszKey) override { return std::string("[") + pszKey + "]"; }
    void SetText(const std::string& utf8) override { text = utf8; }
    float GetTextWidth() override { return fWidth; }
    void SetVisible(bool bVisible) override { bShown = bVisible; }
    void SetTextColours(uint32_t uFront, uint32_t uBack) override
    {
        uTextColour = uFront;
        uBackColour = uBack;
    }
    void SetDot(uint32_t uIndex, float fX, float, uint32_t uColour) override
    {
        if (uIndex < NetDots::kDots)
        {
            afX[uIndex] = fX;
            auColour[uIndex] = uColour;
        }
    }

    int nCreated = 0;
    int nReleased = 0;
    std::string text;
    float fWidth = 10.0f;
    bool bShown = false;
    uint32_t uTextColour = 0;
    uint32_t uBackColour = 0;
    float afX[NetDots::kDots] = {};
    uint32_t auColour[NetDots::kDots] = {};
};
} // namespace NetFake
