/*
 * Loads the layered configuration, starts the switch and routes its pages to the inbox, the
 * children or the waiting tickets. Pump drains the switch through Despatch, clears taken pages and
 * expired tickets, and then calls the base pump. The steps lead from Update_Born through
 * Update_Opening1 to Update_Open, and Update_Killing1 takes everything down. The applet, switch
 * and target files must load in that order, because each digest is chained on the one before.
 * Configuration trees are counted by hand, so each early return has to release what it holds.
 */
#include "xplatform/Impl/MatronImpl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "script/ScriptDatum.h"
#include "script/ScriptReport.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xbase/XTigerHash.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Targ/Mswin/SwitchMsWin.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
[[maybe_unused]] const int32_t s_MatronRealm = RegisterRealm("XPlatform::Matron");

constexpr const char* c_pszAppletData = "__applet_data__";
constexpr const char* c_pszForms = "data_forms";
constexpr const char* c_pszDialogs = "dialogs";

// The caller owns the reference taken here and must release it. A null name leaves the datum
// unnamed.
Script::Datum* NewDatum(const char* pszName)
{
    Script::Datum* pDatum = new Script::Datum;
    pDatum->AddRef();
    if (pszName)
        pDatum->SetNameText(pszName);
    return pDatum;
}

// Clears the caller's pointer as well, so a second call on the same pointer does nothing.
void ReleaseDatum(Script::Datum*& pDatum)
{
    if (pDatum)
        pDatum->Release();
    pDatum = nullptr;
}

// The direct child of the name, or null without a report.
Script::Datum* ChildOf(const Script::Datum* pParent, const char* pszName)
{
    const int32_t nIndex = pParent ? pParent->IndexOf(pszName) : -1;
    return nIndex >= 0 ? pParent->GetChild(nIndex) : nullptr;
}

// Takes the child of the name out of the parent, with a reference for the
// caller; null when there is none.
Script::Datum* TakeChild(Script::Datum* pParent, const char* pszName)
{
    const int32_t nIndex = pParent->IndexOf(pszName);
    if (nIndex < 0)
        return nullptr;
    Script::Datum* pChild = pParent->GetChild(nIndex);
    // The reference is taken before the removal, as the parent's hold may be the last one.
    pChild->AddRef();
    pParent->RemoveChild(nIndex);
    return pChild;
}

void AppendChildren(Script::Datum* pTo, const Script::Datum* pFrom)
{
    for (int32_t i = 0; i < pFrom->GetCount(); ++i)
        pTo->AddChild(pFrom->GetChild(i));
}

// Hashes the earlier digest first and then the tree, so the result depends on all that was loaded
// before. A changed applet setting thus alters the switch and target digests too, even when their
// own files are the same.
MatronImpl::Digest Chain(const MatronImpl::Digest& before, const Script::Datum* pTree)
{
    XTigerHash hash;
    hash.Init();
    hash.Update(before.data(), before.size());
    Script::Datum::Hash(pTree, hash);
    MatronImpl::Digest digest;
    std::memcpy(digest.data(), hash.Finish(), digest.size());
    return digest;
}
// The target tree as every machine of a match shares it: without the
// blocks in which a machine describes itself (its service address, its
// account and player, its own session settings), which differ from one
// player to the next and say nothing of the protocol between them.
MatronImpl::Digest ChainShared(const MatronImpl::Digest& before, const Script::Datum* pTree)
{
    static const char* const c_apszOwn[] = {"online_service", "identity", "local_identity"};
    XTigerHash hash;
    hash.Init();
    hash.Update(before.data(), before.size());
    // The root's name and value are hashed by hand so that its children can be filtered one by
    // one. The filter looks at direct children; a block of the same name deeper down still counts.
    // A null tree leaves a hash of the earlier digest alone.
    if (pTree)
    {
        hash.Update(pTree->GetName().GetText(), pTree->GetName().GetLength());
        hash.Update(pTree->GetValue().GetText(), pTree->GetValue().GetLength());
        for (int32_t i = 0; i < pTree->GetCount(); ++i)
        {
            const Script::Datum* pChild = pTree->GetChild(i);
            const bool bOwn = std::any_of(std::begin(c_apszOwn), std::end(c_apszOwn), [&](const char* pszName) {
                return pChild && pChild->GetName() == pszName;
            });
            if (!bOwn)
                Script::Datum::Hash(pChild, hash);
        }
    }
    MatronImpl::Digest digest;
    std::memcpy(digest.data(), hash.Finish(), digest.size());
    return digest;
}
} // namespace

