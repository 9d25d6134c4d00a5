// The pop-up in which the player picks the name of a user landscape: to
// load one (the landscape chooser, the editor) or to save one (the editor).
// It lists the ".gul" files of the user-data folder's "UserLandscapes", six
// names a page with two scroll arrows, has a text entry for typing a name,
// a cancel and a confirm button. It reads no file and deletes or renames
// none: it only returns a name. Its owner keeps it as a member, opens it,
// polls IsOpen and, once the pop-up has gone, reads the chosen name (empty
// when cancelled) and, after a save, the overwrite flag.
//
// Names become paths, so a name is taken only when IsAcceptableName says
// so: no "/", "\", ":", "..", no control characters, 1 to 16 characters.
// Listing and loading go through one resolved folder: the files listed are
// the ones UserLandscapeFile::MakePath names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "xbase/XString.h"

namespace Gui
{
class BaseEventImpl;
class BaseItemImpl;
} // namespace Gui

class FeLoadSaveList
{
public:
    enum : int32_t
    {
        kLoadSaveMode_Save = 0,
        kLoadSaveMode_Load = 1,
    };
    static constexpr uint32_t kNamesPerPage = 6;
    static constexpr uint32_t kMaxNameLength = 16;

    FeLoadSaveList();
    ~FeLoadSaveList();
    FeLoadSaveList(const FeLoadSaveList&) = delete;
    FeLoadSaveList& operator=(const FeLoadSaveList&) = delete;

    // Opens the pop-up "ScreenLoadSave" under the parent (the owner passes
    // the GUI main item) for the GUI user, in save or load mode, with the
    // user mask (1 shifted left by the user). The names are listed afresh;
    // the first visible name is kept from the last opening, brought back
    // into range when the folder shrank.
    void Open(const Gui::ListItem& parent, uint32_t uGuiUser, int32_t nMode, uint32_t uUserMask);
    void Close();
    bool IsOpen() const;
    XString GetFileName() const { return m_FileName; }
    bool IsOverwrite() const { return m_bOverwrite; }

    // Whether a typed or listed name may name a file.
    static bool IsAcceptableName(const char* pszName);
    // The acceptable names (extension cut) of the folder's files whose
    // extension is ".gul" in any case, in the order the folder gives them;
    // an absent folder gives none.
    static std::vector<XString> ListNames(const std::string& strFolder);
    // The folder the list reads: "UserLandscapes" in the user-data folder
    // the "user:" root is mounted on; empty when there is none.
    static std::string GetFolder();

    // The page as shown (for the owner's tests and the pop-up).
    const std::vector<XString>& GetNames() const { return m_Names; }
    uint32_t GetFirstVisible() const { return m_FirstVisible; }
    bool AreArrowsShown() const { return m_Names.size() > kNamesPerPage; }
    bool IsArrowUpAvailable() const { return m_FirstVisible != 0; }
    bool IsArrowDownAvailable() const { return m_FirstVisible + kNamesPerPage < m_Names.size(); }
    const Gui::GridItem& GetPopup() const { return m_Popup; }
    int32_t GetMode() const { return m_Mode; }

    bool HandleEvent(Gui::BaseEventImpl* pEvent);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

private:
    Gui::BaseItemImpl* FindChild(const char* pszName) const;
    void BuildNavLinks();
    void ApplyNavLinks();
    void RefreshPage();
    void SelectEntry(Gui::BaseItemImpl* pButton);
    void SetConfirmEnabled(bool bEnabled);
    void Select(const char* pszItem);
    void LogCreated(uint32_t uCount) const;

    int32_t m_Mode = kLoadSaveMode_Load;
    Gui::GridItem m_Popup;
    int32_t m_GuiUser = -1;
    XString m_FileName;
    std::vector<XString> m_Names;
    uint32_t m_FirstVisible = 0;
    bool m_bOverwrite = false;
    GuiNavLinks m_NavLinks;
};
