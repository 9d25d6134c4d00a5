/*
 * Shows a placement cursor, passes an attached editor's wishes on to the game state, and builds,
 * starts and saves a test match. The static request calls only set flags, which the periodic
 * Update turns into GameState requests once the front end is reached. Click works the same way: it
 * stores a position and a wanted cursor, and the next Update makes and shows the instance. Match
 * spec, camera, HUD and cursor calls go through g_pHooks, whose default object forwards the spec
 * calls to the functions in g_MatchSpec. BuildDefaultTestMatch expects a dead spec, StartTestMatch
 * an open or synchronised one.
 */
#include "grubs/framework/ScriptEditorMan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XEventLog.h"
#include "xbase/XLogStream.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"
#include "xrm/XResourceInstance.h"
#include "grubs/framework/SeamAudit.h"

// Handed to posix_spawn so that the converter inherits this process's environment.
extern char** environ;

QOR_IMPLEMENT_TASK_CLASS(ScriptEditorMan, Service, XServiceClass, &CLSID_ScriptEditorMan, &g_GameUnit)

ScriptEditorMan* ScriptEditorMan::c_pTheInstance = nullptr;
// The request flags are static, so a request can be made before a service instance exists; it
// waits here until an Update consumes it.
bool ScriptEditorMan::s_bLeaveFromFrontEnd = false;
// Unlike s_bLeaveFromFrontEnd, this is acted on in whatever state the game is. The resave branch
// of Update sets it to leave one Update later.
bool ScriptEditorMan::s_bLeaveNow = false;
bool ScriptEditorMan::s_bResave = false;
// Set by both request calls and cleared only by ResetRequests, so it stays true after the request
// itself has been consumed.
bool ScriptEditorMan::s_bEditorPresent = false;
bool ScriptEditorMan::s_bSecondEditorFlag = false;
// Not owned: nothing here deletes the link, so the editor must keep it alive until another link,
// or null, is attached or ResetRequests runs.
ScriptEditorLink* ScriptEditorMan::s_pLink = nullptr;

// The editor's batch resave of binary match specs: nothing to do
// in this program.
extern "C" void DoResaveBinaryMatchspecs()
{
}

namespace
{
ScriptEditorHooks g_DefaultHooks;
// Never null, because SetHooks puts the default object back in place of null. The callers below
// rely on this and use it unchecked.
ScriptEditorHooks* g_pHooks = &g_DefaultHooks;

// Resource names indexed by eCursor, so the order must follow that enum. "None" only fills slot 0;
// SetCursor never creates an instance for it.
const char* const c_CursorNames[ScriptEditorMan::kCursor_Max] = {"None", "Soldier", "3DBarrel", "3DLandMine"};
const char* const c_ConverterName = "LandscapeTexConv";

// The text goes in as an argument of "%s", so a percent sign in a path or error text is printed as
// it stands. Without a stream for the level the line is dropped.
void LogLine(XUnitContext::Level eLevel, const char* pszText)
{
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_GameUnit, eLevel))
        pStream->Printf("%s\n", pszText);
}

