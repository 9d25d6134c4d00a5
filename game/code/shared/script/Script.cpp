#include "script/Script.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/ScriptChunk.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStore.h"
#include "script/ScriptToken.h"
#include "script/ScriptVmach.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xbase/XMemStorage.h"
#include "xbase/XTigerHash.h"

namespace
{
using namespace Script;

struct ScriptRecord
{
    explicit ScriptRecord(Chunk::Arena* pArena, const char* pszName)
        : pChunk(std::make_unique<Chunk>(pArena)), nRefs(1), name(pszName)
    {
    }
    // Replaced whole when the modules are read again at a recode point.
    std::unique_ptr<Chunk> pChunk;
    uint32_t nRefs;
    std::string name;
};

struct Machine : Vmach
{
    Machine(Chunk* pChunk, Store* pStore) : Vmach(pChunk, pStore) {}
    uint32_t nScript = 0;
    uint32_t nFibre = 0; // 0: dead, waiting to be removed
    uint32_t nParent = 0;
    uint32_t m_Susps = 0;
    uint32_t nDelay = 0;
};

// While the modules are read again at a recode point (see ReloadModules):
// the modules being replaced, the one whose exports are being published,
// and the one being destroyed.
bool g_bReloading = false;
std::vector<const Chunk*> g_OldChunks;
const Chunk* g_pPublishingOld = nullptr;
const Chunk* g_pDyingChunk = nullptr;

bool HoldsGlobal(const Chunk* pChunk, const Value* pValue)
{
    const std::vector<Value>& globals = const_cast<Chunk*>(pChunk)->Globals();
    return !globals.empty() && pValue >= globals.data() && pValue < globals.data() + globals.size();
}

bool HoldsOldGlobal(const Value* pValue)
{
    for (const Chunk* p : g_OldChunks)
        if (HoldsGlobal(p, pValue))
            return true;
    return false;
}

class ArenaInst : public Chunk::Arena
{
public:
    explicit ArenaInst(Store* pStore) : m_pStore(pStore) {}
    HRESULT Insert(uint32_t nKey, Value* pValue) override
    {
        // A new module takes over its old self's store entries in place.
        if (g_pPublishingOld)
        {
            Value* pOld = m_pStore->Find(nKey);
            if (pOld && HoldsGlobal(g_pPublishingOld, pOld))
                return m_pStore->Rebind(nKey, pValue);
        }
        return m_pStore->Insert(nKey, pValue);
    }
    Value* Lookup(uint32_t nKey) override
    {
        // An export no new module took over is going: never link to it.
        Value* p = m_pStore->Find(nKey);
        return p && !g_OldChunks.empty() && HoldsOldGlobal(p) ? nullptr : p;
    }
    HRESULT Remove(uint32_t nKey) override
    {
        // A replaced module gives up only what its successor did not take.
        if (g_pDyingChunk)
        {
            Value* p = m_pStore->Find(nKey);
            if (!p || !HoldsGlobal(g_pDyingChunk, p))
                return S_OK;
        }
        return m_pStore->Remove(nKey);
    }
    // A module read again keeps the references it had: its dependencies
    // are already counted by the module it replaces.
    HRESULT LoadScript(const char* pszName) override { return g_bReloading ? ReloadDependency(pszName) : Script::Load(pszName); }
    HRESULT FreeScript(const char* pszName) override { return g_bReloading ? S_OK : Script::Free(pszName); }

private:
    static HRESULT ReloadDependency(const char* pszName);
    Store* m_pStore;
};

// Events raised from inside a running script wait here; a handler that keeps
// raising events is cut off after this many in one delivery.
constexpr uint32_t kMaxQueuedEvents = 1024;

uint32_t g_Refs = 0;
uint32_t g_FibreIdent = 0;
uint32_t g_nFibreCounter = 0;
bool g_bRecode = false;
bool g_bDelivering = false;
// Whether a handler failed since the outermost Call began delivering.
bool g_bHandlerFailed = false;
uint32_t g_nEventBudget = kDefaultEventBudget;
std::vector<std::unique_ptr<ScriptRecord>> g_Scripts;
std::vector<std::unique_ptr<Machine>> g_VmachArray;
std::vector<uint32_t> g_Events;
Store* g_pStore = nullptr;
ArenaInst* g_pArena = nullptr;

const char* kNotInSynch = "Script::Load : *** FAILURE ***\n\t...the structure of the stream is not in synch with the local structure\n";

int32_t FindScript(const char* pszName)
{
    for (size_t i = 0; i < g_Scripts.size(); ++i)
        if (g_Scripts[i]->name == pszName)
            return static_cast<int32_t>(i);
    return -1;
}

Machine* FindMachine(uint32_t nFibre)
{
    if (nFibre == 0)
        return nullptr;
    for (auto& p : g_VmachArray)
        if (p->nFibre == nFibre)
            return p.get();
    return nullptr;
}

void RemoveDead()
{
    std::erase_if(g_VmachArray, [](const std::unique_ptr<Machine>& p) { return p->nFibre == 0; });
}

// Takes record i out of the table: the last record moves into its place and
// the machines (which name their module by position) follow it.
std::unique_ptr<ScriptRecord> TakeScript(uint32_t i)
{
    std::unique_ptr<ScriptRecord> p = std::move(g_Scripts[i]);
    uint32_t nLast = static_cast<uint32_t>(g_Scripts.size() - 1);
    if (i != nLast)
    {
        g_Scripts[i] = std::move(g_Scripts[nLast]);
        for (auto& m : g_VmachArray)
            if (m->nScript == nLast)
                m->nScript = i;
    }
    g_Scripts.pop_back();
    return p;
}

// Before a module goes, every other module's imports of its exports are
// dropped, so that they fail as undefined instead of reaching freed memory.
// A module may import from another without depending on it (from the one
// that loads it, for one), so these references hold nothing alive.
void UnlinkImporters(Chunk* pDying)
{
    const std::vector<Value>& globals = pDying->Globals();
    if (globals.empty())
        return;
    for (auto& p : g_Scripts)
        if (p->pChunk.get() != pDying)
            p->pChunk->Unlink(globals.data(), globals.data() + globals.size());
}

void Kill(Machine* m)
{
    if (m->nFibre == g_FibreIdent)
        m->Stop();
    uint32_t nFibre = m->nFibre;
    // Dead first, so that a cycle of parents ends.
    m->nFibre = 0;
    for (size_t i = 0; i < g_VmachArray.size(); ++i)
    {
        Machine* c = g_VmachArray[i].get();
        if (c->nFibre != 0 && c->nParent == nFibre)
            Kill(c);
    }
}

void Deliver(uint32_t nHash)
{
    for (size_t i = 0; i < g_VmachArray.size(); ++i)
    {
        Machine* m = g_VmachArray[i].get();
        if (m->nFibre == 0 || m->m_Susps != 0)
            continue;
        g_FibreIdent = m->nFibre;
        HRESULT hr = m->CallExport(nHash, g_nEventBudget);
        g_FibreIdent = 0;
        if (XFAILED(hr))
        {
            Report(kReport_Continue, "\t...from '%s'\n", g_Scripts[m->nScript]->name.c_str());
            g_bHandlerFailed = true;
        }
        if (!m->IsRunning())
            m->nFibre = 0;
    }
}

// Delivers what scripts raised while they ran, in the order raised.
void DeliverQueued()
{
    if (g_bDelivering)
        return;
    g_bDelivering = true;
    uint32_t nDelivered = 0;
    while (!g_Events.empty())
    {
        if (++nDelivered > kMaxQueuedEvents)
        {
            Report(kReport_Warning, "Script::Call : +++ WARNING +++\n\t...too many events raised by scripts; the rest are dropped\n");
            g_Events.clear();
            break;
        }
        uint32_t nHash = g_Events.front();
        g_Events.erase(g_Events.begin());
        Deliver(nHash);
    }
    g_bDelivering = false;
}

void DigestNames(XTigerHash& hash)
{
    hash.Init();
    for (auto& p : g_Scripts)
        hash.Update(p->name.data(), p->name.size());
}

HRESULT ArenaInst::ReloadDependency(const char* pszName)
{
    if (FindScript(pszName) >= 0)
        return S_OK;
    // A dependency the old module did not have is loaded as any other.
    g_bReloading = false;
    HRESULT hr = Script::Load(pszName);
    g_bReloading = true;
    return hr;
}

// Reads every loaded module again from its "%s.lef" file, for a snapshot
// taken at a recode point. Each new module takes its old self's place in
// the table, with its name and reference count. First every new module
// publishes its exports, taking over the store entries of the old ones in
// place (so the store keeps the layout a snapshot of it expects); then every
// module loads its dependencies and links its imports, which therefore all
// find new exports; last the old modules go, removing only the exports that
// no new module took over. A module that fails to load is reported and left
// as far as it got; nothing links to what is going.
HRESULT ReloadModules()
{
    const size_t nCount = g_Scripts.size();
    std::vector<std::unique_ptr<StreamReader>> readers;
    for (size_t i = 0; i < nCount; ++i)
    {
        std::string path = g_Scripts[i]->name + ".lef";
        readers.push_back(std::make_unique<StreamReader>());
        if (XFAILED(readers.back()->Open(path.c_str())))
        {
            Report(kReport_Failure, "Script::Load : *** FAILURE ***\n\t...couldn't open script file '%s'\n", path.c_str());
            return E_FAIL;
        }
    }
    std::vector<std::unique_ptr<Chunk>> olds;
    std::vector<bool> failed(nCount, false);
    g_bReloading = true;
    for (size_t i = 0; i < nCount; ++i)
    {
        ScriptRecord* pRecord = g_Scripts[i].get();
        olds.push_back(std::exchange(pRecord->pChunk, std::make_unique<Chunk>(g_pArena)));
        g_OldChunks.push_back(olds.back().get());
    }
    for (size_t i = 0; i < nCount; ++i)
    {
        g_pPublishingOld = olds[i].get();
        failed[i] = XFAILED(g_Scripts[i]->pChunk->LoadSections(*readers[i], 0, Chunk::kFirstLinkingSection));
        g_pPublishingOld = nullptr;
    }
    for (size_t i = 0; i < nCount; ++i)
        if (!failed[i])
            failed[i] = XFAILED(g_Scripts[i]->pChunk->LoadSections(*readers[i], Chunk::kFirstLinkingSection, Chunk::kSectionCount));
    for (std::unique_ptr<Chunk>& pOld : olds)
    {
        UnlinkImporters(pOld.get());
        g_pDyingChunk = pOld.get();
        pOld.reset();
        g_pDyingChunk = nullptr;
    }
    g_OldChunks.clear();
    g_bReloading = false;
    HRESULT hr = S_OK;
    for (size_t i = 0; i < nCount; ++i)
        if (failed[i])
        {
            Report(kReport_Continue, "\t...from script '%s'\n", g_Scripts[i]->name.c_str());
            hr = E_FAIL;
        }
    return hr;
}
} // namespace

