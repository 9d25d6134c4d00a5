// The landscape chooser: the round about to start shows its landscape as a
// live preview behind a menu, and the player changes the theme, the shape
// (template and its variant), the seed and the randomly placed objects, or
// loads a landscape he made in the editor. "Continue" takes the landscape:
// when the screen goes, the parameters of the landscape last generated go
// into the match's live round; the land itself stays as the preview built
// it.
//
// The round flow makes the screen outside the screen stack, under the GUI
// main item, and waits until its item has gone (ScreenRandomLandscapeLink
// answers the round's hooks). No entered event reaches it: the constructor
// sets it up.
//
// In an online match only the session's host chooses: each change it
// makes goes to the other members as a "PreviewLandData" page, which their
// previews follow (their menu is hidden), and its "Continue", or 90 seconds
// after it opened the screen, sends "LandscapeChosen", which closes the
// screen on every machine, the host's own when the session hands the page
// back. The host may load a user landscape: the page of that change also
// carries its land and water (PreviewLandPage), which a member checks whole
// and puts into its own landscape before its preview follows.
//
// Everything runs on the main thread inside GUI updates; the generator's
// progress is only polled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/LandscapeEditor/FeLoadSaveList.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/Online/NetSession.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;
class RoundLogicHooksChain;

class ScreenRandomLandscapeHandler : public FeBaseScreenHandler
{
public:
    enum eSubMenu : uint32_t
    {
        kSubMenu_Main = 0,
        kSubMenu_Theme = 1,
        kSubMenu_Template = 2,
        kSubMenu_Objects = 3,
        kSubMenu_Max = 4,
    };
    enum : uint32_t
    {
        kMaskType_SingleIsland = 0,
        kMaskType_DoubleIsland = 1,
        kMaskType_WideCavern = 2,
        kMaskType_ThreeBarCavern = 3,
        kMaskType_Count = 4,
    };
    // The object kinds placed again on the preview.
    enum : uint32_t
    {
        kChanged_Mines = 1,
        kChanged_Barrels = 2,
        kChanged_Physics = 4,
        kChanged_Magnets = 8,
        kChanged_All = 0xF,
    };
    static constexpr uint32_t kNoDeadline = 0xFFFFFFFFu;
    static constexpr uint32_t kChooseMilliseconds = 90000;
    static constexpr uint32_t kNumGuiUsers = 5;
    // The most teams and grubs a round's landscape record carries.
    static constexpr uint32_t kMaxTeams = LandRoundRecord::kMaxTeams;
    static constexpr uint32_t kMaxGrubs = LandRoundRecord::kMaxGrubs;

    using ObserverFunc = void (*)(void* pContext);

    // The online session the chooser follows, the clock of the host's
    // deadline and whether the game is ending: the platform's session, the
    // program's milliseconds and the game state's exit goal by default;
    // tests install their own. A session is active while it is pending or
    // running.
    class Links
    {
    public:
        virtual ~Links() = default;
        virtual std::shared_ptr<const NetSession> GetSession();
        virtual uint32_t Now();
        virtual bool IsGameEnding();
    };
    static void SetLinks(Links* pLinks);

    ScreenRandomLandscapeHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenRandomLandscapeHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    // The screen under the GUI main item, as the round flow opens it; null
    // without a GUI or a layout.
    static ScreenRandomLandscapeHandler* Open();
    // The live screen (one at a time), null when none.
    static ScreenRandomLandscapeHandler* GetOpen() { return c_pOpen; }

    void OnEnter() override;

    // Told once when the screen is abandoned (and cleared). A set observer
    // is replaced only by clearing it first.
    static void SetObserver(ObserverFunc pfnObserver, void* pContext);
    // The front end's abort flag: set when the chooser was abandoned (the
    // round takes its abort path instead of playing).
    static bool IsAbortSet() { return c_bAbort; }
    static void ClearAbort() { c_bAbort = false; }

    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleLandscapeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void SetSubMenu(eSubMenu eMenu, bool bFocus, const char* pszFocus);

    // Parameter edits; each ends in ApplyChange.
    void Randomise();
    void Tune();
    void SelectTemplate(uint32_t uMaskType);
    void SelectTheme(uint32_t uDictionaryId);
    void SelectThemeHash(uint32_t uHash);
    void CycleMines();
    void CycleBarrels();
    void CyclePhysicsObjects();
    void CycleMagnets();
    void ToggleWater();