// The file-system path a root path opens: the storage's resolved path, below
// the folder of the file storage it opens through (the first one holding the
// file, else the first one); empty when the path does not resolve.
std::string Resolve(const char* pszPath)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    XString strResolved;
    IXStorage* pFound = nullptr;
    if (!pStorage || XFAILED(pStorage->ResolvePath(pszPath, &strResolved, &pFound)))
        return std::string();
    std::string path = static_cast<const char*>(strResolved);
    // An absolute path needs no storage folder in front of it.
    if (!path.empty() && path[0] == '/')
        return path;
    // pFound may stay null even when resolving succeeds; the default storage is then examined in
    // its place.
    std::vector<XFileSystemStorage*> files;
    if (auto* pFiles = dynamic_cast<XFileSystemStorage*>(pFound ? pFound : pStorage))
        files.push_back(pFiles);
    else if (auto* pMulti = dynamic_cast<IXMultiStorage*>(pFound ? pFound : pStorage))
        for (uint32_t i = 0; i < pMulti->GetStorageCount(); ++i)
            if (auto* pFiles = dynamic_cast<XFileSystemStorage*>(pMulti->GetStorage(i)))
                files.push_back(pFiles);
    for (XFileSystemStorage* pFiles : files)
    {
        // Root and path are joined with no separator between them, so the root has to end in one:
        // "/data/" and "maps/a.tga" give "/data/maps/a.tga".
        const std::string candidate = std::string(static_cast<const char*>(pFiles->GetRoot())) + path;
        struct stat info = {};
        if (stat(candidate.c_str(), &info) == 0)
            return candidate;
    }
    // A file that does not exist yet still gets a path, below the first file storage. Callers must
    // therefore test for existence themselves, as ImportLandscape does with IsFile.
    return files.empty() ? path : std::string(static_cast<const char*>(files.front()->GetRoot())) + path;
}

