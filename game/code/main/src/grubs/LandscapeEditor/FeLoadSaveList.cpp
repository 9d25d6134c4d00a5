/*
 * Runs the pop-up in which a player picks or types a landscape's file name for loading or saving.
 * Open creates it under a parent item, reads the names in the user's folder and shows a page of
 * them. GUI events arrive at the static OnItemEvent, which finds the owning list in a shared
 * registry and hands them to HandleEvent. The outcome stays in m_FileName after the pop-up closes,
 * empty when the player backed out, and m_bOverwrite marks a save onto a listed name. The
 * landscape itself is neither read nor written here.
 */
#include "grubs/LandscapeEditor/FeLoadSaveList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/framework/GameApp.h"
#include "xbase/XUserData.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
// The index is the row on the page. There must be kNamesPerPage names here, as a larger count
// would leave null entries for the lookups.
const char* const c_apszButtons[FeLoadSaveList::kNamesPerPage] = {"Button0", "Button1", "Button2",
                                                                  "Button3", "Button4", "Button5"};

// The lists alive, so that the pop-up's handler finds the list of its item
// (the item's user data is too narrow for a pointer).
std::vector<FeLoadSaveList*>& LiveLists()
{
    // Built on first use, at the latest inside the first list's constructor, so it also outlives a
    // list with static storage, whose destructor still needs it.
    static std::vector<FeLoadSaveList*> s_Lists;
    return s_Lists;
}

const Gui::BaseItemImpl* EventItem(const Gui::BaseEventImpl* pEvent)
{
    // The kind test guards the cast. Other events give null, which HandleEvent treats as having no
    // source.
    if (pEvent->IsKindOf(Gui::ItemEventImpl::g_TypeId))
        return static_cast<const Gui::ItemEventImpl*>(pEvent)->GetItem();
    return nullptr;
}

bool EndsWithGul(const std::string& strName)
{
    const size_t n = std::strlen(UserLandscapeFile::kExtension);
    // A name that is nothing but the extension is refused too, since no name would be left to
    // show.
    if (strName.size() <= n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        const char a = strName[strName.size() - n + i];
        const char b = UserLandscapeFile::kExtension[i];
        // Only the file's letter is lowered, so kExtension must be written in lower case or
        // nothing would match.
        if ((a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) != b)
            return false;
    }
    return true;
}
} // namespace

FeLoadSaveList::FeLoadSaveList()
{
    LiveLists().push_back(this);
}