namespace Script
{
HRESULT Init()
{
    QOR_CHECK(g_FibreIdent == 0, "g_FibreIdent == 0");
    if (g_Refs != 0)
    {
        ++g_Refs;
        return S_OK;
    }
    InitReport();
    Datum::Init();
    g_pStore = new Store();
    g_pArena = new ArenaInst(g_pStore);
    HRESULT hr = RegisterNatives(g_pStore);
    if (XSUCCEEDED(hr))
        hr = RegisterGlobals(g_pStore);
    if (XFAILED(hr))
    {
        UnregisterGlobals(g_pStore);
        UnregisterNatives(g_pStore);
        delete g_pArena;
        delete g_pStore;
        g_pArena = nullptr;
        g_pStore = nullptr;
        Datum::Term();
        TermReport();
        return hr;
    }
    g_Scripts.clear();
    g_VmachArray.clear();
    g_Events.clear();
    g_nFibreCounter = 0;
    g_FibreIdent = 0;
    g_bRecode = false;
    g_nEventBudget = kDefaultEventBudget;
    Vmach::SetAtomicOverrun(Vmach::kDefaultAtomicOverrun);
    g_Refs = 1;
    return S_OK;
}

void Term()
{
    QOR_CHECK(g_FibreIdent == 0, "g_FibreIdent == 0");
    if (!QOR_CHECK(g_Refs != 0, "g_Refs != 0"))
        return;
    if (--g_Refs != 0)
        return;
    // Released, the system is usable no more; frees still run through the
    // arena, so keep counting until they are done.
    g_Refs = 1;
    while (!g_Scripts.empty())
        Free(g_Scripts.front()->name.c_str());
    g_Refs = 0;
    g_VmachArray.clear();
    g_VmachArray.shrink_to_fit();
    g_Scripts.shrink_to_fit();
    g_Events.clear();
    UnregisterGlobals(g_pStore);
    UnregisterNatives(g_pStore);
    delete g_pStore;
    delete g_pArena;
    g_pStore = nullptr;
    g_pArena = nullptr;
    Datum::Term();
    TermReport();
}

bool IsInitialised() { return g_Refs != 0; }

HRESULT Load(const char* pszName)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    if (g_Refs == 0)
        return E_FAIL;
    int32_t i = FindScript(pszName);
    if (i >= 0)
    {
        ++g_Scripts[i]->nRefs;
        return S_OK;
    }
    std::string path = std::string(pszName) + ".lef";
    StreamReader reader;
    if (XFAILED(reader.Open(path.c_str())))
    {
        Report(kReport_Failure, "Script::Load : *** FAILURE ***\n\t...couldn't open script file '%s'\n", path.c_str());
        return E_FAIL;
    }
    return LoadChunk(pszName, reader);
}

