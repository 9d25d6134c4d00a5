// The game's link to an external script and mission editor. While it runs
// as an engine service it shows a placement cursor at the last clicked
// world position and acts on what an attached editor asked for (leave the
// game, or mount the editor's file roots for a batch resave and then
// leave). Around it stand the editor's operations: attaching the editor and
// notifying it, turning a click into a world position, importing a
// landscape image through the external converter, building and starting a
// default test match and writing the match spec to a file.
//
// The editor is an object implementing ScriptEditorLink; what the
// operations need of subsystems that come later (the match spec,
// turn statistics, in-game pause, fades, the HUD) goes through
// ScriptEditorHooks. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/framework/GrubLimits.h"
#include "xapp/BaseTask.h"
#include "xbase/XString.h"

class IXResourceInstance;
class IXStream;

namespace Script
{
class Datum;
}

// The attached editor's side of the link: the game posts it a code and a
// value (2 and the game window's id on attach; a code and 0 on notify).
class ScriptEditorLink
{
public:
    virtual ~ScriptEditorLink() = default;
    virtual void Post(uint32_t uCode, uint64_t uValue) = 0;
};

// The default test match as the match spec receives it.
struct TestMatchHeader
{
    bool bNetworkGame = false;
    const char* pszStoryLexicon = "";
    const char* pszStoryGrammar = "";
    const char* pszUnlockCriteria = "";
    const char* pszAchievementCriteria = "";
    const char* pszCampaign = "";
    const char* pszMission = "";
};

struct TestMatchGrub
{
    XString strName;
    const char* pszBadge = "";
    const char* pszClass = "";
};

struct TestMatchTeam
{
    const char* pszName = "";
    const char* pszFort = "";
    const char* pszSpeechBank = "";
    const char* pszVictoryDance = "";
    const char* pszHead = "";
    const char* pszEyes = "";
    const char* pszMouth = "";
    const char* pszTrinket = "";
    const char* pszGravestone = "";
    const char* pszHealthBar = "";
    TestMatchGrub aGrubs[GrubLimits::kMaxGrubsPerTeam];
};

// One fielded grub of the round.
struct TestMatchRoundGrub
{
    uint32_t uHealth = 0;
    bool bPlayable = false;
    bool bCanMove = false;
    bool bLeavesGravestone = false;
    bool bBonus = false;
    bool bHasStartPosition = false;
    bool bVital = false;
    bool bDormant = false;
};

struct TestMatchRound
{
    static constexpr uint32_t kEquipCount = 61;
    uint8_t auEquipment[kEquipCount] = {};
    const char* pszLandscape = "";
    const char* pszIntroText = "";
    const char* pszNarrationBank = "";
    uint32_t uTeamCount = 0;
    TestMatchRoundGrub aaGrubs[4][GrubLimits::kMaxGrubsPerTeam];
};

// The match spec's side of the editor's operations, installed by
// the match unit, which sits above the framework.
struct ScriptEditorMatchSpec
{
    uint32_t (*pfnGetState)() = nullptr; // as ScriptEditorHooks::eSpecState
    void (*pfnLock)() = nullptr;
    void (*pfnBegin)() = nullptr;
    void (*pfnOpen)() = nullptr;
    void (*pfnSetHeader)(const TestMatchHeader& header) = nullptr;
    void (*pfnSetPhysics)(float fFriction, float fGravityFactor, float fRestitution) = nullptr;
    void (*pfnAddTeam)(const TestMatchTeam& team) = nullptr;
    void (*pfnAddAlliance)(const char* pszName) = nullptr;
    void (*pfnSetRound)(const TestMatchRound& round) = nullptr;
    HRESULT (*pfnWriteBinary)(IXStream* pStream) = nullptr;
};
void SetScriptEditorMatchSpec(const ScriptEditorMatchSpec& spec);

class ScriptEditorHooks
{
public:
    // The match spec's states the editor checks.
    enum eSpecState : uint32_t
    {
        kState_Dead = 0,
        kState_Match_Open = 1,
        kState_Match_Sync = 2,
        kState_Match_Locked = 3,
    };

    virtual ~ScriptEditorHooks() = default;

    // The match spec: the defaults go to the entries the match
    // unit installs (SetScriptEditorMatchSpec); without them the state is
    // dead and nothing is built or written.
    virtual uint32_t GetSpecState();
    virtual void SpecLock();
    // A fresh match spec, then opened.
    virtual void SpecBegin();
    virtual void SpecOpen();
    virtual void SpecSetHeader(const TestMatchHeader& header);
    virtual void SpecSetPhysics(float fFriction, float fGravityFactor, float fRestitution);
    virtual void SpecAddTeam(const TestMatchTeam& team);
    virtual void SpecAddAlliance(const char* pszName);
    virtual void SpecSetRound(const TestMatchRound& round);
    // The binary form after the byte-order mark the caller wrote (FF 00).
    virtual HRESULT SpecWriteBinary(IXStream* pStream);

