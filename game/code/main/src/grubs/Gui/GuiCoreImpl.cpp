/*
 * Drives the GUI's item tree with one update per logical step. Queued items are pumped, queued
 * kills are put to the item and carried out, the tree is laid out when its flag is down, and the
 * per-user hooks run before a second layout. Init builds the roots, fills the type library and
 * hands Update to the task manager; Done withdraws it and takes the rest down. Queues, roots,
 * hooks, configuration and layout flag are shared by the whole file, so hooks meant to serve Init
 * must be set before it.
 */
#include "grubs/Gui/GuiCoreImpl.h"

#include <cstdlib>
#include <cstring>

#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiTypeLibImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/framework/FrameHold.h"
#include "grubs/framework/TaskManHooks.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
// A queue of items, each entry holding one reference; it grows to
// 2 x capacity + 2 and shrinks only at shut-down.
class ItemQueue
{
public:
    // Frees the storage only; references still queued are given back by Drain, not here.
    ~ItemQueue() { std::free(m_ppItems); }
    void Append(BaseItemImpl* pItem)
    {
        if (m_nCount == m_nCapacity)
        {
            // The + 2 lets an empty queue grow at all: capacities run 0, 2, 6, 14.
            const int32_t nCapacity = 2 * m_nCapacity + 2;
            void* p = std::realloc(m_ppItems, sizeof(BaseItemImpl*) * static_cast<size_t>(nCapacity));
            if (!p)
                return;
            m_ppItems = static_cast<BaseItemImpl**>(p);
            m_nCapacity = nCapacity;
        }
        // This reference keeps the item alive until a pass, Drain or the caller of Remove releases
        // it.
        pItem->AddRef();
        m_ppItems[m_nCount++] = pItem;
    }
    BaseItemImpl* At(int32_t nIndex, const char* pszBadIndex) const
    {
        // Null means a bad index or a cleared entry, so one test by the caller covers both.
        return QOR_CHECK_TEXT((0 <= nIndex) && (nIndex < m_nCount), pszBadIndex) ? m_ppItems[nIndex] : nullptr;
    }
    // Leaves a null in place, so the indices of a running pass stay good. The reference is the
    // caller's to release.
    void Clear(int32_t nIndex) { m_ppItems[nIndex] = nullptr; }
    // The first n entries go; the rest move down.
    void RemoveFirst(int32_t n)
    {
        if (n <= 0)
            return;
        // Entries appended during a pass move to the front: with 5 queued and n = 3, entries 3 and
        // 4 become 0 and 1. No reference is released here.
        std::memmove(m_ppItems, m_ppItems + n, sizeof(BaseItemImpl*) * static_cast<size_t>(m_nCount - n));
        m_nCount -= n;
    }
    // The entry of that item, searched from the end.
    bool Remove(BaseItemImpl* pItem)
    {
        int32_t i = m_nCount - 1;
        while (i >= 0 && m_ppItems[i] != pItem)
            --i;
        if (!QOR_CHECK(i >= 0, "i >= 0"))
            return false;
        std::memmove(m_ppItems + i, m_ppItems + i + 1, sizeof(BaseItemImpl*) * static_cast<size_t>(m_nCount - i - 1));
        --m_nCount;
        // The entry's reference now belongs to the caller, who must release it.
        return true;
    }
    // Entries left are let go from the last, their pending bit cleared.
    void Drain(uint32_t uPendingBit)
    {
        for (int32_t i = m_nCount - 1; i >= 0; --i)
            if (BaseItemImpl* pItem = m_ppItems[i])
            {
                // The item is touched before Release, which may destroy it.
                pItem->ModifyFlags(uPendingBit, 0);
                pItem->FreeResources();
                pItem->Release();
            }
        m_nCount = 0;
    }
    // Forgets the entries and the storage (start-up: nothing is queued).
    void Reset()
    {
        std::free(m_ppItems);
        m_ppItems = nullptr;
        m_nCount = m_nCapacity = 0;
    }
    void Shutdown()
    {
        // Entries still here would lose their references with the storage, so Drain has to come
        // first.
        QOR_CHECK(m_nCount == 0, "g_Count == 0");
        std::free(m_ppItems);
        m_ppItems = nullptr;
        m_nCount = m_nCapacity = 0;
    }
    int32_t Count() const { return m_nCount; }
    int32_t Capacity() const { return m_nCapacity; }

private:
    BaseItemImpl** m_ppItems = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
};