MatronImpl::MatronImpl() : MethodImpl(this, nullptr)
{
    // Must come before ResetData, which creates the first datums; the destructor ends with the
    // matching Term.
    Script::Datum::Init();
    m_KillStep = static_cast<Step>(&MatronImpl::Update_Killing1);
    SetStep(static_cast<Step>(&MatronImpl::Update_Born));
    ResetData();
}

MatronImpl::~MatronImpl()
{
    // Update_Killing1 normally drops the switch beforehand. Here the stop has to block, because no
    // later pump will come to poll it.
    if (!QOR_CHECK(!m_Switch, "m_Switch == 0"))
    {
        // The worker holds its own reference to the switch and drops it as
        // it ends, and with the switch goes its hold on the configuration
        // below: the configuration's counts are not shared between threads,
        // so the worker ends (or overruns its stop) before they are touched
        // here.
        m_Switch->Stop();
        while (!m_Switch->PollStopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DropPipes();
        m_Switch.Reset();
    }
    m_Inbox.clear();
    m_Gophers.clear();
    // The trees are released before Term shuts down the datum system they were made in.
    ReleaseDatum(m_pConfig);
    ReleaseDatum(m_pAppletData);
    ReleaseDatum(m_pSwitchList);
    ReleaseDatum(m_pTargetList);
    m_DataDict.Reset();
    Script::Datum::Term();
}

void MatronImpl::ResetData()
{
    m_DataDict = new DataDictImpl;
    ReleaseDatum(m_pConfig);
    ReleaseDatum(m_pAppletData);
    m_pConfig = NewDatum("config");
    m_pAppletData = NewDatum("applet_data");
}

void MatronImpl::SetFileName(const char* pszPath)
{
    // The check reports a second path but does not refuse it: the path is replaced, and ResetData
    // starts again with an empty dictionary and empty trees.
    QOR_CHECK(m_FileName.empty(), "m_FileName.IsEmpty()");
    m_FileName = pszPath ? pszPath : "";
    ResetData();
}

// ---------------------------------------------------------------- configuration

void MatronImpl::SplitConfig(Script::Datum* pSource, Script::Datum* pApplet)
{
    // Moves the applet's data into a parallel tree under the same parent names. A source of net {
    // rate, __applet_data__ { a, b } } becomes net { rate }, and the applet tree gets net { a, b
    // }. The marker block itself appears in neither.
    int32_t i = 0;
    while (i < pSource->GetCount())
    {
        Script::Datum* pChild = pSource->GetChild(i);
        if (pChild->GetName() == c_pszAppletData)
        {
            AppendChildren(pApplet, pChild);
            pSource->RemoveChild(i);
            // The index stays put, because the next child has moved into the place of the removed
            // one.
            continue;
        }
        Script::Datum* pCopy = Script::Datum::Add(pApplet, pChild->GetName().GetText(), pChild->GetValue().GetText());
        if (pCopy)
        {
            pCopy->SetSource(pChild->GetSource());
            pCopy->SetLine(pChild->GetLine());
            SplitConfig(pChild, pCopy);
            // A copy is made before it is known whether applet data lies below. One that stayed
            // empty is taken out again, so the applet tree keeps just the branches that lead to
            // such data.
            if (pCopy->GetCount() == 0)
                pApplet->RemoveChild(pCopy);
        }
        ++i;
    }
}

bool MatronImpl::LoadAppletConfig(const char* pszPath)
{
    Script::Datum* pImport = Script::Datum::Load(pszPath ? pszPath : "");
    if (!QOR_CHECK(pImport, "Import != 0"))
        return false;
    const Script::Datum* pSearch = ChildOf(pImport, "matron_config");
    Script::Datum* pMatron = nullptr;
    if (QOR_CHECK(pSearch, "Search != 0"))
    {
        // The applet file names the matron file: the value of "matron_config" is its path.
        pMatron = Script::Datum::Load(pSearch->GetValue().GetText());
        QOR_CHECK(pMatron, "Matron != 0");
    }
    if (!pMatron)
    {
        pImport->Release();
        return false;
    }

    ReleaseDatum(m_pSwitchList);
    ReleaseDatum(m_pTargetList);
    // Both lists leave the matron tree before it is hashed and appended, so they are neither in
    // the digest nor in m_pConfig.
    m_pSwitchList = TakeChild(pMatron, "switch_vector");
    QOR_CHECK(m_pSwitchList, "Index != ~0u");
    m_pTargetList = TakeChild(pMatron, "target_vector");
    QOR_CHECK(m_pTargetList, "Index != ~0u");
    // ChildOf accepts a null parent, so a missing switch list also gives null here and the
    // expansion below is skipped.
    const Script::Datum* pExpand = ChildOf(m_pSwitchList, SwitchImpl::GetSwitchPreprocessorName());
    QOR_CHECK(pExpand, "m_SwitchList->FindChild(SwitchImpl::GetSwitchPreprocessorName(), 0) != 0");

    Script::Datum* pApplet = NewDatum("applet_config");
    SplitConfig(pImport, pApplet);

    // This switch's entry is expanded in place at every depth; the entries
    // of the other switches are removed.
    if (pExpand)
    {
        std::vector<const Script::Datum*> remove;
        for (int32_t i = 0; i < m_pSwitchList->GetCount(); ++i)
            remove.push_back(m_pSwitchList->GetChild(i));
        Script::Datum::Expand(pMatron, pExpand, remove.data(), static_cast<uint32_t>(remove.size()));
        Script::Datum::Expand(pImport, pExpand, remove.data(), static_cast<uint32_t>(remove.size()));
    }

    // Hashed after the expansion, so the digest reflects the settings in force for this switch,
    // and before the forms are taken out, so it covers them too. The order of the three trees is
    // part of the result.
    XTigerHash hash;
    hash.Init();
    Script::Datum::Hash(pMatron, hash);
    Script::Datum::Hash(pImport, hash);
    Script::Datum::Hash(pApplet, hash);
    std::memcpy(m_AppletDigest.data(), hash.Finish(), m_AppletDigest.size());

    // Forms go to the dictionary under a group name, by which RemoveForms can later drop them
    // together. Taking them out first keeps them from being appended to m_pConfig.
    if (Script::Datum* pForms = TakeChild(pMatron, c_pszForms))
    {
        LoadForms("Matron", pForms);
        pForms->Release();
    }
    if (Script::Datum* pForms = TakeChild(pImport, c_pszForms))
    {
        LoadForms("Applet", pForms);
        pForms->Release();
    }

    AppendChildren(m_pConfig, pMatron);
    AppendChildren(m_pConfig, pImport);
    AppendChildren(m_pAppletData, pApplet);
    // Both files can bring a "dialogs" block, and appending puts them side by side; the merge has
    // to follow the appends.
    Script::Datum::Merge(m_pConfig, c_pszDialogs);
    Script::Datum::Merge(m_pAppletData, c_pszDialogs);

    pApplet->Release();
    pMatron->Release();
    pImport->Release();
    return true;
}

bool MatronImpl::LoadSwitchConfig(const char* pszPath)
{
    Script::Datum* pSwitch = Script::Datum::Load(pszPath ? pszPath : "");
    if (!QOR_CHECK(pSwitch, "Switch != 0"))
        return false;
    // Needs m_AppletDigest from LoadAppletConfig, and is taken while the forms are still in the
    // tree.
    m_SwitchDigest = Chain(m_AppletDigest, pSwitch);
    if (Script::Datum* pForms = TakeChild(pSwitch, c_pszForms))
    {
        // The switch's forms share the group of the matron's own, so the RemoveForms call in
        // Update_Killing1 drops both.
        LoadForms("Matron", pForms);
        pForms->Release();
    }
    AppendChildren(m_pConfig, pSwitch);
    Script::Datum::Merge(m_pConfig, c_pszDialogs);
    pSwitch->Release();
    return true;
}

bool MatronImpl::LoadTargetConfig(const char* pszPath)
{
    Script::Datum* pTarget = Script::Datum::Load(pszPath ? pszPath : "");
    if (!QOR_CHECK(pTarget, "Target != 0"))
        return false;
    // Two digests start from m_SwitchDigest: the full one is kept here, while the shared one
    // leaves out the machine's own blocks and goes to the switch. Both are taken before the forms
    // leave the tree.
    m_TargetDigest = Chain(m_SwitchDigest, pTarget);
    // The switch's protocol digest is what all machines of a match share.
    const Digest shared = ChainShared(m_SwitchDigest, pTarget);
    if (Script::Datum* pForms = TakeChild(pTarget, c_pszForms))
    {
        LoadForms("Bridge", pForms);
        pForms->Release();
    }
    AppendChildren(m_pConfig, pTarget);
    Script::Datum::Merge(m_pConfig, c_pszDialogs);
    pTarget->Release();
    if (m_Switch)
        m_Switch->SetConfigDigest(std::vector<uint8_t>(shared.begin(), shared.end()));
    return true;
}

void MatronImpl::LoadForms(const char* pszGroup, const Script::Datum* pForms)
{
    m_DataDict->LoadForms(pForms, pszGroup);
}

void MatronImpl::RemoveForms(const char* pszGroup)
{
    m_DataDict->RemoveGroup(pszGroup);
}

// ---------------------------------------------------------------- pages and tickets

bool MatronImpl::Push(Handle<DataPageImpl>& page)
{
    if (!m_Switch)
    {
        // The page is cleared for the caller too, so without a switch it is dropped and not left
        // for another try.
        page.Reset();
        return false;
    }
    m_Switch->PostToTarget(page);
    return true;
}

bool MatronImpl::Recv(const char* pszFormName, Handle<DataPageImpl>& page)
{
    const uint32_t uCode = HashName(pszFormName ? pszFormName : "");
    for (Handle<DataPageImpl>& waiting : m_Inbox)
    {
        if (waiting && waiting->GetFormCode() == uCode)
        {
            // The emptied slot stays in the vector until Pump removes it. With pages A, B, A,
            // receiving A takes the first one: the vector still has three slots, but GetInboxCount
            // says 2.
            page = std::move(waiting);
            return true;
        }
    }
    return false;
}

void MatronImpl::PostToApplet(const Handle<DataPageImpl>& page)
{
    if (page)
        m_Inbox.push_back(page);
}

uint32_t MatronImpl::GetInboxCount() const
{
    return static_cast<uint32_t>(std::count_if(m_Inbox.begin(), m_Inbox.end(), [](const auto& p) { return bool(p); }));
}

uint32_t MatronImpl::NextGopherId()
{
    // Ids skip every ticket still waiting; the counter wraps at 32 bits.
    do
        ++m_GopherCount;
    while (std::any_of(m_Gophers.begin(), m_Gophers.end(),
                       [this](const Handle<GopherImpl>& g) { return g->GetId() == m_GopherCount; }));
    return m_GopherCount;
}

void MatronImpl::ListGopher(const Handle<GopherImpl>& gopher)
{
    // The list's own reference keeps a ticket alive while it waits, even if its caller has let go.
    if (gopher)
        m_Gophers.push_back(gopher);
}

void MatronImpl::UnlistGopher(const GopherImpl* pGopher)
{
    m_Gophers.erase(std::remove_if(m_Gophers.begin(), m_Gophers.end(),
                                   [pGopher](const Handle<GopherImpl>& g) { return g.Get() == pGopher; }),
                    m_Gophers.end());
}

bool MatronImpl::IsListed(const GopherImpl* pGopher) const
{
    return std::any_of(m_Gophers.begin(), m_Gophers.end(),
                       [pGopher](const Handle<GopherImpl>& g) { return g.Get() == pGopher; });
}

// ---------------------------------------------------------------- routing

bool MatronImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    const uint32_t uCode = page->GetFormCode();
    // Comes before all other routing, so no child can take the stop. A stop that carries a success
    // result still fails the matron, through the Fail without a result.
    if (m_StopRstForm != 0 && uCode == m_StopRstForm)
    {
        const Result uResult = page->MustGetUint32("Result");
        if (uResult == kResult_Success)
            Fail();
        else
            Fail(uResult);
        PostDialog(*page);
        return true;
    }
    // These pages wait in the inbox for Recv and do not reach the children. The codes are zero
    // until Update_Opening1 fills them in, and the zero tests keep the comparisons from matching
    // before that.
    if ((m_AppletMsgForm != 0 && page->IsOfForm(m_AppletMsgForm)) ||
        (m_VkInputOpenReqForm != 0 && uCode == m_VkInputOpenReqForm) ||
        (m_VkInputDataDenForm != 0 && uCode == m_VkInputDataDenForm) ||
        (m_VkInputKillReqForm != 0 && uCode == m_VkInputKillReqForm))
    {
        m_Inbox.push_back(page);
        return true;
    }
    if (DespatchChildren(page))
        return true;
    uint32_t uId = 0;
    // Children have had their chance by now; a page without a "Gophid" cannot be an answer and is
    // reported as unhandled.
    if (page->GetUint32("Gophid", uId) != kResult_Success)
        return false;
    const auto it = std::find_if(m_Gophers.begin(), m_Gophers.end(),
                                 [uId](const Handle<GopherImpl>& g) { return g->GetId() == uId; });
    if (it == m_Gophers.end())
        return false;
    // The copy keeps the ticket alive past the erase, which drops the list's reference and
    // invalidates the iterator. Since the ticket leaves the list first, IsListed is already false
    // when Complete runs.
    const Handle<GopherImpl> gopher = *it;
    m_Gophers.erase(it);
    // A ticket that expired before its answer came is final: the late
    // answer matches nothing and is dropped.
    if (gopher->Expire(QorGetMilliseconds()))
        return false;
    gopher->Complete(page->MustGetUint32("Result"), page->MustGetVector("Answer"));
    return true;
}

