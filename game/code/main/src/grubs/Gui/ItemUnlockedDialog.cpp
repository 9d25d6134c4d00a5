/*
 * Runs the pop-up for an unlocked item and, behind a replaceable services object, its access to
 * resource groups, resources and progress. CheckAndShow searches a watch list the dialogs share,
 * then Show creates the item, finds the group's row by name, and Fill reads the entry, loads its
 * mesh and places it. Events come back through OnItemEvent, which finds the dialog in g_Open; a
 * close event ends in Close, which kills the item and releases the resource. The first dialog
 * constructed builds the watch list and the last one destroyed frees it.
 */
#include "grubs/Gui/ItemUnlockedDialog.h"

#include <algorithm>
#include <utility>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeWidgetParts.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "script/ScriptToken.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "grubs/framework/SeamAudit.h"

// Null while no dialog exists. The list is not changed between the first constructor and the last
// destructor, so pointers into it stay valid for that time.
std::vector<ItemUnlockedDialog::Watch>* ItemUnlockedDialog::c_watches = nullptr;
int ItemUnlockedDialog::c_nInstances = 0;

namespace
{
ItemUnlockedServices g_DefaultServices;
// Not owned and never null: SetItemUnlockedServices turns null into the default, so the dialog
// uses it unchecked.
ItemUnlockedServices* g_pServices = &g_DefaultServices;

// The open dialogs by their items: the item's user data word cannot hold
// the dialog's address.
std::vector<std::pair<const Gui::BaseItemImpl*, ItemUnlockedDialog*>> g_Open;

// Compares addresses without dereferencing them; does nothing when the item has no pair.
void Forget(const Gui::BaseItemImpl* pItem)
{
    g_Open.erase(std::remove_if(g_Open.begin(), g_Open.end(), [&](const auto& e) { return e.first == pItem; }),
                 g_Open.end());
}

std::string Str(const char* psz)
{
    // Building a std::string from a null pointer is undefined, so a null field becomes an empty
    // one, which the constructor and LoadResource test for.
    return psz ? psz : "";
}

void Kill(Gui::GridItem& item)
{
    if (Gui::GridItemImpl* p = item.Get())
    {
        // The pair goes first and the handler next, so an event arriving before the item is gone
        // finds no way back to a dialog that may already be destroyed.
        Forget(p);
        p->SetHandler(nullptr);
        p->QueueKill();
        item = nullptr;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// The game's services

bool ItemUnlockedServices::HasGroups()
{
    return ResourceGroupMan::GetInstance() != nullptr;
}

uint32_t ItemUnlockedServices::GetGroupCount(uint32_t uRow)
{
    return ResourceGroupMan::GetGroupCount(uRow);
}

namespace
{
bool ReadSpeech(HRESULT hr, const SpeechEntry& e, ItemUnlockedServices::Entry* pOut)
{
    if (XFAILED(hr))
        return false;
    pOut->groupName = Str(e.GroupName);
    pOut->progressRequired = Str(e.ProgressRequired);
    pOut->name = Str(e.Name);
    return true;
}

bool ReadAttachment(HRESULT hr, const GrubAttachment& e, ItemUnlockedServices::Entry* pOut)
{
    if (XFAILED(hr))
        return false;
    pOut->groupName = Str(e.GroupName);
    pOut->progressRequired = Str(e.ProgressRequired);
    pOut->resource = Str(e.Resource);
    pOut->mappedPath = Str(e.MappedPath);
    pOut->fScale = e.FEScaleMultiplier;
    pOut->afOffset[0] = e.FEOffset.x, pOut->afOffset[1] = e.FEOffset.y, pOut->afOffset[2] = e.FEOffset.z;
    pOut->afRotation[0] = e.FERotation.x, pOut->afRotation[1] = e.FERotation.y, pOut->afRotation[2] = e.FERotation.z;
    return true;
}
} // namespace

bool ItemUnlockedServices::ReadEntry(uint32_t uRow, uint32_t uIndex, Entry* pOut)
{
    if (uRow == kRow_Speech)
    {
        SpeechEntry e{};
        // The entry is passed by reference, so ReadSpeech sees what GetEntry wrote whichever
        // argument is evaluated first.
        return ReadSpeech(ResourceGroupSpeech::GetEntry(uIndex, &e), e, pOut);
    }
    if (uRow == kRow_Attachment)
    {
        GrubAttachment e{};
        return ReadAttachment(ResourceGroupGrubAttachments::GetAttachment(uIndex, "SD", &e), e, pOut);
    }
    return false;
}

uint32_t ItemUnlockedServices::FindGroupRow(const char* pszName)
{
    const uint32_t uRow = ResourceGroupMan::FindTypeOfGroup(pszName);
    // Any result of 20 or more becomes kRow_None, leaving callers one value to test: 8 stays 8, 23
    // becomes 20.
    return uRow < kRow_None ? uRow : kRow_None;
}

// Looks the group up by the hash of its name to get the index its row's reader wants. Fields the
// row lacks are left untouched in pOut, so pass a fresh Entry.
bool ItemUnlockedServices::ReadEntryByName(uint32_t uRow, const char* pszName, Entry* pOut)
{
    uint32_t uIndex = 0;
    if (XFAILED(ResourceGroupMan::FindGroup(uRow, Script::Token::CalcHash(pszName), &uIndex)))
        return false;
    switch (uRow)
    {
    case kRow_Speech:
    case kRow_Attachment:
        return ReadEntry(uRow, uIndex, pOut);
    case kRow_Gravestone:
    {
        XString resource, path;
        if (XFAILED(ResourceGroupMan::GetGravestoneResource(pszName, &resource)) ||
            XFAILED(ResourceGroupMan::GetGravestoneMappedPath(pszName, &path)))
            return false;
        GravestoneEntry e{};
        // The scale is optional: if this entry cannot be read, a fresh Entry's 1.0 stands, while a
        // missing resource or path above fails the whole read.
        if (XSUCCEEDED(ResourceGroupGravestone::GetEntry(uIndex, &e)))
            pOut->fScale = e.FEScaleMultiplier;
        pOut->resource = static_cast<const char*>(resource);
        pOut->mappedPath = static_cast<const char*>(path);
        return true;
    }
    case kRow_VictoryDance:
    {
        VictoryDanceEntry e{};
        if (XFAILED(ResourceGroupVictoryDance::GetEntry(uIndex, &e)))
            return false;
        pOut->frontendResource = Str(e.FrontendResource);
        pOut->mappedPath = Str(e.MappedPath);
        return true;
    }
    case kRow_Fort:
    {
        FortEntry e{};
        if (XFAILED(ResourceGroupForts::GetEntry(uIndex, &e)))
            return false;
        pOut->frontendResource = Str(e.FrontendResource);
        pOut->mappedPath = Str(e.MappedPath);
        return true;
    }
    default:
        return false;
    }
}

// No progress tracking yet: nothing is unlocked, so nothing seeks attention.
uint32_t ItemUnlockedServices::CriteriaIndexOf(const char*)
{
    return 0;
}

bool ItemUnlockedServices::IsSeekingAttentionForAnyone(uint32_t)
{
    return false;
}

void ItemUnlockedServices::AcknowledgeForEveryone(uint32_t) {}

HRESULT ItemUnlockedServices::LoadResource(const char* pszPath, const char* pszName)
{
    return QorHelp::GrmLoadResource(pszPath, pszName);
}

HRESULT ItemUnlockedServices::ReleaseResource(const char* pszName)
{
    return QorHelp::GrmReleaseResource(pszName);
}

// The object must outlive its use here. Install it before the first dialog is made, since the
// watch list is read through it once, and not while a dialog holds a resource, or the release
// would go to a different object than the load.
void SetItemUnlockedServices(ItemUnlockedServices* pServices)
{
    g_pServices = pServices ? pServices : &g_DefaultServices;
}

// ---------------------------------------------------------------------------
// The dialog

ItemUnlockedDialog::ItemUnlockedDialog()
{
    // Only the step from 0 to 1 builds the list; later dialogs share it as it is, even if the
    // services have been swapped since.
    if (c_nInstances++ != 0)
        return;
    QOR_CHECK(!c_watches, "!c_watches");
    delete c_watches;
    c_watches = new std::vector<Watch>();
    // Attachments, then speech banks, each from the last group down.
    for (uint32_t uRow : {uint32_t(ItemUnlockedServices::kRow_Attachment), uint32_t(ItemUnlockedServices::kRow_Speech)})
        for (uint32_t i = g_pServices->GetGroupCount(uRow); i-- > 0;)
        {
            ItemUnlockedServices::Entry entry;
            // Unreadable groups and those lacking a name or a criterion are left out, so each
            // watch has something to show and something to ask about.
            if (g_pServices->ReadEntry(uRow, i, &entry) && !entry.groupName.empty() && !entry.progressRequired.empty())
                c_watches->push_back({entry.groupName, g_pServices->CriteriaIndexOf(entry.progressRequired.c_str())});
        }
}

ItemUnlockedDialog::~ItemUnlockedDialog()
{
    // Without this, g_Open would keep the address of a destroyed dialog and a loaded resource
    // would stay held.
    Close();
    if (--c_nInstances != 0)
        return;
    QOR_CHECK(c_watches, "c_watches");
    delete c_watches;
    c_watches = nullptr;
}

const ItemUnlockedDialog::Watch* ItemUnlockedDialog::FindSeekingAttention() const
{
    if (!QOR_CHECK(c_watches, "c_watches"))
        return nullptr;
    // Walking backwards undoes the build order: with 2 attachments and 3 speech banks the list
    // runs attachment 1, 0, speech 2, 1, 0, so speech 0 is asked first and attachment 1 last.
    for (size_t i = c_watches->size(); i-- > 0;)
        if (g_pServices->IsSeekingAttentionForAnyone((*c_watches)[i].uCriterion))
            return &(*c_watches)[i];
    return nullptr;
}

bool ItemUnlockedDialog::CheckAndShow(const Gui::ListItem& parent)
{
    const Watch* pWatch = FindSeekingAttention();
    if (!pWatch)
        return false;
    // A copy, so the name and criterion stay good whatever happens to the shared list during Show.
    const Watch watch = *pWatch;
    Show(parent, watch.itemName.c_str());
    // Counted as seen at once, even when closed by back.
    g_pServices->AcknowledgeForEveryone(watch.uCriterion);
    return true;
}

void ItemUnlockedDialog::Show(const Gui::ListItem& parent, const char* pszItemName)
{
    if (m_Item.Get())
    {
        QOR_CHECK(false, "!\"ItemUnlockedDialog::Show() called while previous dialog still valid.\"");
        // Only the item goes here; a resource still held is released by the next LoadResource or
        // by Close.
        Kill(m_Item);
    }
    m_Item = Gui::GridItem(parent.CreateChild(Gui::Hash::Of("SceenUnlockedItem"), &OnItemEvent, 0));
    if (!m_Item.Get())
        return;
    // A new item may get the address of an earlier one, and a stale pair, being found first, would
    // send its events to the wrong dialog.
    Forget(m_Item.Get());
    g_Open.emplace_back(m_Item.Get(), this);
    FePlaySound("Fendle/Frontend/FE_ItemUnlocked");
    // Without groups or a name the dialog still opens and selects its button, but its contents
    // stay as created.
    if (g_pServices->HasGroups() && pszItemName)
        Fill(g_pServices->FindGroupRow(pszItemName), pszItemName);
    if (Gui::BaseItemImpl* pButton = m_Item->FindItem("ButtonA"))
        for (uint32_t u = Gui::kMaxUsers; u-- > 0;)
            Gui::ListItem(m_Item.Get()).SetSelectedItem(u, pButton);
}

// Failure is silent: on an unknown row, an unreadable entry or a mesh that will not load, the
// dialog stays open without its picture.
void ItemUnlockedDialog::Fill(uint32_t uRow, const char* pszName)
{
    using S = ItemUnlockedServices;
    ItemUnlockedServices::Entry entry;
    if (uRow == S::kRow_None || !g_pServices->ReadEntryByName(uRow, pszName, &entry))
        return;
    auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(m_Item->FindItem("BoxUnlockeditem"));
    if (uRow == S::kRow_Speech)
    {
        // The speaker is set without LoadResource, and the bank's name is filled in even when the
        // mesh item is missing.
        if (pMesh)
        {
            pMesh->SetSize({5.0f, 5.0f});
            pMesh->SetMeshName(Gui::Text("FESpeakerIcon"));
        }
        Gui::FlowItem(Gui::Cast<Gui::FlowItemImpl>(m_Item->FindItem("BodyTop")))
            .SetTextId(Gui::Hash::Of(entry.name.c_str()));
        return;
    }
    std::string mesh;
    // Stands for dances and forts. The other two rows replace it with a base size times their
    // scale: a gravestone with scale 2 gets 50, an attachment with scale 1.5 gets 30.
    float fSize = 200.0f;
    switch (uRow)
    {
    case S::kRow_Gravestone:
        mesh = entry.resource, fSize = 25.0f * entry.fScale;
        break;
    case S::kRow_Attachment:
        // The suffix matches the "SD" variant ReadEntry asks for: a resource "Hat" gives the mesh
        // "HatSD".
        mesh = entry.resource + "SD", fSize = 20.0f * entry.fScale;
        break;
    case S::kRow_VictoryDance:
    case S::kRow_Fort:
        mesh = entry.frontendResource;
        break;
    default:
        return;
    }
    // The load comes first in the test, so the resource is held for a later release even when
    // there is no mesh item to show it.
    if (!LoadResource(entry.mappedPath.c_str(), mesh.c_str()) || !pMesh)
        return;
    pMesh->SetSize({fSize, fSize});
    if (uRow == S::kRow_Gravestone || uRow == S::kRow_Attachment)
        pMesh->SetScaleDepth();
    if (uRow == S::kRow_Attachment)
    {
        // The offset is added to the place the child already has, plus 20 in y: from (100, 50) an
        // offset of (3, -4) leads to (103, 66).
        const int32_t nIndex = m_Item->FindIndex(Gui::Hash("BoxUnlockeditem"));
        if (nIndex >= 0)
        {
            const Gui::Vector2 at = m_Item->GetChildPosition(nIndex);
            m_Item->SetChildPosition(nIndex, at.x + entry.afOffset[0], at.y + entry.afOffset[1] + 20.0f);
        }
        pMesh->SetDepth(entry.afOffset[2]);
        pMesh->SetRotation(entry.afRotation[0], entry.afRotation[1], entry.afRotation[2]);
    }
    pMesh->SetMeshName(Gui::Text(mesh.c_str()));
}

bool ItemUnlockedDialog::LoadResource(const char* pszPath, const char* pszName)
{
    // The old resource goes even if the new request is empty or fails, so the dialog holds at most
    // one.
    if (!m_LoadedResource.empty())
    {
        g_pServices->ReleaseResource(m_LoadedResource.c_str());
        m_LoadedResource.clear();
    }
    if (!pszName || !pszName[0])
        return false;
    // m_LoadedResource stays empty here, so Close will not release something this dialog did not
    // load.
    if (!pszPath || !pszPath[0])
        return true;
    if (XFAILED(g_pServices->LoadResource(pszPath, pszName)))
        return false;
    m_LoadedResource = pszName;
    return true;
}

void ItemUnlockedDialog::Close()
{
    if (m_Item.Get())
    {
        // The mesh drops its name before the release below, so it does not go on naming a resource
        // that was given back.
        if (auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(m_Item->FindItem("BoxUnlockeditem")))
            pMesh->SetMeshName(Gui::Text());
        Kill(m_Item);
    }
    // Tested apart from the item, because a resource can be held without one, as when Show kills
    // the old item and then fails to create the new.
    if (!m_LoadedResource.empty())
    {
        g_pServices->ReleaseResource(m_LoadedResource.c_str());
        m_LoadedResource.clear();
    }
}

bool ItemUnlockedDialog::HandleEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    if (!FeIsCloseEvent(pEvent))
        return false;
    Close();
    return true;
}

bool ItemUnlockedDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // HandleEvent may close the dialog, which erases from g_Open; that is harmless to this loop
    // because it returns at once without touching the list again.
    for (const auto& [pOpen, pDialog] : g_Open)
        if (pOpen == pItem)
            return pDialog->HandleEvent(pItem, pEvent);
    return false;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("ItemUnlockedServices", g_pServices != &g_DefaultServices)