bool g_bInitialised = false;
// True while Update runs; it guards against a nested update.
bool g_Pump = false;
bool g_bLayoutValid = false;
Config g_Config;
CoreHooks g_Hooks;
ItemQueue g_PumpQueue;
ItemQueue g_KillQueue;
// Each root pointer owns the reference taken in MakeRoot, apart from what the tree holds, until
// Done releases it.
GridItemImpl* g_pRoot = nullptr;
GridItemImpl* g_pMain = nullptr;
TestItemImpl* g_pTest = nullptr;

template <class T> BaseItemImpl* Make(Data& reader)
{
    return new T(reader);
}

// Init registers these names and Done removes them by their hash, so a new kind needs only a line
// here.
const BuiltInKind c_BuiltInKinds[] = {
    {"BaseItemImpl", &Make<BaseItemImpl>},
    {"ListItemImpl", &Make<ListItemImpl>},
    {"GridItemImpl", &Make<GridItemImpl>},
    {"FormItemImpl", &Make<FormItemImpl>},
    {"TextEditItemImpl", &MakeTextEditItem},
    {"TextItemImpl", &Make<TextItemImpl>},
    {"FlowItemImpl", &Make<FlowItemImpl>},
    {"IconItemImpl", &Make<IconItemImpl>},
    {"MeshItemImpl", &Make<MeshItemImpl>},
    {"VideoItemImpl", &Make<VideoItemImpl>},
};

// One pass runs for all users before the next pass starts. A null hook skips the pass.
void ForEachUser(void (*pfnPass)(uint32_t))
{
    if (pfnPass)
        for (uint32_t u = 0; u < kMaxUsers; ++u)
            pfnPass(u);
}

void Relayout()
{
    if (g_bLayoutValid || !g_pRoot)
        return;
    if (g_Hooks.pfnClearHits)
        g_Hooks.pfnClearHits();
    // Raised before the work, so that an InvalidateLayout made during the layout is kept for the
    // next call.
    g_bLayoutValid = true;
    // Laid out again, the items may stand, show or stack differently.
    FrameHold::MarkChanged();
    g_pRoot->GetSize();
    g_pRoot->Layout(0, Transform::Identity());
}

// Flags are cleared and set as given; the new item is not yet in the tree, and the caller adds it.
template <class T = GridItemImpl> T* MakeRoot(const char* pszName, uint32_t uClear, uint32_t uSet)
{
    auto* pRoot = new T();
    pRoot->AddRef();
    pRoot->SetName(Hash(pszName));
    pRoot->SetUserMask(255);
    pRoot->ModifyFlags(uClear, uSet);
    pRoot->SetSize(g_Config.guiExtent);
    return pRoot;
}

void PumpPass()
{
    // The count is fixed here: items queued by handlers lie past n and wait for the next update.
    const int32_t n = g_PumpQueue.Count();
    // One event serves the pass: handlers let go of what they take of it
    // before they return, so it is as new for the next item.
    BaseEventImpl event(kGuiEvent_Pump);
    for (int32_t i = 0; i < n; ++i)
    {
        // The queue holds base items only: no kind test is needed.
        BaseItemImpl* pItem = g_PumpQueue.At(i, "(0 <= Index) && (Index < g_Count)");
        if (!pItem)
            continue;
        QOR_CHECK(pItem->AreAnyFlags(kBaseFlag_PumpPending), "Item->AreAnyFlags(kBaseFlag_PumpPending)");
        // Cleared before the event, so the item no longer counts as pending while its handler runs
        // and may be queued again from there.
        pItem->ClearPending(kBaseFlag_PumpPending);
        pItem->HandleEvent(&event);
        // Released only after the handler, because the queue's reference may be the last one.
        pItem->Release();
    }
    g_PumpQueue.RemoveFirst(n);
}

