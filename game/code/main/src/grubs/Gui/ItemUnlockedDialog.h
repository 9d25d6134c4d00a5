// The pop-up telling the player that playing unlocked an item: a grub
// attachment, a speech bank, or (shown by name) a gravestone, victory
// dance or fort, as a mesh ("BoxUnlockeditem") or, for a speech bank, a
// speaker with the bank's name ("BodyTop"), and an OK button ("ButtonA").
// The dialogs share one list of the criteria that unlock attachments and
// speech banks; CheckAndShow shows one whose unlock still seeks attention.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "xbase/XTypes.h"

// What the dialog needs of the resource groups, the resource manager and
// the progress tracking; the game's by default (no progress tracking yet:
// nothing seeks attention). Tests install fakes.
class ItemUnlockedServices
{
public:
    // Resource group rows used.
    enum Row : uint32_t
    {
        kRow_Speech = 1,
        kRow_Gravestone = 2,
        kRow_Attachment = 5,
        kRow_VictoryDance = 7,
        kRow_Fort = 8,
        kRow_None = 20,
    };
    // One group read by its row's reader; the fields its row has.
    struct Entry
    {
        std::string groupName;
        std::string progressRequired; // "" when none
        std::string name;             // a speech bank's text key
        std::string resource;         // the mesh (gravestones, attachments)
        std::string frontendResource; // the mesh (dances, forts)
        std::string mappedPath;       // the file the mesh is loaded from
        float fScale = 1.0f;
        float afOffset[3] = {0.0f, 0.0f, 0.0f};
        float afRotation[3] = {0.0f, 0.0f, 0.0f};
    };

    virtual ~ItemUnlockedServices() = default;
    virtual bool HasGroups();
    virtual uint32_t GetGroupCount(uint32_t uRow);
    // By index (attachments read with the variant "SD").
    virtual bool ReadEntry(uint32_t uRow, uint32_t uIndex, Entry* pOut);
    // The first row holding a group of the name; kRow_None without one.
    virtual uint32_t FindGroupRow(const char* pszName);
    virtual bool ReadEntryByName(uint32_t uRow, const char* pszName, Entry* pOut);
    virtual uint32_t CriteriaIndexOf(const char* pszCriterion);
    virtual bool IsSeekingAttentionForAnyone(uint32_t uCriterion);
    virtual void AcknowledgeForEveryone(uint32_t uCriterion);
    virtual HRESULT LoadResource(const char* pszPath, const char* pszName);
    virtual HRESULT ReleaseResource(const char* pszName);
};
// Null: the game's own.
void SetItemUnlockedServices(ItemUnlockedServices* pServices);

class ItemUnlockedDialog
{
public:
    struct Watch
    {
        std::string itemName;
        uint32_t uCriterion = 0;
    };

    ItemUnlockedDialog();
    ~ItemUnlockedDialog();
    ItemUnlockedDialog(const ItemUnlockedDialog&) = delete;
    ItemUnlockedDialog& operator=(const ItemUnlockedDialog&) = delete;

    // Shows one unlock seeking attention and acknowledges it; false when
    // none is left.
    bool CheckAndShow(const Gui::ListItem& parent);
    const Watch* FindSeekingAttention() const;
    void Show(const Gui::ListItem& parent, const char* pszItemName);
    void Close();
    bool IsOpen() const { return m_Item.Get() != nullptr; }
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // Releases the resource held, then loads the file under the name: true
    // when loaded, or for an empty path (expected present already).
    bool LoadResource(const char* pszPath, const char* pszName);

    const Gui::GridItem& GetItem() const { return m_Item; }
    const std::string& GetLoadedResource() const { return m_LoadedResource; }
    static const std::vector<Watch>* GetWatches() { return c_watches; }

private:
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void Fill(uint32_t uRow, const char* pszName);

    Gui::GridItem m_Item;
    std::string m_LoadedResource;

    static std::vector<Watch>* c_watches;
    static int c_nInstances;
};