HRESULT LoadChunk(const char* pszName, StreamReader& reader)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    QOR_CHECK(g_FibreIdent == 0, "g_FibreIdent == 0");
    if (g_Refs == 0)
        return E_FAIL;
    int32_t nFound = FindScript(pszName);
    if (nFound >= 0)
    {
        ++g_Scripts[nFound]->nRefs;
        return S_OK;
    }
    g_Scripts.push_back(std::make_unique<ScriptRecord>(g_pArena, pszName));
    ScriptRecord* pRecord = g_Scripts.back().get();
    if (XSUCCEEDED(pRecord->pChunk->Load(reader)))
        return S_OK;
    Report(kReport_Continue, "\t...from script '%s'\n", pszName);
    // Dependencies loaded meanwhile may have moved it (a dependency cycle
    // may even have freed it); find it by address.
    for (size_t i = 0; i < g_Scripts.size(); ++i)
        if (g_Scripts[i].get() == pRecord)
        {
            std::unique_ptr<ScriptRecord> p = TakeScript(static_cast<uint32_t>(i));
            for (auto& m : g_VmachArray)
                if (m->GetChunk() == p->pChunk.get())
                    Kill(m.get());
            RemoveDead();
            UnlinkImporters(p->pChunk.get());
            break;
        }
    return E_FAIL;
}