FeLoadSaveList::~FeLoadSaveList()
{
    // An owner that outlives the GUI only lets the handle go: the GUI took
    // its items down when it ended.
    if (Gui::IsInitialised())
        Close();
    else
        m_Popup = nullptr;
    m_NavLinks.Clear();
    auto& lists = LiveLists();
    // OnItemEvent dereferences every registered list until it finds a match, so a destroyed one
    // must not stay behind.
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

bool FeLoadSaveList::IsAcceptableName(const char* pszName)
{
    // Two dots are refused anywhere, even in "a..b", and with the separators refused below a name
    // cannot lead out of the folder.
    if (!pszName || !*pszName || std::strstr(pszName, ".."))
        return false;
    uint32_t uCharacters = 0;
    // Bytes are read as unsigned so that those above 0x7F do not turn negative and fail the
    // control character test. In UTF-8 an e with an acute accent is C3 A9: C3 counts, A9 is a
    // continuation byte, so it makes one character.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); *p; ++p)
    {
        if (*p < 0x20 || *p == 0x7F || *p == '/' || *p == '\\' || *p == ':')
            return false;
        // Characters, not bytes: a continuation byte adds none.
        if ((*p & 0xC0) != 0x80)
            ++uCharacters;
    }
    return uCharacters <= kMaxNameLength;
}

std::string FeLoadSaveList::GetFolder()
{
    const XUserDataState& state = QorGetUserData();
    // Without this test an unset data path would give a relative folder, looked up under the
    // current directory. ListNames turns the empty string into an empty list.
    if (state.data.empty())
        return std::string();
    return (std::filesystem::path(state.data) / UserLandscapeFile::kFolder).string();
}

std::vector<XString> FeLoadSaveList::ListNames(const std::string& strFolder)
{
    std::vector<XString> names;
    if (strFolder.empty())
        return names;
    // The error code overloads do not throw on a file system error: a missing folder gives no
    // names, and a failure midway keeps those already found.
    std::error_code error;
    std::filesystem::directory_iterator it(strFolder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
    {
        // A separate code, so that one unreadable entry is skipped without ending the loop.
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || fileError)
            continue;
        const std::string strFile = it->path().filename().string();
        if (!EndsWithGul(strFile))
            continue;
        const std::string strName = strFile.substr(0, strFile.size() - std::strlen(UserLandscapeFile::kExtension));
        // A name no load would take is not offered.
        if (IsAcceptableName(strName.c_str()))
            names.emplace_back(strName.c_str());
    }
    return names;
}

Gui::BaseItemImpl* FeLoadSaveList::FindChild(const char* pszName) const
{
    return m_Popup.Get() ? m_Popup->FindItem(pszName) : nullptr;
}

void FeLoadSaveList::BuildNavLinks()
{
    // Open runs this each time, so the rows of the last opening must go before they are added
    // again.
    m_NavLinks.Clear();
    // Each row names an item, then its neighbours above, below and to either side. The candidates
    // run outward from the item: below Button5 come ArrowDown, the text entry and then the two
    // bottom buttons.
    static const GuiNavLinks::Row c_aRows[] = {
        {"ArrowUp", {}, {"Button0", "ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"Button0", {"ArrowUp"}, {"Button1", "ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"Button1", {"Button0"}, {"Button2", "ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"Button2", {"Button1"}, {"Button3", "ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"Button3", {"Button2"}, {"Button4", "ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"Button4", {"Button3"}, {"Button5", "ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"Button5", {"Button4"}, {"ArrowDown", "TextInput", "ButtonConfirm", "ButtonCancel"}, {}, {}},
        {"ArrowDown",
         {"Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp"},
         {"TextInput", "ButtonConfirm", "ButtonCancel"},
         {},
         {}},
        {"TextInput",
         {"ArrowDown", "Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp"},
         {"ButtonConfirm", "ButtonCancel"},
         {},
         {}},
        {"ButtonCancel",
         {"TextInput", "ArrowDown", "Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp"},
         {},
         {},
         {"ButtonConfirm"}},
        {"ButtonConfirm",
         {"TextInput", "ArrowDown", "Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp"},
         {},
         {"ButtonCancel"},
         {}},
    };
    m_NavLinks.AddRows(c_aRows);
}

void FeLoadSaveList::ApplyNavLinks()
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Popup.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void FeLoadSaveList::Open(const Gui::ListItem& parent, uint32_t uGuiUser, int32_t nMode, uint32_t uUserMask)
{
    // A second Open without a Close would otherwise drop the handle of a pop-up that is still up.
    Close();
    BuildNavLinks();
    m_Mode = nMode;
    m_bOverwrite = false;
    m_FileName = "";
    // With an invalid parent no pop-up is made. The rest still runs, and the child lookups find
    // nothing.
    if (parent.IsValid())
        m_Popup = Gui::GridItem(parent.CreateChild(Gui::Hash("ScreenLoadSave"), &OnItemEvent).Get());
    // A mask of 256 or more is passed on as 255, all eight bits set.
    if (m_Popup.Get())
        m_Popup->SetUserMask(uUserMask < 256 ? uUserMask : 255);
    const bool bSave = nMode == kLoadSaveMode_Save;
    if (Gui::TextItemImpl* pTitle = Gui::Cast<Gui::TextItemImpl>(FindChild("Title")))
        pTitle->SetText(Gui::Text(Gui::LookupText(bSave ? "Gui.Common.Save" : "Gui.Common.Load")));
    if (Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(FindChild("TextInput")))
    {
        // Loading takes only a listed name: the entry cannot be edited.
        if (bSave)
        {
            // ModifyFlags takes the flags to clear first and those to set second.
            pEdit->ModifyFlags(0, Gui::kBaseFlag_Active);
            pEdit->SetPrompt(Gui::LookupText("Gui.LandEd.EnterFilename"));
            pEdit->SetMaxLength(kMaxNameLength);
        }
        else
            pEdit->ModifyFlags(Gui::kBaseFlag_Active, 0);
    }
    // The folder is read once per opening. The page and the overwrite test both work from this
    // copy.
    m_Names = ListNames(GetFolder());
    SetConfirmEnabled(false);
    m_GuiUser = static_cast<int32_t>(uGuiUser);
    // The first visible name is kept from the last opening; a folder that
    // has shrunk since must not leave the page past its names.
    const uint32_t uCount = static_cast<uint32_t>(m_Names.size());
    // With six names to a page, ten names give 4: a kept position of 7 drops to 4, while 2 stays.
    // Six names or fewer give 0, and the test keeps the unsigned subtraction from wrapping.
    const uint32_t uLastFirst = uCount > kNamesPerPage ? uCount - kNamesPerPage : 0;
    m_FirstVisible = std::min(m_FirstVisible, uLastFirst);
    RefreshPage();
    // Saving asks for a name: the entry takes the keyboard at once, so the
    // letters a player types go into it without a click first.
    if (bSave)
        Select("TextInput");
    if (m_Popup.Get())
        m_Popup->RequestPump();
}

void FeLoadSaveList::Close()
{
    if (!m_Popup.Get())
        return;
    if (Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(FindChild("TextInput")))
        pEdit->SetEditing(false);
    Gui::BaseItem item(m_Popup.Get());
    // The member is cleared before the kill, so an event the dying item sends no longer matches
    // this list in OnItemEvent. The local handle still reaches the item.
    m_Popup = nullptr;
    item.Kill();
}

bool FeLoadSaveList::IsOpen() const
{
    return m_Popup.Get() && m_Popup->AreAnyFlags(Gui::kBaseFlag_Visible);
}

void FeLoadSaveList::RefreshPage()
{
    // Everything is hidden first, so rows past the last name and unneeded arrows stay hidden.
    for (const char* pszItem : {"ArrowUp", "ArrowDown"})
        if (Gui::BaseItemImpl* pItem = FindChild(pszItem))
            pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    for (const char* pszButton : c_apszButtons)
        if (Gui::BaseItemImpl* pItem = FindChild(pszButton))
            pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    // With eight names and m_FirstVisible at 2, the six buttons show names 2 to 7. With three
    // names the loop ends after Button2.
    for (uint32_t i = 0; i < kNamesPerPage && m_FirstVisible + i < m_Names.size(); ++i)
    {
        Gui::BaseItemImpl* pButton = FindChild(c_apszButtons[i]);
        if (!pButton)
            continue;
        char szPath[32];
        std::snprintf(szPath, sizeof(szPath), "%s.TextDescriptive", c_apszButtons[i]);
        if (Gui::TextItemImpl* pLabel = Gui::Cast<Gui::TextItemImpl>(FindChild(szPath)))
            pLabel->SetText(Gui::Text(static_cast<const char*>(m_Names[m_FirstVisible + i])));
        pButton->ModifyFlags(0, Gui::kBaseFlag_Visible);
    }
    if (AreArrowsShown())
    {
        const bool abAvailable[2] = {IsArrowUpAvailable(), IsArrowDownAvailable()};
        const char* const apszArrows[2] = {"ArrowUp", "ArrowDown"};
        for (uint32_t i = 0; i < 2; ++i)
            if (Gui::BaseItemImpl* pArrow = FindChild(apszArrows[i]))
            {
                pArrow->ModifyFlags(0, Gui::kBaseFlag_Visible);
                if (FeButtonItemImpl* pButton = FeAsMenuButton(pArrow))
                {
                    // Only the look changes, not the active flag, so HandleEvent tests
                    // availability itself before it scrolls.
                    pButton->SetLookEnabled(abAvailable[i]);
                    pButton->SetVisualState(pButton->GetVisualState());
                }
            }
    }
    ApplyNavLinks();
}

void FeLoadSaveList::SetConfirmEnabled(bool bEnabled)
{
    if (Gui::BaseItemImpl* pConfirm = FindChild("ButtonConfirm"))
        pConfirm->ModifyFlags(bEnabled ? 0u : Gui::kBaseFlag_Active, bEnabled ? Gui::kBaseFlag_Active : 0u);
}

void FeLoadSaveList::Select(const char* pszItem)
{
    // A negative user must not reach the cast, which would turn it into a huge index.
    if (m_Popup.Get() && m_GuiUser >= 0)
        Gui::ListItem(m_Popup.Get()).SetSelectedItem(static_cast<uint32_t>(m_GuiUser), FindChild(pszItem));
}

void FeLoadSaveList::SelectEntry(Gui::BaseItemImpl* pButton)
{
    const auto* pList = Gui::Cast<Gui::ListItemImpl>(pButton);
    const auto* pLabel = pList ? Gui::Cast<Gui::TextItemImpl>(pList->FindChild(Gui::Hash("TextDescriptive"))) : nullptr;
    if (Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(FindChild("TextInput")))
        pEdit->SetText(pLabel ? pLabel->GetText().Get() : "");
    // Listed names passed IsAcceptableName in ListNames, so none is tested here; confirming tests
    // the entry again. The button is enabled before the links are applied and the selection moves
    // to it.
    SetConfirmEnabled(true);
    ApplyNavLinks();
    Select("ButtonConfirm");
}

void FeLoadSaveList::LogCreated(uint32_t uCount) const
{
    char szMetric[32];
    // Three landscapes give "3_LandscapesCreated". Even a ten-digit count needs 29 bytes with its
    // terminator, so the buffer holds it.
    std::snprintf(szMetric, sizeof(szMetric), "%u_LandscapesCreated", uCount);
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom(szMetric, "CustomLandscapesCreated", true);
}

bool FeLoadSaveList::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    if (!pEvent || !m_Popup.Get())
        return false;
    Gui::TextEditItemImpl* pEdit = Gui::Cast<Gui::TextEditItemImpl>(FindChild("TextInput"));
    switch (pEvent->GetType())
    {
    case kEvent_Back:
        m_FileName = "";
        Close();
        return true;
    case Gui::kGuiEvent_ButtonActivated:
    {
        const Gui::BaseItemImpl* pFrom = EventItem(pEvent);
        // A null source must stop here: the lookup of an absent child gives null as well, and the
        // comparisons below would take that for a match.
        if (!pFrom)
            return false;
        for (const char* pszButton : c_apszButtons)
            if (pFrom == FindChild(pszButton))
            {
                SelectEntry(FindChild(pszButton));
                return true;
            }
        if (pFrom == FindChild("ArrowDown"))
        {
            // The page moves by one name, not by a whole page.
            if (IsArrowDownAvailable())
            {
                ++m_FirstVisible;
                RefreshPage();
            }
            return false;
        }
        if (pFrom == FindChild("ArrowUp"))
        {
            // The index is unsigned, so a step up from 0 would wrap to a huge position.
            if (IsArrowUpAvailable())
            {
                --m_FirstVisible;
                RefreshPage();
            }
            return false;
        }
        if (pFrom == FindChild("ButtonCancel"))
        {
            m_FileName = "";
            Close();
            return true;
        }
        if (pFrom == FindChild("ButtonConfirm"))
        {
            const XString strName = pEdit ? pEdit->GetText() : XString("");
            // A name that cannot name a file is not taken: the pop-up
            // stays open for another.
            if (!IsAcceptableName(strName))
            {
                // Confirm stays off until the entry changes to an acceptable name or a listed one
                // is picked.
                SetConfirmEnabled(false);
                return true;
            }
            m_FileName = strName;
            if (m_Mode == kLoadSaveMode_Save)
            {
                // The count logged is the one after the save: with five listed, a new name gives 6
                // and an overwritten one 5.
                uint32_t uCount = static_cast<uint32_t>(m_Names.size());
                m_bOverwrite = std::find_if(m_Names.begin(), m_Names.end(), [&](const XString& s) {
                                   return std::strcmp(s, m_FileName) == 0;
                               }) != m_Names.end();
                if (!m_bOverwrite)
                    ++uCount;
                LogCreated(uCount);
            }
            // Close leaves m_FileName and m_bOverwrite alone, so the owner can read them
            // afterwards.
            Close();
            return true;
        }
        return false;
    }
    case Gui::TextEditItemImpl::kEvent_Changed:
        SetConfirmEnabled(pEdit && IsAcceptableName(pEdit->GetText()));
        ApplyNavLinks();
        return false;
    case Gui::TextEditItemImpl::kEvent_EndEdit:
        // The selection goes to confirm only when the name would be taken, and otherwise to
        // cancel.
        Select(pEdit && IsAcceptableName(pEdit->GetText()) ? "ButtonConfirm" : "ButtonCancel");
        return false;
    case Gui::kGuiEvent_Pump:
        // Open asks for the first pump and each pump asks for the next.
        m_Popup->RequestPump();
        return true;
    default:
        return false;
    }
}

bool FeLoadSaveList::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pItem)
        return false;
    for (FeLoadSaveList* pList : LiveLists())
        if (pList->m_Popup.Get() == pItem)
            return pList->HandleEvent(pEvent);
    return false;
}