    // The first theme resource group (null when none is loaded).
    virtual const Script::Datum* GetFirstTheme();
    // The camera position of the current turn's statistics; false without
    // a turn.
    virtual bool GetTurnCameraPosition(float* pfX, float* pfY, float* pfZ) { return false; }
    virtual void SetInGamePaused(bool bPaused) {}
    // Completes the running fades, makes the screen fade opaque at once and
    // fades the volume.
    virtual void FinishFadesForMatch() {}
    // The game window's client size, the HUD's extent and the HUD-to-world
    // translation.
    virtual void GetClientSize(float* pfWidth, float* pfHeight);
    virtual void GetHudExtent(float* pfWidth, float* pfHeight);
    virtual void HudToWorld(float fHudX, float fHudY, float* pfWorldX, float* pfWorldY);
    virtual uint64_t GetGameWindowId() { return 0; }
    // The graphical resource service's image load.
    virtual HRESULT LoadImage(const char* pszPath);
    // Placement cursors: a new instance of the resource (null when it
    // cannot be made), shown or hidden, placed.
    virtual IXResourceInstance* CreateCursorInstance(const char* pszName);
    virtual void SetCursorVisible(IXResourceInstance* pInstance, bool bVisible);
    virtual void PlaceCursor(IXResourceInstance* pInstance, float fX, float fY);
};

class ScriptEditorMan : public Service
{
    QOR_DECLARE_TASK_CLASS(ScriptEditorMan, XServiceClass)

public:
    enum eCursor : int32_t
    {
        kCursor_None = 0,
        kCursor_Soldier = 1,
        kCursor_3DBarrel = 2,
        kCursor_3DLandMine = 3,
        kCursor_Max = 4,
    };
    static constexpr uint32_t kLinkMessage = 0x8001;
    static constexpr uint32_t kAttachCode = 2;
    static constexpr uint32_t kMaxTeams = 4;

    ScriptEditorMan();
    ~ScriptEditorMan() override;
    static ScriptEditorMan* GetInstance() { return c_pTheInstance; }

    static void SetHooks(ScriptEditorHooks* pHooks);
    static ScriptEditorHooks* GetHooks();

    int32_t Update(uint32_t uTime) override;
    int32_t LogicalUpdate(uint32_t uTime) override { return Update(uTime); }
    int32_t GraphicalUpdate(uint32_t uTime) override { return 0; }

    void SetCursor(int32_t eNewCursor);
    int32_t GetCurrentCursor() const { return m_eCurrentCursor; }
    int32_t GetNextCursor() const { return m_eNextCursor; }
    const char* GetCursorName(int32_t eCursor) const;
    IXResourceInstance* GetCursorInstance(int32_t eCursor) const;
    bool IsInitialised() const { return m_bInitialised; }
    bool HasCursorMoved() const { return m_bCursorMoved; }
    float GetClickX() const { return m_fClickX; }
    float GetClickY() const { return m_fClickY; }
    const XString& GetLastClickText() const { return m_strLastClick; }

    // The editor's operations.
    static bool RequestLeave();
    static bool RequestResave();
    static void AttachEditor(ScriptEditorLink* pLink);
    static void Notify(uint32_t uCode);
    static bool GetCameraPosition(float* pfX, float* pfY, float* pfZ);
    static bool IsGoalFrontEnd();
    static void LeaveGame();
    static void LeaveMatch();
    static void Pause(bool bPause);
    void Click(float fScreenX, float fScreenY);
    // Runs the converter on the image; S_OK once it ran and ended.
    static HRESULT ImportLandscape(const char* pszImagePath);
    static void StartTestMatch();
    static HRESULT WriteMatchSpec(const char* pszPath);
    static void BuildDefaultTestMatch(uint32_t uTeams);

    // The places the converter is looked for, in order (system paths).
    static std::vector<std::string> GetConverterCandidates();
    // Clears the request flags and the attached editor (between runs).
    static void ResetRequests();
    static bool IsEditorPresent() { return s_bEditorPresent; }

private:
    static ScriptEditorMan* c_pTheInstance;
    static bool s_bLeaveFromFrontEnd;
    static bool s_bLeaveNow;
    static bool s_bResave;
    static bool s_bEditorPresent;
    static bool s_bSecondEditorFlag;
    static ScriptEditorLink* s_pLink;

    const char* m_apszCursorNames[kCursor_Max] = {};
    IXResourceInstance* m_apCursors[kCursor_Max] = {};
    int32_t m_eCurrentCursor = kCursor_None;
    int32_t m_eNextCursor = kCursor_None;
    bool m_bCursorMoved = false;
    bool m_bInitialised = false;
    bool m_bDatumReference = false;
    float m_fClickX = 0.0f;
    float m_fClickY = 0.0f;
    XString m_strLastClick;
};