HRESULT Free(const char* pszName)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    QOR_CHECK(g_FibreIdent == 0, "g_FibreIdent == 0");
    int32_t i = FindScript(pszName);
    if (i < 0)
    {
        Report(kReport_Failure, "Script::Free : *** FAILURE ***\n\t...the script '%s' has not been loaded\n", pszName);
        return E_FAIL;
    }
    if (--g_Scripts[i]->nRefs != 0)
        return S_OK;
    for (auto& m : g_VmachArray)
        if (m->nFibre != 0 && m->nScript == static_cast<uint32_t>(i))
            Kill(m.get());
    if (g_FibreIdent == 0)
        RemoveDead();
    // Out of the table before it goes, so that the frees of its own
    // dependencies see the table as it will be.
    std::unique_ptr<ScriptRecord> p = TakeScript(static_cast<uint32_t>(i));
    UnlinkImporters(p->pChunk.get());
    p.reset();
    return S_OK;
}

HRESULT Exec(const char* pszName, uint32_t* pnFibre)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    int32_t i = FindScript(pszName);
    if (i < 0)
    {
        Report(kReport_Failure, "Script::Exec : *** FAILURE ***\n\t...the script '%s' has not been loaded\n", pszName);
        return E_FAIL;
    }
    uint32_t n = g_nFibreCounter;
    do
        ++n;
    while (n == 0 || FindMachine(n));
    g_nFibreCounter = n;
    auto m = std::make_unique<Machine>(g_Scripts[i]->pChunk.get(), g_pStore);
    m->nScript = static_cast<uint32_t>(i);
    m->nFibre = n;
    m->nParent = g_FibreIdent;
    g_VmachArray.push_back(std::move(m));
    if (pnFibre)
        *pnFibre = n;
    return S_OK;
}

HRESULT KillFibre(uint32_t nFibre)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    Machine* m = FindMachine(nFibre);
    if (!m)
        return E_FAIL;
    Kill(m);
    if (g_FibreIdent == 0)
        RemoveDead();
    return S_OK;
}

HRESULT SetDelay(uint32_t nFibre, uint32_t nMilliseconds)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    Machine* m = FindMachine(nFibre);
    if (!m)
        return E_FAIL;
    if (m->nDelay < nMilliseconds)
        m->nDelay = nMilliseconds;
    if (nFibre == g_FibreIdent)
        m->ClearCount();
    return S_OK;
}

HRESULT Suspend(uint32_t nFibre)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    Machine* m = FindMachine(nFibre);
    if (!m)
        return E_FAIL;
    if (!QOR_CHECK(m->m_Susps < 15, "g_VmachArray[i]->m_Susps < 16"))
        return E_FAIL;
    ++m->m_Susps;
    return S_OK;
}