// False for an empty path, a missing file and a folder, so a folder bearing the converter's name
// is not taken for the program.
bool IsFile(const std::string& path)
{
    struct stat info = {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The grubs' classes of the four teams, by grub index.
const char* GrubClass(uint32_t uTeam, uint32_t uGrub)
{
    // A null entry means the fallback class. Team 1, grub 2 is a "Soldier"; team 0, grub 2 and
    // every grub of team 2 are "Scout", as is any index outside the table.
    static const char* const c_Leads[4][4] = {{"Heavy", "Scientist", nullptr, nullptr},
                                              {"Scientist", "Heavy", "Soldier", "Soldier"},
                                              {nullptr, nullptr, nullptr, nullptr},
                                              {"Soldier", "Heavy", "Soldier", "Heavy"}};
    if (uTeam < 4 && uGrub < 4 && c_Leads[uTeam][uGrub])
        return c_Leads[uTeam][uGrub];
    return "Scout";
}

// The teams' short prefixes for their grubs' names.
const char* const c_TeamPrefixes[4] = {"Red", "Blue", "Green", "Gold"};
} // namespace

// --- Default hooks -----------------------------------------------------

const Script::Datum* ScriptEditorHooks::GetFirstTheme()
{
    // The group count is tested first so that group 0 is asked for only when it exists.
    if (!ResourceGroupMan::GetInstance() || ResourceGroupMan::GetGroupCount(kResourceType_Themes) == 0)
        return nullptr;
    return ResourceGroupMan::GetGroup(kResourceType_Themes, 0);
}

void ScriptEditorHooks::GetClientSize(float* pfWidth, float* pfHeight)
{
    GameApp* pApp = GameApp::Get();
    // Without an application the size comes from default-constructed settings. Click refuses a
    // width or height that is not positive before it divides by it.
    const XDisplaySettings settings = pApp ? pApp->GetDisplaySettings() : XDisplaySettings();
    *pfWidth = static_cast<float>(settings.uWidth);
    *pfHeight = static_cast<float>(settings.uHeight);
}

void ScriptEditorHooks::GetHudExtent(float* pfWidth, float* pfHeight)
{
    // Without an application the extent falls back to the standard width and a height of three
    // quarters of it, a 4:3 area.
    GameApp* pApp = GameApp::Get();
    *pfWidth = pApp ? pApp->GetHudArea()[0] : GameApp::kHudWidth;
    *pfHeight = pApp ? pApp->GetHudArea()[1] : GameApp::kHudWidth * 0.75f;
}

// The default takes HUD and world coordinates as the same; a real translation needs an override.
void ScriptEditorHooks::HudToWorld(float fHudX, float fHudY, float* pfWorldX, float* pfWorldY)
{
    *pfWorldX = fHudX;
    *pfWorldY = fHudY;
}

HRESULT ScriptEditorHooks::LoadImage(const char* pszPath)
{
    return QorHelp::GrmLoadResource(nullptr, pszPath);
}

// The caller receives a reference it must release; ScriptEditorMan keeps it in m_apCursors until
// its destructor.
IXResourceInstance* ScriptEditorHooks::CreateCursorInstance(const char* pszName)
{
    IXResourceInstance* pInstance = nullptr;
    if (XFAILED(QorHelp::GrmCreateInstance(pszName, &pInstance, nullptr, false)))
        return nullptr;
    return pInstance;
}

// Null is accepted because kCursor_None has no instance and a creation may have failed;
// PlaceCursor accepts it for the same reason.
void ScriptEditorHooks::SetCursorVisible(IXResourceInstance* pInstance, bool bVisible)
{
    if (pInstance)
        pInstance->SetVisible(bVisible);
}

void ScriptEditorHooks::PlaceCursor(IXResourceInstance* pInstance, float fX, float fY)
{
    if (pInstance)
        pInstance->SetPosition(XVector3f{fX, fY, 0.0f}, true);
}

// --- The service ----------------------------------------------------------

void ScriptEditorMan::SetHooks(ScriptEditorHooks* pHooks)
{
    // The hooks are not owned, so an installed object must outlive its use. Null restores the
    // defaults.
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

namespace
{
ScriptEditorMatchSpec g_MatchSpec;
} // namespace

// Replaces the whole table by copy. An entry left null turns its hook into a no-op, so passing a
// default-constructed spec uninstalls everything.
void SetScriptEditorMatchSpec(const ScriptEditorMatchSpec& spec) { g_MatchSpec = spec; }

uint32_t ScriptEditorHooks::GetSpecState() { return g_MatchSpec.pfnGetState ? g_MatchSpec.pfnGetState() : kState_Dead; }
void ScriptEditorHooks::SpecLock()
{
    if (g_MatchSpec.pfnLock)
        g_MatchSpec.pfnLock();
}
void ScriptEditorHooks::SpecBegin()
{
    if (g_MatchSpec.pfnBegin)
        g_MatchSpec.pfnBegin();
}
void ScriptEditorHooks::SpecOpen()
{
    if (g_MatchSpec.pfnOpen)
        g_MatchSpec.pfnOpen();
}
void ScriptEditorHooks::SpecSetHeader(const TestMatchHeader& header)
{
    if (g_MatchSpec.pfnSetHeader)
        g_MatchSpec.pfnSetHeader(header);
}
void ScriptEditorHooks::SpecSetPhysics(float fFriction, float fGravityFactor, float fRestitution)
{
    if (g_MatchSpec.pfnSetPhysics)
        g_MatchSpec.pfnSetPhysics(fFriction, fGravityFactor, fRestitution);
}
void ScriptEditorHooks::SpecAddTeam(const TestMatchTeam& team)
{
    if (g_MatchSpec.pfnAddTeam)
        g_MatchSpec.pfnAddTeam(team);
}
void ScriptEditorHooks::SpecAddAlliance(const char* pszName)
{
    if (g_MatchSpec.pfnAddAlliance)
        g_MatchSpec.pfnAddAlliance(pszName);
}
void ScriptEditorHooks::SpecSetRound(const TestMatchRound& round)
{
    if (g_MatchSpec.pfnSetRound)
        g_MatchSpec.pfnSetRound(round);
}
HRESULT ScriptEditorHooks::SpecWriteBinary(IXStream* pStream)
{
    // A missing writer is a failure, not a silent no-op, so WriteMatchSpec abandons the file
    // instead of committing one that holds only the mark.
    return g_MatchSpec.pfnWriteBinary ? g_MatchSpec.pfnWriteBinary(pStream) : E_FAIL;
}

ScriptEditorHooks* ScriptEditorMan::GetHooks()
{
    return g_pHooks;
}

ScriptEditorMan::ScriptEditorMan()
{
    // A second instance does not take over the pointer, and the destructor clears it only for the
    // instance that holds it.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

ScriptEditorMan::~ScriptEditorMan()
{
    for (IXResourceInstance*& pCursor : m_apCursors)
        if (pCursor)
        {
            pCursor->Release();
            pCursor = nullptr;
        }
    // Balances the single Datum::Init that Update makes for a resave; an instance that never
    // handled one must not call Term.
    if (m_bDatumReference)
        Script::Datum::Term();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

const char* ScriptEditorMan::GetCursorName(int32_t eCursor) const
{
    // Gives an empty string, never null, both for an index out of range and before the first
    // Update has filled the names.
    return eCursor >= 0 && eCursor < kCursor_Max && m_apszCursorNames[eCursor] ? m_apszCursorNames[eCursor] : "";
}

IXResourceInstance* ScriptEditorMan::GetCursorInstance(int32_t eCursor) const
{
    return eCursor >= 0 && eCursor < kCursor_Max ? m_apCursors[eCursor] : nullptr;
}

// The first call only fills the cursor names; cursor work starts with the second. The request
// flags are examined on every call, the first included.
int32_t ScriptEditorMan::Update(uint32_t uTime)
{
    if (!m_bInitialised)
    {
        for (int32_t i = 0; i < kCursor_Max; ++i)
            m_apszCursorNames[i] = c_CursorNames[i];
        m_bInitialised = true;
    }
    else
    {
        // Must come before the moved test: a change of cursor sets m_bCursorMoved, so the new
        // instance is placed and shown in this same Update.
        SetCursor(m_eNextCursor);
        if (m_bCursorMoved)
        {
            m_bCursorMoved = false;
            IXResourceInstance* pCursor = m_apCursors[m_eCurrentCursor];
            // With kCursor_None the instance is null, and the default hooks then do nothing.
            g_pHooks->PlaceCursor(pCursor, m_fClickX, m_fClickY);
            g_pHooks->SetCursorVisible(pCursor, true);
        }
    }

    GameState* pState = GameState::GetInstance();
    const bool bInFrontEnd = pState->GetCurrent() == kGameState_FrontEnd;
    // A leave request made during a match stays pending until the front end is the current state.
    if (s_bLeaveFromFrontEnd && bInFrontEnd)
    {
        s_bLeaveFromFrontEnd = false;
        pState->Request(kGameState_Exit);
    }
    if (s_bLeaveNow)
    {
        s_bLeaveNow = false;
        pState->Request(kGameState_Exit);
    }
    // Stands after the s_bLeaveNow test on purpose: the flag set here is seen only by the next
    // Update, so the roots are mounted and the datum system is up for one full pass before the
    // exit is requested.
    if (s_bResave && bInFrontEnd)
    {
        s_bResave = false;
        s_bLeaveNow = true;
        if (IXStorage* pStorage = QorGetDefaultStorage())
        {
            HRESULT hRes = pStorage->AddRoot("editroot", "./", nullptr);
            QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
            hRes = pStorage->AddRoot("absoluteroot", "./", nullptr);
            QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
        }
        // The flag limits Init to once per instance however many resaves are requested, which
        // matches the one Term in the destructor.
        if (!m_bDatumReference)
        {
            Script::Datum::Init();
            m_bDatumReference = true;
        }
    }
    return 33;
}

void ScriptEditorMan::SetCursor(int32_t eNewCursor)
{
    // Update calls this on every pass, so an unchanged cursor must return here; otherwise it would
    // be hidden and placed anew each time.
    if (eNewCursor == m_eCurrentCursor)
        return;
    // Both limits protect the array accesses below; kCursor_Max itself is refused.
    if (!QOR_CHECK(eNewCursor >= kCursor_None, "eNewCursor >= kCursor_None") ||
        !QOR_CHECK(eNewCursor < kCursor_Max, "eNewCursor < kCursor_Max"))
        return;
    // Before the first Update the names are still null, so no instance can be created and only the
    // choice is recorded.
    if (m_bInitialised)
    {
        g_pHooks->SetCursorVisible(m_apCursors[m_eCurrentCursor], false);
        if (eNewCursor != kCursor_None)
        {
            // Instances are created on first use and kept when hidden, so switching back reuses
            // them. A failed creation leaves null and is tried again the next time this cursor is
            // chosen.
            if (!m_apCursors[eNewCursor])
                m_apCursors[eNewCursor] = g_pHooks->CreateCursorInstance(m_apszCursorNames[eNewCursor]);
            // Kept hidden until Update has placed it, so it does not appear at an old position.
            g_pHooks->SetCursorVisible(m_apCursors[eNewCursor], false);
        }
    }
    m_eCurrentCursor = eNewCursor;
    // Holds when Update is the caller, since it passes m_eNextCursor. A cursor set directly lasts
    // only until the next Update, which returns to m_eNextCursor.
    QOR_CHECK(m_eCurrentCursor == m_eNextCursor, "m_eCurrentCursor == m_eNextCursor");
    m_bCursorMoved = true;
}

// --- Editor operations ----------------------------------------------------

bool ScriptEditorMan::RequestLeave()
{
    // Nothing leaves yet: Update requests the exit once the front end is current. LeaveGame, by
    // contrast, makes the request at once.
    s_bEditorPresent = true;
    s_bLeaveFromFrontEnd = true;
    s_bSecondEditorFlag = true;
    return true;
}

bool ScriptEditorMan::RequestResave()
{
    s_bEditorPresent = true;
    s_bResave = true;
    s_bSecondEditorFlag = true;
    return true;
}

void ScriptEditorMan::ResetRequests()
{
    s_bLeaveFromFrontEnd = s_bLeaveNow = s_bResave = s_bEditorPresent = s_bSecondEditorFlag = false;
    s_pLink = nullptr;
}

void ScriptEditorMan::AttachEditor(ScriptEditorLink* pLink)
{
    s_pLink = pLink;
    // Null detaches the editor and posts nothing.
    if (s_pLink)
        s_pLink->Post(kAttachCode, g_pHooks->GetGameWindowId());
}

void ScriptEditorMan::Notify(uint32_t uCode)
{
    if (s_pLink)
        s_pLink->Post(uCode, 0);
}

bool ScriptEditorMan::GetCameraPosition(float* pfX, float* pfY, float* pfZ)
{
    *pfX = *pfY = *pfZ = 0.0f;
    // The outputs are zeroed before the call and again after a false result, so a hook that wrote
    // some of them and then failed still yields 0, 0, 0.
    if (g_pHooks->GetTurnCameraPosition(pfX, pfY, pfZ))
        return true;
    *pfX = *pfY = *pfZ = 0.0f;
    return false;
}

bool ScriptEditorMan::IsGoalFrontEnd()
{
    return GameState::GetInstance()->GetGoal() == kGameState_FrontEnd;
}

void ScriptEditorMan::LeaveGame()
{
    GameState::GetInstance()->Request(kGameState_Exit);
}

void ScriptEditorMan::LeaveMatch()
{
    GameState* pState = GameState::GetInstance();
    // Requests nothing when the game is outside a match or already on its way to the front end, so
    // repeated calls do no harm.
    if (pState->GetCurrent() == kGameState_InMatch && pState->GetGoal() != kGameState_FrontEnd)
        pState->Request(kGameState_FrontEnd);
}

void ScriptEditorMan::Pause(bool bPause)
{
    g_pHooks->SetInGamePaused(bPause);
}

void ScriptEditorMan::Click(float fScreenX, float fScreenY)
{
    if (GameState::GetInstance()->GetCurrent() != kGameState_InMatch)
        return;
    float fClientW = 0.0f, fClientH = 0.0f, fHudW = 0.0f, fHudH = 0.0f;
    g_pHooks->GetClientSize(&fClientW, &fClientH);
    g_pHooks->GetHudExtent(&fHudW, &fHudH);
    // A window without an area would mean a division by zero; the last click is then left as it
    // was.
    if (fClientW <= 0.0f || fClientH <= 0.0f)
        return;
    // Scales window pixels to HUD units and turns Y round, since the window counts from the top
    // and the HUD from the bottom. With a 1280x720 client and a 640x480 HUD, a click at 320, 180
    // gives 160 and (1 - 0.25) * 480 = 360.
    const float fHudX = fScreenX / fClientW * fHudW;
    const float fHudY = (1.0f - fScreenY / fClientH) * fHudH;
    g_pHooks->HudToWorld(fHudX, fHudY, &m_fClickX, &m_fClickY);
    m_bCursorMoved = true;
    // Only the wanted cursor is set; the next Update creates and shows it. A cursor already chosen
    // is kept and merely moves.
    if (m_eCurrentCursor == kCursor_None)
        m_eNextCursor = kCursor_Soldier;
    // The casts cut the fraction off towards zero, so 12.7 is shown as 12; m_fClickX and m_fClickY
    // keep the full value.
    m_strLastClick.Format("Last Click Position: [ %d , %d ]", static_cast<int32_t>(m_fClickX),
                          static_cast<int32_t>(m_fClickY));
    LogLine(XUnitContext::kInfo, m_strLastClick);
}

std::vector<std::string> ScriptEditorMan::GetConverterCandidates()
{
    std::vector<std::string> places;
    const std::string inRoot = Resolve("root:/LandscapeTexConv.exe");
    if (inRoot.empty())
        return places;
    // The "Bin" folder beside the root's folder is a fixed place of the
    // program: formed from the resolved root folder, not through the
    // resolver (which refuses ".." components).
    const std::string rootFolder = inRoot.substr(0, inRoot.size() - std::strlen("LandscapeTexConv.exe"));
    // For a root folder "/game/" the places are, in order, "/game/LandscapeTexConv.exe",
    // "/game/LandscapeTexConv", then the same two names below "/game/../Bin/".
    const std::string binFolder = rootFolder + "../Bin/";
    for (const std::string& folder : {rootFolder, binFolder})
    {
        places.push_back(folder + c_ConverterName + ".exe");
        places.push_back(folder + c_ConverterName);
    }
    return places;
}

HRESULT ScriptEditorMan::ImportLandscape(const char* pszImagePath)
{
    if (!pszImagePath)
        return E_FAIL;
    // Splits at the last separator of either kind. The folder keeps its separator and is never
    // empty: "maps/hill.tga" gives "maps/" and "hill.tga", and a bare "hill.tga" gives "./".
    const char* pszSlash = std::strrchr(pszImagePath, '/');
    if (const char* pszBack = std::strrchr(pszImagePath, '\\'); pszBack && (!pszSlash || pszBack > pszSlash))
        pszSlash = pszBack;
    const std::string folder = pszSlash ? std::string(pszImagePath, pszSlash - pszImagePath + 1) : std::string("./");
    const std::string file = pszSlash ? std::string(pszSlash + 1) : std::string(pszImagePath);
    IXStorage* pStorage = QorGetDefaultStorage();
    if (!pStorage)
        return E_FAIL;
    HRESULT hRes = pStorage->AddRoot("tga", folder.c_str(), nullptr);
    if (!QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)"))
        return hRes;
    const std::string image = "tga:/" + file;
    // The image has to load in the game before the converter is started; any load error is
    // returned as E_FAIL.
    if (XFAILED(g_pHooks->LoadImage(image.c_str())))
        return E_FAIL;

    std::string converter;
    // The first existing file wins, so the root folder goes before "Bin" and the ".exe" name
    // before the plain one.
    for (const std::string& place : GetConverterCandidates())
        if (IsFile(place))
        {
            converter = place;
            break;
        }
    if (converter.empty())
    {
        QOR_CHECK(false, "!\"couldn't find LandscapeTexConv.exe\"");
        return E_FAIL;
    }

    // The paths go to the converter as separate arguments, never through a
    // shell, so no character in them can change the command.
    // The editor names the image by a file-system path: an absolute one is
    // the image's path as it stands.
    const std::string imagePath = folder[0] == '/' ? folder + file : Resolve(image.c_str());
    // A dot counts as the start of an extension only after the last slash. "/maps/hill.tga" gives
    // the prefix "/maps/hill" and the output "/maps/hillSpanArray"; "/maps.v2/hill" has its dot
    // before the slash and is kept whole.
    const size_t uDot = imagePath.find_last_of('.');
    const size_t uSep = imagePath.find_last_of('/');
    const std::string prefix = (uDot != std::string::npos && (uSep == std::string::npos || uDot > uSep))
                                   ? imagePath.substr(0, uDot)
                                   : imagePath;
    std::string output = prefix + "SpanArray";
    std::string sam = "sam";
    // The argument array needs writable char pointers, hence the local copies; they must stay
    // alive and unchanged until posix_spawn returns.
    std::string program = converter;
    std::string imageArg = imagePath;
    char* argv[] = {program.data(), sam.data(), imageArg.data(), output.data(), nullptr};
    pid_t pid = 0;
    const int nError = posix_spawn(&pid, converter.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawn returns the error number itself, so the text is made from nError and not from
    // errno.
    if (nError != 0)
    {
        XString strText;
        strText.Format("the landscape converter \"%s\" could not start: %s", converter.c_str(), std::strerror(nError));
        LogLine(XUnitContext::kError, strText);
        return E_FAIL;
    }
    int nStatus = 0;
    pid_t waited = 0;
    // A signal can interrupt the wait before the converter ends; giving up then would leave the
    // child unreaped. This blocks the calling thread until the converter is done.
    do
        waited = waitpid(pid, &nStatus, 0);
    while (waited < 0 && errno == EINTR);
    // The exit status has a meaning only after a normal exit, so WIFEXITED is tested first. A
    // converter ended by a signal counts as failed, like one with a nonzero status.
    if (waited != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
    {
        XString strText;
        strText.Format("the landscape converter \"%s\" failed", converter.c_str());
        LogLine(XUnitContext::kError, strText);
        return E_FAIL;
    }
    return S_OK;
}

void ScriptEditorMan::StartTestMatch()
{
    const uint32_t uState = g_pHooks->GetSpecState();
    // The check does not stop the start: locking, fades and the state request follow whatever the
    // state is.
    QOR_CHECK(uState == ScriptEditorHooks::kState_Match_Open || uState == ScriptEditorHooks::kState_Match_Sync,
              "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)");
    // The spec is locked before the match is requested, so that the match starts from a settled
    // spec.
    g_pHooks->SpecLock();
    g_pHooks->FinishFadesForMatch();
    GameState::GetInstance()->Request(kGameState_InMatch);
}

HRESULT ScriptEditorMan::WriteMatchSpec(const char* pszPath)
{
    XSaveFile save;
    HRESULT Result = save.Open(pszPath);
    if (XSUCCEEDED(Result))
    {
        // The byte-order mark: 0x00FF, low byte first.
        const uint8_t auMark[2] = {0xFF, 0x00};
        Result = save.GetStream()->Write(auMark, 2, nullptr);
    }
    // Each step runs only if the one before succeeded, and Result keeps the first failure. The
    // file is committed only after both the mark and the body are written; any earlier failure
    // abandons it.
    if (XSUCCEEDED(Result))
        Result = g_pHooks->SpecWriteBinary(save.GetStream());
    if (XSUCCEEDED(Result))
        Result = save.Commit();
    else
        save.Abandon();
    QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
    return Result;
}

void ScriptEditorMan::BuildDefaultTestMatch(uint32_t uTeams)
{
    // More than four teams would run past c_TeamPrefixes and the round's aaGrubs. Zero teams is
    // accepted and gives a spec without teams or alliances.
    if (!QOR_CHECK(uTeams <= kMaxTeams, "Count <= size"))
        return;
    QOR_CHECK(g_pHooks->GetSpecState() == ScriptEditorHooks::kState_Dead, "g_State == kState_Dead");
    g_pHooks->SpecBegin();
    g_pHooks->SpecOpen();

    TestMatchHeader header;
    header.bNetworkGame = false;
    header.pszStoryLexicon = "common:/StoryLexicon.lef";
    header.pszStoryGrammar = "common:/StoryGrammar.lef";
    g_pHooks->SpecSetHeader(header);

    const Script::Datum* pTheme = g_pHooks->GetFirstTheme();
    // Without a theme only the physics values are left out; teams, alliances and round are still
    // built.
    if (QOR_CHECK(pTheme != nullptr, "pTheme != 0 && \"Theme has not been set\""))
    {
        float fFriction = 0.0f, fGravity = 0.0f, fRestitution = 0.0f;
        Script::ToNumber(pTheme, "Theme.Physics.Friction", &fFriction);
        Script::ToNumber(pTheme, "Theme.Physics.GravityFactor", &fGravity);
        Script::ToNumber(pTheme, "Theme.Physics.Restitution", &fRestitution);
        g_pHooks->SpecSetPhysics(fFriction, fGravity, fRestitution);
    }

    for (uint32_t t = 0; t < uTeams; ++t)
    {
        TestMatchTeam team;
        team.pszName = "FEText.DemoTeam1";
        team.pszFort = "Fort01";
        team.pszSpeechBank = "WiseGuy";
        team.pszVictoryDance = "Victory1";
        team.pszHead = "Hat01";
        team.pszEyes = "Glasses01";
        team.pszMouth = "Face01";
        team.pszTrinket = "Trinket01";
        team.pszGravestone = "GraveStone01";
        team.pszHealthBar = "HealthBar01";
        for (uint32_t g = 0; g < GrubLimits::kMaxGrubsPerTeam; ++g)
        {
            // Grubs are numbered from zero with two digits, so the first team has "Red-00",
            // "Red-01" and so on. The name lives in the local team, so a receiver that keeps it
            // must copy it before SpecAddTeam returns.
            team.aGrubs[g].strName.Format("%s-%02u", c_TeamPrefixes[t], g);
            team.aGrubs[g].pszBadge = "NoBadge";
            team.aGrubs[g].pszClass = GrubClass(t, g);
        }
        g_pHooks->SpecAddTeam(team);
    }
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        XString strAlliance;
        // Alliances count from one while teams count from zero: team 0 belongs to "Gui.Alliance1".
        // The string ends with the loop pass, so SpecAddAlliance must not keep the pointer.
        strAlliance.Format("Gui.Alliance%u", t + 1);
        g_pHooks->SpecAddAlliance(strAlliance);
    }

    TestMatchRound round;
    for (uint8_t& uCount : round.auEquipment)
        uCount = 3;
    // These two slots must be set after the loop above, which would otherwise reset them to 3.
    round.auEquipment[25] = 5;
    round.auEquipment[29] = 5;
    round.pszNarrationBank = "normal";
    round.uTeamCount = uTeams;
    // Only the fielded teams are filled in; the rows of the others keep zero health and stay
    // unplayable.
    for (uint32_t t = 0; t < uTeams; ++t)
        for (TestMatchRoundGrub& grub : round.aaGrubs[t])
        {
            grub.uHealth = 100;
            grub.bPlayable = true;
            grub.bCanMove = true;
            grub.bLeavesGravestone = true;
        }
    g_pHooks->SpecSetRound(round);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("ScriptEditorHooks", g_pHooks != &g_DefaultHooks)