void MatronImpl::Pump()
{
    if (m_Switch)
    {
        Handle<DataPageImpl> page;
        // The queue is emptied in one go. The result of Despatch is not used, so a page that
        // nobody takes ends here.
        while (m_Switch->PopMain(page))
            Despatch(page);
    }
    m_Inbox.erase(std::remove_if(m_Inbox.begin(), m_Inbox.end(), [](const auto& p) { return !p; }), m_Inbox.end());
    // Tickets whose answer never came end as expired and leave the list.
    const uint32_t uNow = QorGetMilliseconds();
    m_Gophers.erase(std::remove_if(m_Gophers.begin(), m_Gophers.end(),
                                   [uNow](const Handle<GopherImpl>& g) { return g->Expire(uNow); }),
                    m_Gophers.end());
    // Comes last, after this round's pages have been despatched, so a stop received above has
    // already marked the matron as failed.
    MethodImpl::Pump();
}

// ---------------------------------------------------------------- steps

void MatronImpl::Update_Born()
{
    if (TestState(kState_Failed))
    {
        Kill();
        return;
    }
    // Compares just the part under kState_Low, so other bits in the state do not hide the opening.
    if ((GetState() & kState_Low) != kState_Opening)
        return;
    SetState(kState_OpenSent);
    SetStep(static_cast<Step>(&MatronImpl::Update_Opening1));
}