HRESULT Resume(uint32_t nFibre)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    Machine* m = FindMachine(nFibre);
    if (!m)
        return E_FAIL;
    if (!QOR_CHECK(m->m_Susps > 0, "g_VmachArray[i]->m_Susps > 0"))
        return E_FAIL;
    --m->m_Susps;
    return S_OK;
}

uint32_t CurrentFibre()
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    return g_FibreIdent;
}

bool IsFibreAlive(uint32_t nFibre)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    return FindMachine(nFibre) != nullptr;
}

void Pump()
{
    QOR_CHECK(g_FibreIdent == 0, "g_FibreIdent == 0");
    if (g_Refs == 0)
        return;
    g_bRecode = false;
    for (size_t i = 0; i < g_VmachArray.size(); ++i)
    {
        Machine* m = g_VmachArray[i].get();
        if (m->nFibre == 0)
            continue;
        if (m->nDelay > kPumpMilliseconds)
        {
            m->nDelay -= kPumpMilliseconds;
            continue;
        }
        m->nDelay = 0;
        if (m->m_Susps == 0)
        {
            g_FibreIdent = m->nFibre;
            HRESULT hr = m->Exec(kPumpBudget);
            g_FibreIdent = 0;
            if (XFAILED(hr))
                Report(kReport_Continue, "\t...from '%s'\n", g_Scripts[m->nScript]->name.c_str());
            // The table may have grown: m stays valid (machines are held by
            // pointer), and so does its index.
            DeliverQueued();
        }
        if (!m->IsRunning())
            m->nFibre = 0;
        else if (m->GetChunk()->GetRecode() != Chunk::kNoRecode && m->GetOffset() == m->GetChunk()->GetRecode())
        {
            g_bRecode = true;
            break;
        }
    }
    RemoveDead();
}

HRESULT Call(uint32_t nHash)
{
    if (g_Refs == 0)
        return E_FAIL;
    g_Events.push_back(nHash);
    if (g_FibreIdent != 0 || g_bDelivering)
        return S_OK;
    g_bHandlerFailed = false;
    DeliverQueued();
    RemoveDead();
    return g_bHandlerFailed ? E_FAIL : S_OK;
}

HRESULT Call(const char* pszName) { return Call(Token::CalcHash(pszName)); }

void SetEventBudget(uint32_t nBudget) { g_nEventBudget = nBudget != 0 ? nBudget : 1; }
uint32_t GetEventBudget() { return g_nEventBudget; }

Value FindGlobal(uint32_t nHash)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    return g_pStore ? g_pStore->GetXref(nHash) : Value();
}

HRESULT Save(StreamWriter& writer)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    XTigerHash hash;
    DigestNames(hash);
    uint8_t nRecode = g_bRecode ? 1 : 0;
    uint8_t nStore = g_pStore ? 1 : 0;
    uint32_t nCount = static_cast<uint32_t>(g_VmachArray.size());
    HRESULT hr = writer.WriteBytes(&nRecode, 1);
    if (XSUCCEEDED(hr))
        hr = writer.WriteBytes(hash.Finish(), kTigerDigestSize);
    if (XSUCCEEDED(hr))
        hr = writer.SaveEndian32(&g_nFibreCounter);
    if (XSUCCEEDED(hr))
        hr = writer.WriteBytes(&nStore, 1);
    if (XSUCCEEDED(hr) && g_pStore)
        hr = g_pStore->Save(writer);
    if (XSUCCEEDED(hr))
        hr = writer.SaveEndian32(&nCount);
    for (size_t i = 0; XSUCCEEDED(hr) && i < g_VmachArray.size(); ++i)
    {
        Machine* m = g_VmachArray[i].get();
        uint32_t aFields[5] = {m->nScript, m->nFibre, m->nParent, m->m_Susps, m->nDelay};
        for (uint32_t& n : aFields)
            if (XSUCCEEDED(hr))
                hr = writer.SaveEndian32(&n);
        if (XSUCCEEDED(hr))
            hr = m->Save(writer);
    }
    if (XSUCCEEDED(hr))
        hr = writer.WriteBytes(hash.Finish(), kTigerDigestSize);
    return hr;
}