// The first pass asks each item and takes the willing ones off their list parents; the second
// tells them they are killed and lets them go. With A, B and C queued and B refusing, the slots
// become A, null, C, and the second pass skips the null.
void KillPasses()
{
    int32_t n = g_KillQueue.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        BaseItemImpl* pItem = Cast<BaseItemImpl>(g_KillQueue.At(i, "(0 <= Index) && (Index < g_Count)"));
        if (!pItem)
            continue;
        QOR_CHECK(pItem->AreAnyFlags(kBaseFlag_KillPending), "Item->AreAnyFlags(kBaseFlag_KillPending)");
        ItemEventImpl event(kGuiEvent_KillQuery, pItem);
        // A handler that returns true refuses the kill.
        if (pItem->HandleEvent(&event))
        {
            // Vetoed: the item stays where it is.
            pItem->ModifyFlags(kBaseFlag_KillPending, 0);
            g_KillQueue.Clear(i);
            pItem->Release();
        }
        else if (ListItemImpl* pParent = Cast<ListItemImpl>(pItem->GetParentImpl()))
            pParent->RemoveChild(pItem);
    }
    n = g_KillQueue.Count();
    // A refused entry still counts as a slot, so it brings a new layout too.
    if (n > 0)
        InvalidateLayout();
    for (int32_t i = 0; i < n; ++i)
    {
        BaseItemImpl* pItem = Cast<BaseItemImpl>(g_KillQueue.At(i, "(0 <= Index) && (Index < g_Count)"));
        if (!pItem)
            continue;
        ItemEventImpl event(kGuiEvent_Killed, pItem);
        pItem->HandleEvent(&event);
        // A killed item must not be pumped in a later update, so its pump entry goes too. The kill
        // queue's reference keeps it alive past the Release below.
        if (pItem->AreAnyFlags(kBaseFlag_PumpPending) && g_PumpQueue.Remove(pItem))
        {
            pItem->ModifyFlags(kBaseFlag_PumpPending, 0);
            pItem->Release();
        }
        pItem->ModifyFlags(kBaseFlag_KillPending, 0);
        pItem->Release();
    }
    g_KillQueue.RemoveFirst(n);
}
} // namespace

void SetCoreHooks(const CoreHooks& hooks)
{
    // The whole set is replaced: to change one entry, start from a copy of the current set.
    // Callers skip null entries.
    g_Hooks = hooks;
}

const CoreHooks& GetCoreHooks()
{
    return g_Hooks;
}

const BuiltInKind* GetBuiltInKinds(uint32_t* puCount)
{
    *puCount = static_cast<uint32_t>(sizeof(c_BuiltInKinds) / sizeof(c_BuiltInKinds[0]));
    return c_BuiltInKinds;
}

void Init(const Config& config)
{
    g_PumpQueue.Reset();
    g_KillQueue.Reset();
    // Stored before the roots are made, since MakeRoot takes their size from it.
    g_Config = config;
    g_bInitialised = true;
    g_bLayoutValid = false;
    if (g_Hooks.pfnInitUsers)
        g_Hooks.pfnInitUsers();
    g_pRoot = MakeRoot("GuiRoot", 0, 0xCB);
    g_pMain = MakeRoot("GuiMain", 0, 0xCB);
    g_pRoot->AddChild(g_pMain);
    // The test menu's place: hidden until shown.
    g_pTest = MakeRoot<TestItemImpl>("GuiTest", 0x41, 0x60E);
    g_pRoot->AddChild(g_pTest);
    if (g_Hooks.pfnResetChat)
        g_Hooks.pfnResetChat();
    // Texts and layout loaded before Init are dropped here, so load them after it.
    TextLibImplFree();
    DataLibImplFree();
    TypeLibImplClear();
    for (const BuiltInKind& kind : c_BuiltInKinds)
        TypeLibImplAdd(kind.pszName, kind.pfnFactory);
    if (g_Hooks.pfnSetupScreens)
        g_Hooks.pfnSetupScreens(g_Config);
    // The game's logical step runs the update from now on.
    TaskManHooks::SetGuiUpdate(&Update);
}

void Done()
{
    // Withdrawn first, so that no logical step updates a GUI that is being taken down.
    TaskManHooks::SetGuiUpdate(nullptr);
    if (g_Hooks.pfnClearHits)
        g_Hooks.pfnClearHits();
    for (const BuiltInKind& kind : c_BuiltInKinds)
        TypeLibImplRemove(Hash::Of(kind.pszName));
    g_bInitialised = false;
    if (g_Hooks.pfnDoneUsers)
        g_Hooks.pfnDoneUsers();
    if (g_Hooks.pfnResetChat)
        g_Hooks.pfnResetChat();
    if (g_pTest)
    {
        g_pTest->Release();
        g_pTest = nullptr;
    }
    for (GridItemImpl** ppRoot : {&g_pMain, &g_pRoot})
        if (*ppRoot)
        {
            (*ppRoot)->Release();
            *ppRoot = nullptr;
        }
    // The queues may hold the last references to items that the tree has let go; both must be
    // empty before Shutdown checks them.
    g_KillQueue.Drain(kBaseFlag_KillPending);
    g_PumpQueue.Drain(kBaseFlag_PumpPending);
    g_PumpQueue.Shutdown();
    g_KillQueue.Shutdown();
    if (g_Hooks.pfnClearHits)
        g_Hooks.pfnClearHits();
    // The built-in kinds are already gone; this drops whatever else was registered.
    TypeLibImplClear();
    DataLibImplFree();
    TextLibImplFree();
}