    // The variants the mask file lists for a mask type, at least 1 (read once
    // a run; an unknown type counts as the single island).
    static uint32_t CountMaskVariants(uint32_t uMaskType);
    static void ForgetMaskVariants();

    void OpenLoadList();
    bool LoadUserLandscape(const char* pszPath);
    void Abandon();

    void RefreshMinesButton();
    void RefreshBarrelsButton();
    void RefreshPhysicsButton();
    void RefreshWaterButton();
    void ClearPlacedObjects();

    // The preview pipeline.
    void ApplyChange();
    void Pump();
    void UpdatePreview();
    void SpawnPreviewObjects();
    void OnGenerationFinished();
    void RefreshThemeTitle();
    // The generated landscape's parameters into the match's live round.
    void CommitLandscape();
    // Whether the landscape generator is at work.
    static bool IsGenerating();

    // For the round's hooks and the tests.
    eSubMenu GetSubMenu() const { return m_SubMenu; }
    const PreviewLandData& GetEditLand() const { return m_EditLand; }
    const PreviewLandData& GetGeneratedLand() const { return m_GeneratedLand; }
    PreviewLandData& EditLand() { return m_EditLand; }
    uint32_t GetTotalMaskVariants() const { return m_uTotalMaskVariants; }
    uint32_t GetObjectChangedMask() const { return m_ObjectChangedMask; }
    bool IsChangePending() const { return m_bChangePending; }
    bool IsCustomLandscape() const { return m_bCustomLandscape; }
    bool IsLoadPending() const { return m_bLoadPending; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    FeLoadSaveList& GetFileList() { return m_FileList; }
    const UserLandscapeFile& GetUserLandscape() const { return m_UserLandscape; }
    bool IsHost() const { return m_bIsHost; }
    bool IsLandscapeChosen() const { return m_bLandscapeChosen; }
    uint32_t GetChooseDeadline() const { return m_ChooseDeadline; }

private:
    Gui::BaseItemImpl* Find(const char* pszName) const;
    uint32_t GetUser() const { return m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser); }
    void BuildThemeList();
    void RefreshObjectButton(const char* pszButton, const char* pszKind, const char* pszImage, uint32_t uQuantity);
    void SetMaskType(uint32_t uMaskType);
    void SetParametersEnabled(bool bEnabled);
    void ShowBusy(bool bBusy);
    bool Shown(const char* pszName) const;
    void Continue();
    void FinishLoad();
    bool IsThemeAllowed(uint32_t uHash) const;
    // The load list is the host's (a member's preview follows the host).
    bool IsLoadOffered() const { return !m_bOnline || m_bIsHost; }
    // The session while it is active, else null.
    std::shared_ptr<const NetSession> ActiveSession() const;
    void SendPreview(const NetSession& session);
    void SendChosen(const NetSession& session);
    // One page from the host, when the preview is idle: true once the
    // host's choice has come (the screen is closing).
    bool TakeSessionPage(const NetSession& session);

    eSubMenu m_SubMenu = kSubMenu_Max;
    PreviewLandData m_GeneratedLand;
    PreviewLandData m_EditLand;
    uint32_t m_uTotalMaskVariants = 1;
    uint32_t m_ObjectChangedMask = 0;
    bool m_bChangePending = false;
    bool m_bWasBusy = false;
    bool m_bIsHost = true;
    bool m_bLandscapeChosen = false;
    uint32_t m_ChooseDeadline = kNoDeadline;
    bool m_bCustomLandscape = false;
    UserLandscapeFile m_UserLandscape;
    // The loaded file's name in the player's folder (empty for a file from
    // elsewhere), which the match log names.
    std::string m_strUserLandscapeName;
    FeStandardDialog m_Dialog;
    FeLoadSaveList m_FileList;
    bool m_bLandChanged = false;
    bool m_bLoadPending = false;
    bool m_bAbandoned = false;
    // The session of the match the screen chooses for (kept to let it roam
    // again when the screen goes).
    std::shared_ptr<const NetSession> m_Session;
    bool m_bOnline = false;

    static ObserverFunc c_CallbackFunc;
    static void* c_ObserverContext;
    static bool c_bAbort;
    static ScreenRandomLandscapeHandler* c_pOpen;
};

// The round flow's side of the chooser: a round whose landscape is chosen
// opens the screen, waits while it lives and takes the abort path when it
// was abandoned. Installed while the set-up screens' module runs.
namespace ScreenRandomLandscapeLink
{
void Install(bool bInstall);
RoundLogicHooksChain& GetHooks();
} // namespace ScreenRandomLandscapeLink
