// A standard dialog that shows help pages: each page is a help resource
// group with a title, a body, an optional narration line and an optional
// seen criterion. A page already seen by the player's gamer is shown again
// only when forced; showing one marks it seen. Lists of pages are shown one
// after the other, each confirmation turning the page in place.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "xbase/XString.h"

// Where pages come from and how a page becomes seen: the help resource
// groups and the progress service by default; tests install pages of their
// own.
struct FeHelpPageHooks
{
    HRESULT (*pfnGetByGuiHash)(uint32_t uHash, uint32_t uGuiUser, HelpDialogEntry* pOut) =
        &ResourceGroupHelpDialog::GetEntryByGuiHash;
    HRESULT (*pfnFindByName)(const char* pszName, uint32_t uGuiUser, HelpDialogEntry* pOut) =
        &ResourceGroupHelpDialog::FindEntry;
    void (*pfnMarkSeen)(uint32_t uGuiUser, const char* pszSeenId) = &ResourceGroupHelpDialog::MarkSeen;
};
void FeSetHelpPageHooks(const FeHelpPageHooks& hooks);

class FeHelpDialog : public FeStandardDialog
{
public:
    FeHelpDialog() = default;
    ~FeHelpDialog() override;

    // The page whose group name has this GUI hash; false when nothing is
    // shown (no such page, or seen and not forced).
    bool Show(const Gui::ListItem& parent, uint32_t uUserMask, uint32_t uGuiUser, uint32_t uNameHash, bool bForce);
    // Comma-separated page names; empty pieces are dropped. A first page
    // that shows nothing drops the whole list.
    bool ShowList(const Gui::ListItem& parent, uint32_t uUserMask, uint32_t uGuiUser, const char* pszPages,
                  bool bForce);
    bool ShowPage(const Gui::ListItem& parent, uint32_t uUserMask, uint32_t uGuiUser, uint32_t uNameHash,
                  bool bForce);
    // The confirmation: the next page, or closing after the last.
    bool NextPage();
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    int32_t GetPage() const { return m_Page; }
    const std::vector<XString>& GetPages() const { return m_Pages; }

private:
    void MarkSeen(const HelpDialogEntry& entry) const;
    void EndList();

    int32_t m_Page = 0;
    std::vector<XString> m_Pages;
    int32_t m_GuiUser = 0;
    uint8_t m_Force = 0;
};