HRESULT Load(StreamReader& reader)
{
    QOR_CHECK(g_Refs != 0, "g_Refs != 0");
    QOR_CHECK(g_FibreIdent == 0, "g_FibreIdent == 0");
    if (g_Refs == 0)
        return E_FAIL;
    uint8_t nRecode = 0, nStore = 0;
    uint8_t aDigest[kTigerDigestSize];
    HRESULT hr = reader.ReadBytes(&nRecode, 1);
    if (XSUCCEEDED(hr))
        hr = reader.ReadBytes(aDigest, kTigerDigestSize);
    if (XFAILED(hr))
        return hr;
    g_bRecode = nRecode != 0;
    XTigerHash hash;
    DigestNames(hash);
    if (std::memcmp(aDigest, hash.Finish(), kTigerDigestSize) != 0)
    {
        Report(kReport_Failure, "%s", kNotInSynch);
        return E_FAIL;
    }
    uint32_t nCounter = 0;
    if (XSUCCEEDED(hr = reader.LoadEndian32(&nCounter)))
        hr = reader.ReadBytes(&nStore, 1);
    if (XFAILED(hr))
        return hr;
    if (nStore > 1 || (nStore == 1) != (g_pStore != nullptr))
    {
        Report(kReport_Failure, "%s", kNotInSynch);
        return E_FAIL;
    }
    g_nFibreCounter = nCounter;
    g_VmachArray.clear();
    // At a recode point the modules are read again before the store's
    // values are, so that the values land in the new modules' globals.
    if (g_bRecode && XFAILED(hr = ReloadModules()))
        return hr;
    if (nStore && XFAILED(hr = g_pStore->Load(reader)))
        return hr;
    uint32_t nCount = 0;
    if (XFAILED(hr = reader.LoadEndian32(&nCount)))
        return hr;
    // A machine takes at least its five fields, two words and a stack head.
    XBoundedStreamReader bounds;
    bool bFits = XSUCCEEDED(bounds.Begin(reader.GetStream())) ? bounds.CanHold(nCount, 44) : nCount <= (1u << 16);
    if (!bFits)
    {
        Report(kReport_Failure, "%s", kNotInSynch);
        return E_FAIL;
    }
    for (uint32_t i = 0; i < nCount; ++i)
    {
        uint32_t aFields[5] = {};
        for (uint32_t& n : aFields)
            if (XFAILED(hr = reader.LoadEndian32(&n)))
                break;
        if (XFAILED(hr))
            break;
        if (aFields[0] >= g_Scripts.size() || aFields[3] >= 16)
        {
            Report(kReport_Failure, "%s", kNotInSynch);
            hr = E_FAIL;
            break;
        }
        auto m = std::make_unique<Machine>(g_Scripts[aFields[0]]->pChunk.get(), g_pStore);
        m->nScript = aFields[0];
        m->nFibre = aFields[1];
        m->nParent = aFields[2];
        m->m_Susps = aFields[3];
        m->nDelay = aFields[4];
        if (XFAILED(hr = m->Load(reader)))
            break;
        g_VmachArray.push_back(std::move(m));
    }
    uint8_t aTrailer[kTigerDigestSize];
    if (XSUCCEEDED(hr) && XSUCCEEDED(hr = reader.ReadBytes(aTrailer, kTigerDigestSize)) &&
        std::memcmp(aTrailer, hash.Finish(), kTigerDigestSize) != 0)
    {
        Report(kReport_Failure, "%s", kNotInSynch);
        hr = E_FAIL;
    }
    if (XFAILED(hr))
        g_VmachArray.clear();
    return hr;
}

Store* GetStore() { return g_pStore; }
uint32_t GetScriptCount() { return static_cast<uint32_t>(g_Scripts.size()); }
uint32_t GetMachineCount() { return static_cast<uint32_t>(g_VmachArray.size()); }

uint32_t GetScriptRefs(const char* pszName)
{
    int32_t i = FindScript(pszName);
    return i < 0 ? 0 : g_Scripts[i]->nRefs;
}

void HashState(uint8_t aDigest[24])
{
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    {
        StreamWriter writer;
        writer.Attach(false, pStream);
        Save(writer);
    }
    XStreamStats stats = {};
    pStream->Stat(&stats);
    std::vector<uint8_t> bytes(stats.nSize);
    pStream->Seek(0, kSeekSet, nullptr);
    if (!bytes.empty())
        pStream->Read(bytes.data(), stats.nSize, nullptr);
    pStream->Release();
    XTigerHash hash;
    hash.Init();
    hash.Update(bytes.data(), bytes.size());
    std::memcpy(aDigest, hash.Finish(), kTigerDigestSize);
}
} // namespace Script