bool IsInitialised()
{
    return g_bInitialised;
}

const Config& GetConfig()
{
    return g_Config;
}

void Update()
{
    if (!g_bInitialised)
        return;
    // Walking the queues while an inner update changes them would lose or
    // repeat entries: an update inside an update is refused.
    if (!QOR_CHECK(!g_Pump, "!g_Pump && \"The gui is not re-entrant\""))
        return;
    g_Pump = true;
    PumpPass();
    KillPasses();
    // After the kills and before the user passes, so that those work on hits from the tree as it
    // now stands.
    Relayout();
    ForEachUser(g_Hooks.pfnLatchInput);
    ForEachUser(g_Hooks.pfnPointerPass);
    ForEachUser(g_Hooks.pfnFocusPass);
    ForEachUser(g_Hooks.pfnHelpTextPass);
    ForEachUser(g_Hooks.pfnDispatchPass);
    ForEachUser(g_Hooks.pfnCursorPass);
    // Does nothing unless a pass lowered the flag; a change made by a handler is thus laid out in
    // the same update.
    Relayout();
    if (g_Hooks.pfnFlipBanks)
        g_Hooks.pfnFlipBanks();
    g_Pump = false;
}

void UpdateUser(uint32_t uUser)
{
    if (!g_bInitialised || !QOR_CHECK(uUser < kMaxUsers, "(0 <= UserIndex) && (UserIndex < kMaxUsers)"))
        return;
    for (auto pfnPass : {g_Hooks.pfnLatchInput, g_Hooks.pfnPointerPass, g_Hooks.pfnFocusPass, g_Hooks.pfnHelpTextPass,
                         g_Hooks.pfnDispatchPass, g_Hooks.pfnCursorPass})
        if (pfnPass)
            pfnPass(uUser);
    // Called directly, because the hook pfnFlipBanks flips the banks of all users at once.
    UserFlipBanks(uUser);
}

GridItem GetMainItem()
{
    return GridItem(g_pMain);
}

TestItem GetTestItem()
{
    return TestItem(g_pTest);
}

GridItem GetRootItem()
{
    return GridItem(g_pRoot);
}

void InvalidateLayout()
{
    // Only lowers the flag: many calls between two layouts cost one layout.
    g_bLayoutValid = false;
}

bool IsLayoutValid()
{
    return g_bLayoutValid;
}

void PumpQueueAppend(BaseItemImpl* pItem)
{
    // Nothing here looks for duplicates or sets the pending bit, which PumpPass expects to find.
    g_PumpQueue.Append(pItem);
}

void KillQueueAppend(BaseItemImpl* pItem)
{
    g_KillQueue.Append(pItem);
}

uint32_t PumpQueueCount()
{
    return static_cast<uint32_t>(g_PumpQueue.Count());
}

uint32_t PumpQueueCapacity()
{
    return static_cast<uint32_t>(g_PumpQueue.Capacity());
}

uint32_t KillQueueCount()
{
    return static_cast<uint32_t>(g_KillQueue.Count());
}

BaseItemImpl* PumpQueueAt(int32_t nIndex)
{
    return g_PumpQueue.At(nIndex, "(0 <= Index) && (Index < g_Count)");
}

BaseItemImpl* KillQueueAt(int32_t nIndex)
{
    return g_KillQueue.At(nIndex, "(0 <= Index) && (Index < g_Count)");
}

void CoreRegisterHit(BaseItemImpl* pItem, const Transform& world)
{
    if (g_Hooks.pfnRegisterHit)
        g_Hooks.pfnRegisterHit(pItem, world);
}

void CoreLeaveChatTopics(BaseItemImpl* pItem)
{
    if (g_Hooks.pfnLeaveChatTopics)
        g_Hooks.pfnLeaveChatTopics(pItem);
}
} // namespace Gui