void MatronImpl::Update_Opening1()
{
    // Missing configuration has been reported; the matron then fails and
    // ends without reading through what is missing.
    bool bLoaded = LoadAppletConfig(m_FileName.c_str());
    if (bLoaded)
    {
        // The path of the switch file comes out of m_pConfig, which LoadAppletConfig has just
        // filled. The && keeps a missing entry from being read.
        const Script::Datum* pSearch = ChildOf(m_pConfig, "switch_config");
        bLoaded = QOR_CHECK(pSearch, "Search != 0") && LoadSwitchConfig(pSearch->GetValue().GetText());
    }
    if (!bLoaded)
    {
        FailEx(kResult_Failure);
        return;
    }
    // The switch is given the dictionary and the configuration, so both files must be loaded by
    // now.
    if (!m_Switch)
        m_Switch = SwitchMsWin::Create(m_DataDict.Get(), m_pConfig);
    // The names can be looked up once the forms are loaded; from here on Despatch recognises these
    // pages.
    m_StopRstForm = m_DataDict->GetRequiredCode("MatronStopRst");
    m_AppletMsgForm = m_DataDict->GetRequiredCode("AppletMsg");
    m_VkInputOpenReqForm = m_DataDict->GetRequiredCode("VkInputOpenReq");
    m_VkInputDataDenForm = m_DataDict->GetRequiredCode("VkInputDataDen");
    m_VkInputKillReqForm = m_DataDict->GetRequiredCode("VkInputKillReq");
    m_AutoBridge = m_Switch->GetAutoBridge() ? 1 : 0;
    SetState(kState_Running);
    SetStep(static_cast<Step>(&MatronImpl::Update_Open));
}

void MatronImpl::Update_Open()
{
    // Acts on a failure recorded elsewhere, such as the stop handled in Despatch.
    if (TestState(kState_Failed))
        Kill();
}

void MatronImpl::Update_Killing1()
{
    // Children go first, while there is still a switch to push their last pages to.
    if (GetChildCount() != 0)
        return;
    if (m_Switch)
    {
        m_Switch->Stop();
        // Returns instead of waiting, so this step runs again and calls Stop again until the
        // worker has ended. The destructor waits in a loop for the same thing.
        if (!m_Switch->PollStopped())
            return;
        DropPipes();
        m_Switch.Reset();
    }
    RemoveForms("Matron");
    SetState(kState_Ended);
    SetStep(&MatronImpl::Update_Idle);
}

// Call it after the worker has stopped and before the switch is released: it also empties the work
// pipe, which a running worker would still be reading.
void MatronImpl::DropPipes()
{
    // Pages nobody will take any more: answers that came after the last
    // pump, requests the stopped worker never delivered.
    Handle<DataPageImpl> page;
    while (m_Switch->PopMain(page))
    {
    }
    while (m_Switch->GetWorkPipe().Pop(page))
    {
    }
}
} // namespace XPlatform
