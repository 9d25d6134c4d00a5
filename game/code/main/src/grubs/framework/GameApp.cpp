#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlowHooks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>
#include <strings.h>

#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameMain.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/RendererOptions.h"
#include "grubs/framework/ScriptedMarks.h"
#include "grubs/framework/SeamAudit.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/FrameHold.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TweakCache.h"
#include "platform/audio/XAudioEventSystem.h"
#include "platform/window/XSystemServices.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/XCmdLine.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "script/ScriptUtils.h"
#include "xapp/BaseTask.h"
#include "xapp/Message.h"
#include "xapp/TaskManager.h"
#include "xbase/IXFileEventHandler.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/QorObject.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xbase/XEventLog.h"
#include "xapp/QorProgramEntry.h"
#include "xbase/XLogStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XSaveFile.h"
#include "xbase/XUserData.h"
#include "xcrypt/XCryptSymKeyFile.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Core.h"
#include "xsogl/XOglWindow.h"
#include "xzip/XZip.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
IXSystemServices* g_pServices = nullptr;
GamePlatformHooks g_PlatformHooks;
// Reports may come from any thread (the platform's worker, the water's).
std::atomic<uint32_t> g_uAssertionReports{0};

void Log(XUnitContext::Level eLevel, const char* pszText)
{
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_GameUnit, eLevel))
        pStream->Printf("%s\n", pszText);
}

bool EqualNoCase(const char* a, const char* b)
{
    return strcasecmp(a ? a : "", b ? b : "") == 0;
}

bool ParseLobby(const char* pszText, uint64_t* puValue)
{
    if (!pszText || !*pszText)
        return false;
    uint64_t uValue = 0;
    for (const char* p = pszText; *p; ++p)
    {
        if (*p < '0' || *p > '9' || uValue > (UINT64_MAX - 9) / 10)
            return false;
        uValue = uValue * 10 + static_cast<uint64_t>(*p - '0');
    }
    *puValue = uValue;
    return true;
}

void AppendArg(XCmdLine& cmdLine, const char* pszArg)
{
    std::vector<XString> args;
    for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
        args.push_back(cmdLine.GetArg(i));
    args.emplace_back(pszArg);
    std::vector<const char*> texts;
    for (const XString& strArg : args)
        texts.push_back(strArg);
    cmdLine.SetArgs(static_cast<uint32_t>(texts.size()), texts.data());
}

// Until the game's own file-event handler exists every failed open is a
// warning naming the path: enough to see a data root is incomplete.
} // namespace

class FailedOpenLogger : public QorObject<IXFileEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(FailedOpenLogger)
    QOR_BEGIN_INTERFACE_MAP(FailedOpenLogger)
        QOR_INTERFACE_ENTRY(IXFileEventHandler)
    QOR_END_INTERFACE_MAP()

public:
    QorClass* GetClass() override { return nullptr; }
    void OnOpenFailed(const char* pszPath) override
    {
        XString strText;
        strText.Format("could not open \"%s\"", pszPath ? pszPath : "");
        Log(XUnitContext::kWarning, strText);
    }
    void OnReadFailed(const char* pszPath, const char* pszReason) override
    {
        XString strText;
        strText.Format("could not read \"%s\": %s", pszPath ? pszPath : "", pszReason ? pszReason : "");
        Log(XUnitContext::kWarning, strText);
    }
};

void SetGamePlatformHooks(const GamePlatformHooks& hooks)
{
    g_PlatformHooks = hooks;
}
const GamePlatformHooks& GetGamePlatformHooks()
{
    return g_PlatformHooks;
}

const char* const GameApp::kResourceCallbackNames[19] = {
    "CustomDrawCreate",         "CustomDrawInstance",         "CreateRootNode",
    "CreateSmokeGeometry",      "CreateBlurGeometry",         "CreateBlitGeometry",
    "CreatePostProcessGeometry", "CreateAdvectGeometry",      "CreateSoftenVelocityGeometry",
    "CreateRenderPressureGeometry", "CreateSoftenPressureGeometry", "CreateRenderVelocityGeometry",
    "CreateLandscapeGeometry",  "CreateWaterGeometry",        "CreateWaterBlurVGeometry",
    "CreateWaterBlurHGeometry", "CreateFadeGeometry",         "CreateAntiAliasGeometry",
    "ClimbingRopeCreate"};

GameApp::GameApp() = default;

GameApp::~GameApp()
{
    for (IXCamera*& pCamera : m_pCameras)
    {
        if (pCamera)
            pCamera->Release();
        pCamera = nullptr;
    }
    if (m_pScriptArchive)
        m_pScriptArchive->Release();
    if (m_pDataArchive)
        m_pDataArchive->Release();
    if (m_pDataFile)
        m_pDataFile->Release();
    if (m_pFileEvents)
        m_pFileEvents->Release();
}

GameApp* GameApp::Get()
{
    return dynamic_cast<GameApp*>(QorHelp::QorAppBase::GetApp());
}

void GameApp::SetSystemServices(IXSystemServices* pServices)
{
    g_pServices = pServices;
}
IXSystemServices* GameApp::GetSystemServices()
{
    return g_pServices ? g_pServices : XGetSdlSystemServices();
}

void GameApp::Step(const char* pszStep)
{
    Log(XUnitContext::kInfo, pszStep);
}

// ---------------------------------------------------------------- options

bool GameApp::ReadScriptedRun(const char** ppszScript, uint32_t* puTurns, bool bReport)
{
    *ppszScript = nullptr;
    *puTurns = 0;
    const Script::Datum* pOptions = GameOptions::GetRoot();
    if (!pOptions)
        return false;
    const char* pszScript = nullptr;
    if (XSUCCEEDED(Script::AsText(pOptions, "?InputScript", &pszScript)) && pszScript && *pszScript)
        *ppszScript = pszScript;
    uint32_t uTurns = 0;
    if (XFAILED(Script::ToNumber(pOptions, "?PlayTurns", &uTurns)))
    {
        uTurns = 0;
        const char* pszTurns = nullptr;
        if (XSUCCEEDED(Script::AsText(pOptions, "?PlayTurns", &pszTurns)) && pszTurns && *pszTurns)
        {
            // Digits only: no sign, space or base prefix. Too many digits
            // saturate and are refused as too many turns below.
            const char* pEnd = pszTurns + std::strlen(pszTurns);
            if (*pszTurns < '0' || *pszTurns > '9' ||
                Script::Number::ParseUnsigned(pszTurns, pEnd, 10, &uTurns) != pEnd)
            {
                if (bReport)
                    QorPrintf("PlayTurns: \"%s\" is not a turn count\n", pszTurns);
                uTurns = 0;
            }
        }
    }
    if (uTurns > kMaxPlayTurns)
    {
        if (bReport)
            QorPrintf("PlayTurns: %u is more than %u\n", uTurns, kMaxPlayTurns);
        uTurns = 0;
    }
    *puTurns = uTurns;
    return *ppszScript || uTurns != 0;
}

uint32_t GameApp::ReadScriptedFrameMs()
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    uint32_t uMs = 0;
    if (!pOptions || XFAILED(Script::ToNumber(pOptions, "?ScriptedFrameMs", &uMs)) || uMs == 0 ||
        uMs > kScriptedFrameMs)
        return kScriptedFrameMs;
    return uMs;
}

bool GameApp::IsScriptedRunAsked()
{
    const char* pszScript = nullptr;
    uint32_t uTurns = 0;
    return ReadScriptedRun(&pszScript, &uTurns, false);
}

bool GameApp::IsRepeatableRun()
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    const char* pszScript = nullptr;
    return IsScriptedRunAsked() ||
           (pOptions && XSUCCEEDED(Script::AsText(pOptions, "?FrontEndScript", &pszScript)) && pszScript && *pszScript);
}

bool GameApp::IsOnlineRunAsked()
{
    const Script::Datum* pOptions = GameOptions::GetRoot();
    const char* pszMode = nullptr;
    return pOptions && XSUCCEEDED(Script::AsText(pOptions, "?OnlineRun", &pszMode)) && pszMode && *pszMode;
}

namespace
{
// Options that say where the player's files live and which platform the
// player signs in at, not how the game runs.
bool IsUserDataArg(const char* pszArg)
{
    XString strName, strValue;
    XCmdLine::SplitOption(pszArg, &strName, &strValue);
    for (const char* pszName : {"/USERDATA", "/PLATFORM", "/ONLINEACCOUNT", "/ONLINESERVICE", "/ONLINEKEY"})
        if (EqualNoCase(strName, pszName))
            return true;
    return false;
}
} // namespace

void GameApp::FixCommandLine(XCmdLine& cmdLine)
{
    // Where the player's files go says nothing about how the game runs: a
    // command line of only "/USERDATA:<folder>" still reads the default
    // configuration.
    uint32_t uCount = 0;
    const char* apszArgs[2] = {};
    for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
        if (!IsUserDataArg(cmdLine.GetArg(i)))
        {
            if (uCount < 2)
                apszArgs[uCount] = cmdLine.GetArg(i);
            ++uCount;
        }
    if (uCount == 2 && EqualNoCase(apszArgs[0], "+connect_lobby"))
    {
        if (!ParseLobby(apszArgs[1], &m_uLobbyId))
            m_uLobbyId = 0;
        AppendArg(cmdLine, "/CONFIG:root:/Default.cfg");
    }
    else if (uCount == 0)
        AppendArg(cmdLine, "/CONFIG:root:/Default.cfg");
}

void GameApp::UsePlayerConfig(XCmdLine& cmdLine)
{
    for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
    {
        XString strName, strValue;
        XCmdLine::SplitOption(cmdLine.GetArg(i), &strName, &strValue);
        if (EqualNoCase(strName, "/USERDATA"))
            m_strUserData = strValue;
    }
    MountUserData();
    // The player's copy begins as the lines read: the first save writes
    // them back with the change.
    m_ConfigFile.SetKeepLinesRead(true);
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pCopy = nullptr;
    if (!pStorage ||
        XFAILED(pStorage->OpenStream(kPlayerConfigPath, kStreamOpenRead | kStreamOpenQuiet, &pCopy)) || !pCopy)
        return;
    pCopy->Release();
    std::vector<XString> args;
    XString strDefault = "/CONFIG:";
    strDefault += kDefaultConfigPath;
    XString strPlayers = "/CONFIG:";
    strPlayers += kPlayerConfigPath;
    for (uint32_t i = 0; i < cmdLine.GetCount(); ++i)
        args.push_back(EqualNoCase(cmdLine.GetArg(i), strDefault) ? strPlayers : cmdLine.GetArg(i));
    std::vector<const char*> texts;
    for (const XString& strArg : args)
        texts.push_back(strArg);
    cmdLine.SetArgs(static_cast<uint32_t>(texts.size()), texts.data());
}

void GameApp::KeepConfigAsPlayers()
{
    // Without a config folder the root is missing and a save fails, which
    // is what should happen: nothing the player chose lands in the data root.
    // A start given its options on the command line read no file: what the
    // player keeps goes to his copy all the same.
    if (m_ConfigFile.GetPath().IsEmpty() || EqualNoCase(m_ConfigFile.GetPath(), kDefaultConfigPath))
        m_ConfigFile.SetPath(kPlayerConfigPath);
}

void GameApp::ProcessOption(const XString& strName, const XString& strValue)
{
    const char* pszName = strName;
    const char* pszValue = strValue;
    if (EqualNoCase(pszName, "/CONFIG"))
        return LoadConfigFile(pszValue);
    if (EqualNoCase(pszName, "/USERDATA"))
    {
        m_strUserData = strValue;
        return;
    }
    // The platform target the bridge opens ("" the first listed, the local
    // one), and the online target's account, service address and the
    // account's key file in place of its file's.
    static const char* const c_apszPlatformOptions[][2] = {{"/PLATFORM", "PlatformTarget"},
                                                          {"/ONLINEACCOUNT", "OnlineAccount"},
                                                          {"/ONLINESERVICE", "OnlineService"},
                                                          {"/ONLINEKEY", "OnlineKey"}};
    for (const auto& option : c_apszPlatformOptions)
        if (EqualNoCase(pszName, option[0]))
            return GameOptions::SetText(option[1], pszValue);
    if (EqualNoCase(pszName, "/NOMOVIES"))
        return GameOptions::SetShowMovies(0);
    if (EqualNoCase(pszName, "/FORCESAVEONBOOT"))
        return GameOptions::SetTrue("ForceSaveOnBoot");
    if (strncasecmp(pszName, "/AUDIOASSERT", 12) == 0)
        return GameOptions::SetTrue("AudioAsserts");
    if (EqualNoCase(pszName, "/NOPLAYABLEINTRO"))
        return GameOptions::SetTrue("NoPlayableIntro");
    if (EqualNoCase(pszName, "/LOCALE"))
    {
        static const char* const c_Locales[] = {"EUROPE", "US", "KOREA", "JAPAN"};
        for (uint32_t i = 0; i < 4; ++i)
            if (EqualNoCase(pszValue, c_Locales[i]))
                kLocale = i;
        return;
    }
    if (EqualNoCase(pszName, "/NOSOUND"))
        return GameOptions::SetTrue("NoSound");
    // Frames drawn as fast as the machine allows, the logical steps still
    // 33 ms of the clock each: what a frame costs, measured in a game that
    // plays at its own speed.
    if (EqualNoCase(pszName, "/UNPACED"))
    {
        m_bUnpacedOption = true;
        return;
    }
    // What a graphics card cannot take off the processor in the front end:
    // its frames from the first on with their GL recorded, not drawn.
    if (EqualNoCase(pszName, "/RECORDGL"))
    {
        m_bRecordGlOption = true;
        return;
    }
    if (EqualNoCase(pszName, "/NOMUSIC"))
        return GameOptions::SetTrue("NoMusic");
    if (EqualNoCase(pszName, "/AA"))
    {
        m_bFxaa = EqualNoCase(pszValue, "Fxaa") ? 1 : 0;
        return;
    }
    if (EqualNoCase(pszName, "/EffectsDetail"))
    {
        SetEffectsDetail(EqualNoCase(pszValue, "Light") ? kEffectsDetail_Light : kEffectsDetail_Full);
        return;
    }
    if (EqualNoCase(pszName, "/ShadowQuality"))
    {
        static const char* const c_Levels[] = {"Low", "Medium", "High"};
        int32_t nLevel = 0;
        for (int32_t i = 0; i < 3; ++i)
            if (EqualNoCase(pszValue, c_Levels[i]))
                nLevel = i + 1;
        SetShadowQuality(static_cast<uint32_t>(nLevel));
        return;
    }
    if (EqualNoCase(pszName, "+connect_lobby"))
    {
        m_bLobbyFollows = 1;
        return;
    }
    if (m_bLobbyFollows)
    {
        uint64_t uLobby = 0;
        if (ParseLobby(pszName, &uLobby))
            m_uLobbyId = uLobby;
        m_bLobbyFollows = 0;
        return;
    }
    // The engine passes over an option it does not know in silence: a
    // mistyped one would change nothing without a word.
    if (!IsEngineOption(strName))
    {
        XString strText;
        strText.Format("unknown option %s%s%s ignored (/? lists the options)", pszName, strValue.IsEmpty() ? "" : ":",
                       pszValue);
        QorProgramReport(QorGetUnitLogStream(&g_GameUnit, XUnitContext::kWarning), strText);
    }
    QorTaskAppBase::ProcessOption(strName, strValue);
}

void GameApp::SetRendererOptions(GFXRendererOptions::RendererOptions* pOptions)
{
    m_pRendererOptions = pOptions;
}

void GameApp::FitVideoSettingsToRenderer()
{
    if (!m_pRendererOptions || !m_pRendererOptions->m_bSoftware)
        return;
    UseCheapestVideoSettings();
    // Each refresh of a menu costs the processor a whole frame's drawing: a
    // frame a logical step (30 a second) shows every change there is, at
    // half the cost of a 60 Hz display's pace.
    SetFrameRateCap(1000 / TaskMan::kStepMs);
}

void GameApp::UseCheapestVideoSettings()
{
    // Before the settings file is read: a setting the file holds replaces
    // these as it replaces the defaults.
    m_bFxaa = 0;
    SetShadowQuality(kShadowQuality_Low);
    SetEffectsDetail(kEffectsDetail_Light);
    XString strText;
    strText.Format("renderer options: \"%s\" draws on the processor or falls short of the minimum: no "
                   "anti-aliasing, low shadow quality and light effects, unless the settings file sets them; at "
                   "most 30 frames a second",
                   static_cast<const char*>(m_pRendererOptions ? m_pRendererOptions->m_strRenderer : XString()));
    Log(XUnitContext::kInfo, strText);
}

void GameApp::SetShadowQuality(uint32_t uQuality)
{
    XString strDefine;
    strDefine.Format("-DSHADOW_QUALITY=%u", uQuality);
    const int32_t nIndex = FindShaderDefine("-DSHADOW_QUALITY");
    if (nIndex >= 0)
        m_ShaderDefines[static_cast<size_t>(nIndex)] = strDefine;
    else
        m_ShaderDefines.push_back(strDefine);
}

bool GameApp::DrawsLightEffects()
{
    const GameApp* pApp = Get();
    return pApp && pApp->GetEffectsDetail() == kEffectsDetail_Light;
}

uint32_t GameApp::GetShadowQuality() const
{
    const int32_t nIndex = FindShaderDefine("-DSHADOW_QUALITY=");
    if (nIndex < 0)
        return kShadowQuality_Medium;
    const char* pszValue = static_cast<const char*>(m_ShaderDefines[static_cast<size_t>(nIndex)]) + 17;
    const uint32_t uQuality = static_cast<uint32_t>(std::strtoul(pszValue, nullptr, 10));
    return uQuality >= kShadowQuality_Low && uQuality <= kShadowQuality_High ? uQuality : kShadowQuality_Medium;
}

int32_t GameApp::FindShaderDefine(const char* pszPrefix) const
{
    const size_t nLength = std::strlen(pszPrefix);
    for (size_t i = 0; i < m_ShaderDefines.size(); ++i)
        if (std::strncmp(m_ShaderDefines[i], pszPrefix, nLength) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// ---------------------------------------------------------------- language

const char* GameApp::GetPlatformLanguageName(uint32_t uLanguage)
{
    static const char* const c_Names[kLanguage_Count] = {"english", nullptr,    "czech",  "french",  "german",
                                                         "italian", "japanese", "polish", "russian", "spanish"};
    return uLanguage < kLanguage_Count ? c_Names[uLanguage] : nullptr;
}

void GameApp::SelectLanguage()
{
    const char* pszName = g_PlatformHooks.pfnGetLanguage ? g_PlatformHooks.pfnGetLanguage() : nullptr;
    if (!pszName)
        pszName = GetPlatformLanguageName(kLanguage);
    if (pszName)
        for (int32_t i = kLanguage_Count - 1; i >= 0; --i)
        {
            const char* pszCandidate = GetPlatformLanguageName(static_cast<uint32_t>(i));
            if (pszCandidate && EqualNoCase(pszCandidate, pszName))
            {
                kLanguage = static_cast<uint32_t>(i);
                break;
            }
        }
    m_bLanguageIsSet = 1;
}

uint32_t GameApp::GetLanguage() const
{
    QOR_CHECK(m_bLanguageIsSet, "m_bLanguageIsSet");
    return kLanguage;
}

const char* GameApp::GetLanguageFileName(uint32_t uLanguage) const
{
    static const char* const c_Files[kLanguage_Count] = {
        nullptr,
        "data:/language/AllTextUsa.bin",
        nullptr,
        "data:/language/AllTextFra.bin",
        "data:/language/AllTextGer.bin",
        "data:/language/AllTextIta.bin",
        "data:/language/AllTextJpn.bin",
        "data:/language/AllTextPol.bin",
        "data:/language/AllTextRus.bin",
        "data:/language/AllTextSpa.bin"};
    if (uLanguage < kLanguage_Count && c_Files[uLanguage])
        return c_Files[uLanguage];
    return kLocale == kLocale_US ? "data:/language/AllTextUsa.bin" : "data:/language/AllTextEng.bin";
}

// ---------------------------------------------------------------- build information

namespace
{
// The whole file as text (and its size in bytes), or false when it does not
// open or read.
bool ReadText(const char* pszPath, XString* pText, uint32_t* puSize)
{
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pStream = nullptr;
    if (!pStorage || XFAILED(pStorage->OpenStream(pszPath, kStreamOpenRead | kStreamOpenQuiet, &pStream)) || !pStream)
        return false;
    XStreamStats stats = {};
    bool bRead = false;
    if (XSUCCEEDED(pStream->Stat(&stats)) && stats.nSize < (1u << 20))
    {
        std::vector<char> buffer(stats.nSize + 1, 0);
        uint32_t nRead = 0;
        bRead = XSUCCEEDED(pStream->Read(buffer.data(), stats.nSize, &nRead)) && nRead == stats.nSize;
        if (bRead)
        {
            *pText = buffer.data();
            *puSize = nRead;
        }
    }
    pStream->Release();
    return bRead;
}

// Why a build information text is damaged, or null when it is not: both
// files are plain ASCII written by the build, the first with its version
// line, the second a build number alone.
const char* BuildTextDamage(const char* pszText, uint32_t uSize, bool bNumber)
{
    if (std::strlen(pszText) != uSize)
        return "a zero byte in the text";
    for (const char* p = pszText; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x7F || (c < 0x20 && c != '\t' && c != '\r' && c != '\n'))
            return "a byte that is not plain text";
        if (bNumber && !std::isdigit(c) && !std::isspace(c))
            return "it is not a build number";
    }
    if (bNumber && std::strspn(pszText, "0123456789") == 0)
        return "it holds no build number";
    if (!bNumber && !std::strstr(pszText, "Version:"))
        return "it holds no version line";
    if (!bNumber && pszText[uSize - 1] != '\n')
        return "it is cut short: its last line has no line end";
    return nullptr;
}
} // namespace

const char* GameApp::ParseBuildInfo(const char* pszText, uint32_t uSize, BuildInfo* pInfo)
{
    if (const char* p = std::strstr(pszText, "Version:"))
        pInfo->fVersion = static_cast<float>(std::atof(p + 8));
    if (const char* p = std::strstr(pszText, "Name:"))
    {
        p += 5;
        // At most 31 characters, up to the line's end (a carriage return
        // or, in a file with plain line feeds, the feed) or the text's.
        size_t n = 0;
        while (p[n] && p[n] != '\r' && p[n] != '\n' && n < sizeof(pInfo->szName) - 1)
            ++n;
        std::memcpy(pInfo->szName, p, n);
        pInfo->szName[n] = 0;
    }
    if (const char* p = std::strstr(pszText, "Changelist "))
        pInfo->nChangeList = std::atoi(p + 11);
    return BuildTextDamage(pszText, uSize, false);
}

const char* GameApp::ParseBuildNumber(const char* pszText, uint32_t uSize, int32_t* pnBuild)
{
    *pnBuild = std::atoi(pszText);
    return BuildTextDamage(pszText, uSize, true);
}

void GameApp::ReadBuildInfo()
{
    XString strText;
    uint32_t uSize = 0;
    // Both files are ones the game goes on without: a damaged one is named
    // in the log (the file-event handler tolerates it) and read for what it
    // still gives.
    if (ReadText("root:/BuildInfo.txt", &strText, &uSize))
    {
        BuildInfo info;
        info.fVersion = m_fVersion;
        std::memcpy(info.szName, m_szBuildName, sizeof(info.szName));
        info.nChangeList = m_nChangeList;
        if (const char* pszDamage = ParseBuildInfo(strText, uSize, &info))
            QorReportUnreadableFile("root:/BuildInfo.txt", pszDamage);
        m_fVersion = info.fVersion;
        std::memcpy(m_szBuildName, info.szName, sizeof(m_szBuildName));
        m_nChangeList = info.nChangeList;
    }
    if (ReadText("root:/SteamBuildVersion.txt", &strText, &uSize))
        if (const char* pszDamage = ParseBuildNumber(strText, uSize, &m_nSteamBuild))
            QorReportUnreadableFile("root:/SteamBuildVersion.txt", pszDamage);
}

// ---------------------------------------------------------------- render layers

namespace
{
const char* const c_Layers[36] = {"MainBack:Background,BackgroundShadow:Shadow",
                                  "MainBack:BackgroundSnow,BackgroundShadow:Shadow",
                                  "MainBackWater:WaterBack,BackgroundShadow:Shadow",
                                  "Main:Landscape,ForegroundShadow:Shadow",
                                  "Main:FullScreenQuad",
                                  "Main:3D,ForegroundShadow:Shadow",
                                  "Main:Grubs,ForegroundShadow:Shadow",
                                  "Main:Sorted",
                                  "Main:FrontGrubs,ForegroundShadow:Shadow",
                                  "Main:Wind,ForegroundShadow:Shadow",
                                  "MainBack2:Weapons,ForegroundShadow:Shadow",
                                  "Main:3DAlpha",
                                  "RenderVelocityInput:SmokeVelocity",
                                  "RenderPressureInput:SmokePressure",
                                  "RenderSmokeInput:ForegroundParticles",
                                  "RenderWater:WaterFront",
                                  "PostProcess:Refraction",
                                  "PostProcess:WaterBubbles",
                                  "PostProcess:DebugText",
                                  "PostProcess:WindEffects,ForegroundShadow:Shadow",
                                  "PostProcess:BomberBird",
                                  "PostProcess:3DCursors",
                                  "PostProcess:Hud",
                                  "PostProcess:ReplayHUD",
                                  "PostProcess:Loading",
                                  "PostProcess:Blur",
                                  "PostProcess:Popup1",
                                  "PostProcess:Popup2",
                                  "Main:GuiBackground,ForegroundShadow:Shadow",
                                  "PostProcess:GuiBackFade",
                                  "PostProcess:Gui1",
                                  "PostProcess:GuiForeground",
                                  "PostProcess:Gui2",
                                  "PostProcess:Gui3",
                                  "PostProcess:GuiForeground2",
                                  "PostProcess:Fade"};

void Place(IXCamera* pCamera, float px, float py, float pz, float tx, float ty, float tz)
{
    pCamera->SetPosition(px, py, pz);
    pCamera->SetTarget(tx, ty, tz);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
}
} // namespace

HRESULT GameApp::AssignLayer(const char* pszLayers, IXCamera* pCamera)
{
    return SetRenderLayerCamera(pszLayers, pCamera);
}

IXOglWindow* GameApp::GetRenderWindow()
{
    XOpenGLRenderManager* pManager = QorDynamicCast<XOpenGLRenderManager>(QorGetRenderManager());
    return pManager ? pManager->GetOglWindow() : nullptr;
}

HRESULT GameApp::SetShadowTargetCamera(const char* pszTarget, IXCamera* pCamera)
{
    IXOglWindow* pWindow = GetRenderWindow();
    IXOglRenderTargetSet* pTargets = pWindow ? pWindow->GetRenderTargetSet() : nullptr;
    IXOglNamedTarget* pTarget = pTargets ? pTargets->FindTarget(pszTarget) : nullptr;
    if (!pTarget)
    {
        // Without the pass the shadow is not drawn; the picture goes on.
        XString strText;
        strText.Format("no render target \"%s\" for its shadow camera", pszTarget);
        Log(XUnitContext::kWarning, strText);
        return E_FAIL;
    }
    return pTarget->SetTargetCamera(pCamera);
}

HRESULT GameApp::HandShaderDefines()
{
    IXOglWindow* pWindow = GetRenderWindow();
    if (!pWindow)
    {
        Log(XUnitContext::kWarning, "no renderer window: the shader defines are not handed on");
        return E_FAIL;
    }
    return pWindow->GetShaderPrograms()->SetShaderDefines(m_ShaderDefines);
}

IXCamera* GameApp::CreateCamera()
{
    IXCamera* pCamera = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        QorQueryInterface(pUnknown, &pCamera);
    return pCamera;
}

void GameApp::SetupRenderLayers()
{
    // Borrowed: the engine's getter hands out a reference nobody would give
    // back, so the app's own pointer is read instead.
    IXCamera* pMain = m_pCamera;
    const float fWidth = static_cast<float>(m_Display.uWidth);
    const float fHeight = static_cast<float>(m_Display.uHeight);
    m_fAspect = fWidth / fHeight;
    m_fTanX = m_fAspect * kMainTangent;
    m_fTanY = kMainTangent;
    m_MainFrustum = {-m_fTanX, m_fTanX, -m_fTanY, m_fTanY, 30.0f, 4200.0f, 0};
    if (pMain)
    {
        pMain->SetFrustum(m_MainFrustum);
        Place(pMain, 0.0f, 0.0f, 600.0f, 0.0f, 0.0f, 0.0f);
    }
    for (uint32_t i = 0; i <= 21; ++i)
        AssignLayer(c_Layers[i], pMain);
    AssignLayer("PostProcess:PostSmokeParticles", pMain);
    AssignLayer("MainBack:Accessories", pMain);

    for (IXCamera*& pCamera : m_pCameras)
    {
        if (pCamera)
            pCamera->Release();
        pCamera = CreateCamera();
    }
    // The HUD camera looks at a 480-wide area of the window's shape.
    IXCamera* pHud = m_pCameras[0];
    const float fHudHeight = kHudWidth * fHeight / fWidth;
    const float afHud[10] = {kHudWidth, fHudHeight, 0.0f, fHudHeight, kHudWidth, fHudHeight, 0.0f, 0.0f, kHudWidth, 0.0f};
    std::memcpy(m_afHud, afHud, sizeof(m_afHud));
    if (pHud)
    {
        pHud->SetFrustum({-240.0f / 600.0f, 240.0f / 600.0f, -(fHudHeight / 2.0f) / 600.0f,
                          (fHudHeight / 2.0f) / 600.0f, 10.0f, 1000.0f, 0});
        Place(pHud, 240.0f, fHudHeight / 2.0f, 600.0f, 240.0f, fHudHeight / 2.0f, 0.0f);
    }
    for (uint32_t i = 22; i <= 35; ++i)
        AssignLayer(c_Layers[i], pHud);
    AssignLayer(c_Layers[9], pHud);
    AssignLayer(c_Layers[18], pHud);
    AssignLayer("PostProcess:Hud2", pHud);

    // The loading camera is needed only while the layers are given out.
    if (IXCamera* pLoading = CreateCamera())
    {
        pLoading->SetFrustum(m_MainFrustum);
        Place(pLoading, 0.0f, 0.0f, 600.0f, 0.0f, 0.0f, 0.0f);
        AssignLayer(c_Layers[24], pLoading);
        pLoading->Release();
    }

    IXCamera* pFollow = m_pCameras[1];
    if (pFollow)
        pFollow->SetFrustum(m_MainFrustum);
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_afFollowScale[i] = 1.0f;
        m_afFollowOffset[i] = 0.0f;
    }
    AssignLayer(c_Layers[0], pFollow);
    AssignLayer(c_Layers[1], pFollow);
    AssignLayer(c_Layers[2], pMain);
    AssignLayer(c_Layers[15], pFollow);
    AssignLayer("MainBack2:Foreground", pFollow);

    for (uint32_t i : {28u, 29u, 30u, 31u, 34u})
        AssignLayer(c_Layers[i], m_pCameras[2]);
    AssignLayer(c_Layers[32], m_pCameras[3]);

    if (IXCamera* pOverlay = m_pCameras[4])
    {
        pOverlay->SetFrustum({0.0f, 384.0f, 0.0f, 288.0f, 10.0f, 1000.0f, 1});
        Place(pOverlay, 64.0f, 64.0f, 200.0f, 64.0f, 0.0f, 0.0f);
    }
    AssignLayer(c_Layers[33], m_pCameras[4]);
    AssignLayer(c_Layers[35], m_pCameras[4]);

    if (m_pCameras[5])
        m_pCameras[5]->SetFrustum({-384.0f, 1152.0f, 0.0f, 768.0f, -500.0f, 500.0f, 1});
    AssignLayer(c_Layers[14], m_pCameras[5]);
    AssignLayer(c_Layers[12], m_pCameras[5]);
    AssignLayer(c_Layers[13], m_pCameras[5]);
    AssignLayer("GlobalLighting:GlobalLighting", m_pCameras[5]);

    const char* const c_ShadowTargets[2] = {"BackgroundShadow", "ForegroundShadow"};
    for (uint32_t i = 0; i < 2; ++i)
    {
        IXCamera* pShadow = m_pCameras[6 + i];
        if (!pShadow)
            continue;
        pShadow->SetFrustum({-1000.0f, 1000.0f, -1000.0f, 1000.0f, 100.0f, 4000.0f, 1});
        pShadow->SetPosition(-1000.0f, -1000.0f, 1000.0f);
        pShadow->SetTarget(0.0f, 0.0f, 0.0f);
        SetShadowTargetCamera(c_ShadowTargets[i], pShadow);
    }
}

// ---------------------------------------------------------------- creation callbacks

namespace
{
// "CreateRootNode": a fresh scene node becomes the resource's root.
void CreateRootNode(XCustomDescriptor*)
{
    // Until the resource kinds that name it exist it is only registered.
}

template <uint32_t N> void LogMissingCreator()
{
    XString strText;
    strText.Format("\"%s\" has no creator yet: nothing created", GameApp::kResourceCallbackNames[N]);
    Log(XUnitContext::kWarning, strText);
}

// The stand-ins have the type of the creators they stand in for, which the
// resources that name them call: the scene creators of rows 0 and 2 when
// their resource loads, the others for each new instance (which stays,
// with nothing in it).
template <uint32_t N> void MissingSceneCreator(XCustomDescriptor*)
{
    LogMissingCreator<N>();
}
template <uint32_t N> HRESULT MissingCreator(XCustomInstance*)
{
    LogMissingCreator<N>();
    return S_OK;
}

template <size_t I> constexpr XGrmFunction StandIn()
{
    if constexpr (I == 2)
        return &CreateRootNode;
    else if constexpr (I == 0)
        return &MissingSceneCreator<I>;
    else
        return &MissingCreator<I>;
}

template <size_t... I> constexpr std::array<XGrmFunction, sizeof...(I)> MakeCallbacks(std::index_sequence<I...>)
{
    return {{StandIn<I>()...}};
}

// The creators handed in by the libraries that own them.
std::array<XGrmFunction, 19> g_CreationCallbacks = {};
} // namespace

bool GameApp::SetCreationCallback(const char* pszName, XGrmFunction function)
{
    for (uint32_t i = 0; pszName && i < 19; ++i)
        if (std::strcmp(kResourceCallbackNames[i], pszName) == 0)
        {
            g_CreationCallbacks[i] = function;
            return true;
        }
    return false;
}

HRESULT GameApp::SetResourceCallback(const char* pszName, XGrmFunction function)
{
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    return pManager ? pManager->SetCallbackFunction(pszName, function) : E_FAIL;
}

void GameApp::RegisterResourceCallbacks()
{
    static constexpr auto c_Callbacks = MakeCallbacks(std::make_index_sequence<19>());
    for (uint32_t i = 0; i < 19; ++i)
        SetResourceCallback(kResourceCallbackNames[i],
                            g_CreationCallbacks[i].IsEmpty() ? c_Callbacks[i] : g_CreationCallbacks[i]);
}

// ---------------------------------------------------------------- data roots and archives

void GameApp::MountDataRoots()
{
    IXMultiStorage* pPath = GetSearchPath();
    if (!pPath)
        return;
    pPath->AddRoot("data", "DataPC/", m_pDataArchive);
    pPath->AddRoot("bundles", "DataPC/Bundles", m_pDataArchive);
    pPath->AddRoot("objects", "DataPC/Objects", m_pDataArchive);
    pPath->AddRoot("argot", "./commondata/scripts", m_pDataArchive);
    pPath->AddRoot("common", "./commondata", m_pDataArchive);
    AddVdriveRoot();
}

void GameApp::AddVdriveRoot()
{
    const char* pszName = nullptr;
    const char* pszPath = nullptr;
    Script::Datum* pOptions = GameOptions::GetRoot();
    IXMultiStorage* pPath = GetSearchPath();
    if (pPath && pOptions && pOptions->IndexOf("VdriveName") >= 0 && pOptions->IndexOf("VdrivePath") >= 0 &&
        XSUCCEEDED(Script::AsText(pOptions, "VdriveName", &pszName)) &&
        XSUCCEEDED(Script::AsText(pOptions, "VdrivePath", &pszPath)))
    {
        m_strVdriveName = pszName;
        pPath->AddRoot(pszName, pszPath, nullptr);
    }
}

void GameApp::MountUserData()
{
    // The folder of the command line wins; a scripted run may name one in
    // its options instead. The options file is merged into the tree only
    // later, after the platform has started, and the platform's local
    // target already keeps its files here: the one entry is read from the
    // file now.
    XString strFolder = m_strUserData;
    if (strFolder.IsEmpty())
    {
        QorQuietMissingFiles(true);
        if (Script::Datum* pOptions = Script::Datum::Load(GameOptions::kOptionsPath))
        {
            const char* pszFolder = nullptr;
            if (pOptions->IndexOf("UserData") >= 0 && XSUCCEEDED(Script::AsText(pOptions, "UserData", &pszFolder)) &&
                pszFolder)
                strFolder = pszFolder;
            pOptions->Release();
        }
        QorQuietMissingFiles(false);
    }
    const XUserDataState& state = QorSetUpUserData(strFolder, kUserDataName);
    IXMultiStorage* pPath = GetSearchPath();
    if (!pPath)
        return;
    // With no folder to name there is no root: a write through it fails
    // instead of landing anywhere else.
    pPath->RemoveRoot("user");
    pPath->RemoveRoot("config");
    if (!state.data.empty())
        pPath->AddRoot("user", state.data.c_str(), nullptr);
    if (!state.config.empty())
        pPath->AddRoot("config", state.config.c_str(), nullptr);
}

void GameApp::ShowShaderWarningOnce()
{
    if (!s_bShaderWarning)
        return;
    s_bShaderWarning = false;
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pMark = nullptr;
    if (pStorage && XSUCCEEDED(pStorage->OpenStream(kShaderWarningMark, kStreamOpenRead | kStreamOpenQuiet, &pMark)) &&
        pMark)
    {
        pMark->Release();
        Log(XUnitContext::kInfo, "the card is below the minimum: its warning was shown before for this "
                                 "user-data folder");
        return;
    }
    s_bLegalScreenWarning = true;
    // Remembered when it can be: a folder that takes no saves shows it again.
    static const char c_Mark[] = "The warning for a card below the minimum was shown.\n";
    XSaveFile save;
    uint32_t nWritten = 0;
    if (XFAILED(save.Open(kShaderWarningMark)) ||
        XFAILED(save.GetStream()->Write(c_Mark, sizeof(c_Mark) - 1, &nWritten)) || XFAILED(save.Commit()))
        Log(XUnitContext::kInfo, "the card's warning cannot be remembered: no writable user-data folder");
}

bool GameApp::TakeLegalScreenWarning(const char** ppszTitle, const char** ppszText)
{
    if (!s_bLegalScreenWarning)
        return false;
    s_bLegalScreenWarning = false;
    GetShaderLimitsText(GetSystemServices(), ppszTitle, ppszText);
    return true;
}

void GameApp::SeedUserLandscapes()
{
    static const char c_szSample[] = "common:/UserLandscapes/Sample.gul";
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pProbe = nullptr;
    if (!pStorage || XFAILED(pStorage->OpenStream(c_szSample, kStreamOpenRead | kStreamOpenQuiet, &pProbe)) || !pProbe)
        return;
    pProbe->Release();
    SeedUserFolder("UserLandscapes", {c_szSample});
}

bool GameApp::SeedUserFolder(const char* pszFolder, const std::vector<XString>& defaults)
{
    const XUserDataState& state = QorGetUserData();
    if (state.data.empty() || !pszFolder || !*pszFolder)
        return false;
    const std::filesystem::path folder = std::filesystem::path(state.data) / pszFolder;
    std::error_code error;
    if (std::filesystem::exists(folder, error) || error)
        return !error;
    if (!state.bDataWritable)
        return false;
    std::string reason;
    if (!QorMakeUserFolder(folder.string(), &reason))
    {
        XString strText;
        strText.Format("user data folder \"%s\" cannot be made: %s", folder.string().c_str(), reason.c_str());
        Log(XUnitContext::kWarning, strText);
        return false;
    }
    bool bWhole = true;
    for (const XString& strDefault : defaults)
    {
        const char* pszPath = strDefault;
        const char* pszSlash = std::strrchr(pszPath, '/');
        const char* pszName = pszSlash ? pszSlash + 1 : pszPath;
        std::vector<uint8_t> data;
        XSaveFile save;
        uint32_t nWritten = 0;
        const std::string target = std::string("user:/") + pszFolder + "/" + pszName;
        const bool bCopied = *pszName && QorReadWholeFile(pszPath, kMaxDefaultFileSize, &data) &&
                             XSUCCEEDED(save.Open(target.c_str())) &&
                             XSUCCEEDED(save.GetStream()->Write(data.data(), static_cast<uint32_t>(data.size()), &nWritten)) &&
                             nWritten == data.size() && XSUCCEEDED(save.Commit());
        if (!bCopied)
        {
            XString strText;
            strText.Format("the default \"%s\" could not be copied into \"%s\"", pszPath, folder.string().c_str());
            Log(XUnitContext::kWarning, strText);
            bWhole = false;
        }
    }
    return bWhole;
}

void GameApp::UnmountDataRoots()
{
    IXMultiStorage* pPath = GetSearchPath();
    if (!pPath)
        return;
    for (const char* pszRoot : {"data", "bundles", "objects", "argot", "common"})
        pPath->RemoveRoot(pszRoot);
    if (!m_strVdriveName.IsEmpty())
        pPath->RemoveRoot(m_strVdriveName);
}

namespace
{
// The zip manager singleton, with a reference for the caller.
IXZipManager* ZipManager()
{
    IXZipManager* pManager = XZipManager::GetInstance();
    if (pManager)
        pManager->AddRef();
    return pManager;
}
} // namespace

void GameApp::OpenDataArchive()
{
    UnmountDataRoots();
    IXZipManager* pZip = ZipManager();
    if (m_pDataArchive)
        m_pDataArchive->Release();
    m_pDataArchive = nullptr;
    if (m_pDataFile)
        m_pDataFile->Release();
    m_pDataFile = nullptr;
    IXMultiStorage* pPath = GetSearchPath();
    if (pZip && pPath &&
        XSUCCEEDED(pPath->OpenStream("zips:/data.zip", kStreamOpenRead | kStreamOpenQuiet, &m_pDataFile)) &&
        m_pDataFile)
        QOR_CHECK(XSUCCEEDED(pZip->OpenArchiveFromStream(m_pDataFile, &m_pDataArchive)), "((HRESULT)(Result) >= 0)");
    if (!m_pDataArchive)
        Log(XUnitContext::kInfo, "**** FINAL BUILD AND NO ZIP ****");
    if (pZip)
        pZip->Release();
    MountDataRoots();
}

void GameApp::GetScriptArchiveKey(uint8_t aKey[32])
{
    static_assert(sizeof(QOR_SCRIPT_PASSPHRASE) == 32, "the script passphrase has 31 characters");
    std::memcpy(aKey, QOR_SCRIPT_PASSPHRASE, 32);
}

HRESULT GameApp::OpenScriptArchiveFrom(IXStream* pFile, IXStorage** ppArchive, const char** ppszWhy)
{
    *ppArchive = nullptr;
    *ppszWhy = "it does not read";
    IXZipManager* pZip = ZipManager();
    if (!pZip || !pFile)
    {
        if (pZip)
            pZip->Release();
        return E_FAIL;
    }
    uint8_t aKey[32] = {};
    GetScriptArchiveKey(aKey);
    XCryptSymKeyFile* pCipher = new XCryptSymKeyFile();
    pCipher->AddRef();
    pCipher->AttachStream(pFile, aKey);
    std::memset(aKey, 0, sizeof(aKey));
    // Read whole, in one call, as it was enciphered (the cipher's counter
    // follows the calls, not the position).
    XStreamStats stats = {};
    HRESULT hr = pCipher->Stat(&stats);
    XMemoryStream* pMemory = nullptr;
    if (XSUCCEEDED(hr) && stats.nSize > kMaxScriptArchiveBytes)
    {
        *ppszWhy = "it is larger than a script archive can be";
        hr = E_FAIL;
    }
    if (XSUCCEEDED(hr))
    {
        pMemory = XMemoryStream::CreateInstance();
        pMemory->AddRef();
        XStreamBuffer buffer = {};
        uint32_t nRead = 0;
        const bool bRead = XSUCCEEDED(pMemory->SetSize(stats.nSize)) && XSUCCEEDED(pMemory->GetBuffer(&buffer)) &&
                           XSUCCEEDED(pCipher->Read(buffer.pBuffer, stats.nSize, &nRead)) && nRead == stats.nSize;
        hr = bRead ? pZip->OpenArchiveFromStream(pMemory, ppArchive) : E_FAIL;
        if (!bRead)
            *ppszWhy = "its bytes do not read";
        else if (XFAILED(hr) || !*ppArchive)
            *ppszWhy = "it does not decipher to an archive";
    }
    pCipher->Close();
    pCipher->Release();
    if (pMemory)
        pMemory->Release();
    pZip->Release();
    if (XSUCCEEDED(hr) && !*ppArchive)
        hr = E_FAIL;
    return hr;
}

void GameApp::OpenScriptArchive()
{
    if (m_pScriptArchive)
        m_pScriptArchive->Release();
    m_pScriptArchive = nullptr;
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pFile = nullptr;
    if (pStorage && XSUCCEEDED(pStorage->OpenStream("common:/scripts.rpg", kStreamOpenRead, &pFile)) && pFile)
    {
        const char* pszWhy = nullptr;
        if (XFAILED(OpenScriptArchiveFrom(pFile, &m_pScriptArchive, &pszWhy)))
        {
            // Named with its reason, then handled as the file the game
            // cannot do without that it is.
            XString strText;
            strText.Format("the script archive \"common:/scripts.rpg\" does not read: %s", pszWhy);
            Log(XUnitContext::kError, strText);
            if (m_pFileEvents)
                m_pFileEvents->OnOpenFailed("common:/scripts.rpg");
        }
        pFile->Release();
    }
    if (!m_pScriptArchive)
    {
        Log(XUnitContext::kInfo, "**** FINAL BUILD AND NO Encrypted scripts file ****");
        return;
    }
    if (IXMultiStorage* pPath = GetSearchPath())
    {
        pPath->AddRoot("scripts", "./commondata", m_pScriptArchive);
        pPath->AddRoot("xplatformscripts", "./", m_pScriptArchive);
    }
}

// ---------------------------------------------------------------- life

namespace
{
// Creates a service by class and adds it to the engine's task manager; a
// class the program does not have yet is logged once and skipped.
void AddServiceByClass(TaskManager* pTasks, REFGUID clsid, const char* pszName)
{
    IXUnknown* pUnknown = QorGetRezur()->CreateInstance(clsid);
    if (!pUnknown)
    {
        XString strText;
        strText.Format("no %s in this program: not created", pszName);
        Log(XUnitContext::kInfo, strText);
        return;
    }
    BaseTask* pTask = dynamic_cast<BaseTask*>(pUnknown);
    if (pTasks && pTask)
        pTasks->AddTask(pTask);
    else
    {
        pUnknown->AddRef();
        pUnknown->Release();
    }
}
} // namespace

bool GameApp::s_bAnalytics = true;
int GameApp::s_nExitCode = 0;

uint32_t GameApp::GetAssertionReportCount()
{
    return g_uAssertionReports.load(std::memory_order_relaxed);
}

int GameApp::FinalExitCode(int nResult)
{
    const uint32_t uReports = GetAssertionReportCount();
    if (nResult != 0 || uReports == 0)
        return nResult;
    QorPrintf("AssertionReports %u: the run fails\n", uReports);
    return kExitCode_AssertionReported;
}
bool GameApp::s_bShaderWarning = false;
bool GameApp::s_bLegalScreenWarning = false;

namespace
{
// The card as the hidden probe window reads it, on the desktop's screen.
void ProbeCard(GFXRendererOptions::CardProbe* pProbe)
{
    IXSystemServices* pServices = GameApp::GetSystemServices();
    XGLProbe probe;
    pServices->ProbeGL("Zarvik", true, &probe);
    pProbe->strVendor = probe.strVendor.c_str();
    pProbe->strRenderer = probe.strRenderer.c_str();
    pProbe->bBelowMinimum = IsBelowMinimum(probe);
    pServices->GetScreenSize(&pProbe->nScreenWidth, &pProbe->nScreenHeight);
}
} // namespace

HRESULT GameApp::Run()
{
    return Qor3dAppBase::Run();
}

HRESULT GameApp::Initialise(uint32_t uSplitFlag)
{
    Step("display mode");
    int32_t nScreenWidth = 0, nScreenHeight = 0;
    GetSystemServices()->GetScreenSize(&nScreenWidth, &nScreenHeight);
    m_nDesktopWidth = nScreenWidth;
    m_nDesktopHeight = nScreenHeight;
    m_uDesktopRefresh = GetSystemServices()->GetScreenRefreshRate();
    m_Display.uWidth = 1024;
    m_Display.uHeight = 768;

    Step("roots");
    if (IXMultiStorage* pPath = GetSearchPath())
    {
        static const char* const c_Roots[8][2] = {
            {"root", "./"},          {"zips", "DataPC/"},           {"data", "DataPC/"},
            {"video", "DataPC/Movies"}, {"audio", "./Audio"},       {"audioMars", "./AudioExtra/Mars"},
            {"audioFunfair", "./AudioExtra/Funfair"}, {"audioPreOrder", "./AudioExtra/PreOrder"}};
        for (const auto& root : c_Roots)
            pPath->AddRoot(root[0], root[1], nullptr);
    }

    Step("file events");
    if (!m_pFileEvents)
    {
        // The world services' handler ends the game on a missing data file;
        // a program without them logs the failure instead.
        IXFileEventHandler* pHandler = nullptr;
        if (XSUCCEEDED(QorGetRezur()->CreateInstance(CLSID_FileEventHandler, IID_IXFileEventHandler,
                                                     reinterpret_cast<void**>(&pHandler))) &&
            pHandler)
            m_pFileEvents = pHandler;
        else
        {
            m_pFileEvents = new FailedOpenLogger();
            m_pFileEvents->AddRef();
        }
    }
    if (IXMultiStorage* pPath = GetSearchPath())
        pPath->SetFileEventHandler(m_pFileEvents);

    Step("game options");
    GameOptions::Init();

    Step("archives");
    OpenDataArchive();
    OpenScriptArchive();

    Step("command line");
    if (XCmdLine* pCmdLine = GetCommandLinePtr())
    {
        FixCommandLine(*pCmdLine);
        UsePlayerConfig(*pCmdLine);
    }

    Step("renderer options");
    GFXRendererOptions::RendererOptions::SetProbeFunction(ProbeCard);
    m_pRendererOptions = new GFXRendererOptions::RendererOptions();
    m_pRendererOptions->Detect();
    m_Display.uWidth = static_cast<uint32_t>(m_pRendererOptions->m_nWidth);
    m_Display.uHeight = static_cast<uint32_t>(m_pRendererOptions->m_nHeight);
    if (m_pRendererOptions->m_bFullScreen)
        m_uDisplayFlags |= kDisplayFullScreen;
    else
        m_uDisplayFlags &= static_cast<uint8_t>(~kDisplayFullScreen);
    m_Display.nVerticalSync = m_pRendererOptions->m_nVSync;
    for (const XString& strOption : m_pRendererOptions->m_CompilerOptions)
        m_ShaderDefines.push_back(strOption);
    FitVideoSettingsToRenderer();
    m_DefaultVideo.display = GetDisplaySettings();
    m_DefaultVideo.display.uDepth = m_DefaultVideo.display.uDepth2;
    m_DefaultVideo.defines = m_ShaderDefines;
    m_DefaultVideo.uAAMode = m_bFxaa;
    m_DefaultVideo.uEffectsDetail = m_uEffectsDetail;

    Step("options");
    if (XCmdLine* pCmdLine = GetCommandLinePtr())
        ProcessCommandLine(*pCmdLine);

    Step("user data");
    MountUserData();
    // The first run's sample user landscape, so that the landscape
    // chooser's list offers one before the player has made any; a player
    // who deletes it does not get it back. A data root without it is no
    // reason to stop: the folder is then left to a later run.
    SeedUserLandscapes();
    KeepConfigAsPlayers();
    ShowShaderWarningOnce();

    Step("virtual drive");
    AddVdriveRoot();

    Step("platform");
    if (g_PlatformHooks.pfnInit)
        g_PlatformHooks.pfnInit();
    Step("lobby");
    if (m_uLobbyId && g_PlatformHooks.pfnSetPendingLobby)
        g_PlatformHooks.pfnSetPendingLobby(m_uLobbyId);

    Step("load game options");
    GameOptions::Load();
    // A scripted run (an input script or a turn count asked for) plays as
    // fast as the machine allows: every frame a thousand logical steps, frames
    // unpaced, so that its wall time does not follow the game's clock. The
    // frames before its match (boot screens, front end) wait on the clock
    // whatever the pace, and unpaced they would only spin: they keep the
    // display's pace (Update).
    m_bScriptedRun = IsScriptedRunAsked();
    // A front-end script plays the front end by the real clock from the
    // start, match script or not (Frame).
    const char* pszFrontEndScript = nullptr;
    m_bFrontEndScripted = GameOptions::GetRoot() &&
                          XSUCCEEDED(Script::AsText(GameOptions::GetRoot(), "?FrontEndScript", &pszFrontEndScript)) &&
                          pszFrontEndScript && *pszFrontEndScript;
    // An online run plays against another machine's clock: it keeps the
    // game's pace of a step every 33 ms, as every machine of the match does.
    m_bOnlineRun = IsOnlineRunAsked();
    if (m_bScriptedRun && !m_bOnlineRun)
    {
        m_uScriptedFrameMs = ReadScriptedFrameMs();
        SetFixedStep(kScriptedFrameMs);
        m_bScriptedFrames = 1;
        const char* pszCapture = nullptr;
        if (GameOptions::GetRoot() &&
            XSUCCEEDED(Script::AsText(GameOptions::GetRoot(), "?AudioCapture", &pszCapture)) && pszCapture &&
            *pszCapture)
        {
            m_pAudioCapture = std::fopen(pszCapture, "wb");
            if (m_pAudioCapture)
                XAudioCaptureInsteadOfDevice();
            else
                QorPrintf("AudioCapture: %s cannot be written\n", pszCapture);
        }
    }
    // A scripted run checks the game, and so does a run whose menus a
    // script plays: every assertion report from here on is written to its
    // log, where a run that should make none shows any it made. Other runs
    // send the reports nowhere.
    if (IsRepeatableRun())
        QorSetAssertObserver([](const char* pszReport, const char*) {
            g_uAssertionReports.fetch_add(1, std::memory_order_relaxed);
            QorPrintf("AssertionReport %s\n", pszReport);
        });

    Step("engine");
    HRESULT Result = QorTaskAppBase::Initialise(uSplitFlag);
    if (XFAILED(Result))
        return Result;
    // The command line has been read by now.
    Pace(true);

    Step("debug server");
    Step("build information");
    ReadBuildInfo();

    Step("string tables");
    if (IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager())
    {
        QOR_CHECK(XSUCCEEDED(pManager->LoadStringTables("bundles:/BundleStrings.qor")),
                  "((HRESULT)(Result) >= 0) Failed to load string tables!");
        QOR_CHECK(XSUCCEEDED(pManager->LoadShaderLibrary("bundles:/ShaderProgLibrary.qor")),
                  "((HRESULT)(Result) >= 0) Failed to load shader program library!");
    }

    // The seams the program's units installed, before the services and
    // managers made from here on add their own (shown with /LOG:ALL).
    SeamAudit::LogDefaults("start-up");

    Step("services");
    AddServiceByClass(GetTaskManager(), CLSID_SceneScriptMan, "SceneScriptMan");
    AddServiceByClass(GetTaskManager(), CLSID_ShadowMan, "ShadowMan");

    Step("render layers");
    RegisterResourceCallbacks();
    SetupRenderLayers();

    Step("game tasks");
    if (!m_pTaskMan)
    {
        m_pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        if (m_pTaskMan)
        {
            m_pTaskMan->AddRef();
            if (GetTaskManager())
                GetTaskManager()->AddTask(m_pTaskMan);
        }
    }
    if (IXUnknown* pFlow = QorGetRezur()->CreateInstance(CLSID_GameFlow))
    {
        TaskObject* pRoot = dynamic_cast<TaskObject*>(pFlow);
        if (m_pTaskMan && pRoot)
            m_pTaskMan->SetRoot(pRoot);
        else
        {
            pFlow->AddRef();
            pFlow->Release();
        }
    }
    else
        Log(XUnitContext::kInfo, "no GameFlow in this program: the game task tree has no root");

    Step("script system");
    Result = Script::Init();

    Step("render events");
    // The world's render hook puts the game back together after a display
    // reset; the render manager and the application each hold it.
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_OglGameRenderEventHandler))
    {
        IXRenderEventHandler* pHook = nullptr;
        if (XSUCCEEDED(pUnknown->QueryInterface(IID_IXRenderEventHandler, reinterpret_cast<void**>(&pHook))) &&
            pHook)
        {
            m_pRenderHook = pHook;
            if (m_pRenderManager)
                m_pRenderManager->AddRenderEventHandler(pHook);
        }
        else
        {
            pUnknown->AddRef();
            pUnknown->Release();
        }
    }
    else
        Log(XUnitContext::kInfo, "no OglGameRenderEventHandler in this program: not created");

    Step("shader defines");
    HandShaderDefines();
    Step("analytics");
    if (s_bAnalytics && !m_pAnalyticsManager)
        StartAnalytics(QOR_ANALYTICS_GAME_ID, QOR_ANALYTICS_KEY);
    return Result;
}

HRESULT GameApp::Shutdown()
{
    // The flow leaves the front end and kills its own screens on its way
    // out; a program stopped without it (a quit mid-menu, a damaged file
    // before the front end) leaves them here, while the engine objects they
    // hold (the intro camera, the scenery, the screens and their text) can
    // still be let go. Left later, by their units, they would go after the
    // engine's arrays did.
    Step("front end");
    LeaveGameFlowScreens();
    Step("platform shutdown");
    if (g_PlatformHooks.pfnStartShutdown)
        g_PlatformHooks.pfnStartShutdown();
    // A stuck platform must not hang the exit: the pump gets a bounded time.
    if (g_PlatformHooks.pfnUpdate)
    {
        const uint32_t uStart = QorGetMilliseconds();
        while (g_PlatformHooks.pfnUpdate())
        {
            if (QorGetMilliseconds() - uStart >= kPlatformShutdownMs)
            {
                Log(XUnitContext::kWarning, "the platform did not finish its shutdown within 10 s: leaving anyway");
                break;
            }
            GetSystemServices()->Sleep(1);
        }
    }
    Step("game options");
    GameOptions::Term();
    Step("engine");
    if (m_pTaskMan)
    {
        // Quitting during a round's play leaves the tree locked; it goes
        // all the same, while the engine still runs.
        m_pTaskMan->SetLocked(false);
        m_pTaskMan->SetRoot(nullptr);
        m_pTaskMan->Release();
        m_pTaskMan = nullptr;
    }
    if (m_pRenderHook)
    {
        if (m_pRenderManager)
            m_pRenderManager->RemoveRenderEventHandler(m_pRenderHook);
        m_pRenderHook->Release();
        m_pRenderHook = nullptr;
    }
    ReleaseWorldEngineObjects();
    FreeKilledGameFlowScreens();
    HRESULT Result = QorTaskAppBase::Shutdown();
    Step("script system");
    // The tweak cache holds tweak datums (the equipment's poser sections
    // stay in it): it lets go of them before the datum system ends, also
    // when a match was left without its round's tear-down; the watcher
    // cache's maps go with it.
    TweakCache::Release();
    PayloadWatcherCache::Release();
    if (Script::IsInitialised())
        Script::Term();
    if (IXMultiStorage* pPath = GetSearchPath())
        pPath->SetFileEventHandler(nullptr);
    return Result;
}

void GameApp::StartFrameTiming(uint32_t uFrames, uint32_t uMilliseconds, bool bRecordGl)
{
    // A series under way (or done) is not started again.
    if (m_FrameTiming.IsRunning() || m_FrameTiming.IsDone())
        return;
    m_uStepBeforeTiming = m_uFixedStep;
    const int32_t nShadow = FindShaderDefine("-DSHADOW_QUALITY");
    QorPrintf("FrameTiming settings anti_aliasing %s shadow_quality \"%s\" unpaced %s recorded_gl %s\n",
              m_bFxaa ? "Fxaa" : "None",
              nShadow >= 0 ? static_cast<const char*>(m_ShaderDefines[static_cast<size_t>(nShadow)]) : "",
              m_bUnpaced ? "yes" : "no", bRecordGl ? "yes" : "no");
    m_FrameTiming.Start(uFrames, uMilliseconds, bRecordGl);
    // A series on the clock keeps the game's own steps.
    if (m_FrameTiming.IsRunning() && !uMilliseconds)
        SetFixedStep(TaskMan::kStepMs);
}

void GameApp::Frame(uint32_t uElapsed)
{
    FrameInTiming(uElapsed);
    // What a player waits for at start-up ends with the title's first
    // picture: the first frame drawn once the flow has uncovered the
    // title, the first step of its fade in (the start-up benchmark reads
    // this line's stamp).
    if (!m_bFrontEndDrawn && GameFlow::HasTitleOnScreen())
    {
        m_bFrontEndDrawn = true;
        Log(XUnitContext::kInfo, "GameApp: the front end's first frame is drawn");
        if (m_bRecordGlOption)
            if (auto* pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager()))
                pManager->SetRecordingGl(true);
    }
}

bool GameApp::IsFrontEndIdleAndStill() const
{
    return IsFrontEndIdle() && GameFlow::GetHooks()->IsFrontEndViewStill();
}

bool GameApp::IsFrontEndIdle() const
{
    if (m_FrameTiming.IsRunning() || (m_bScriptedFrames && !m_bFrontEndScripted) || m_bViewFastForward ||
        ScriptedMarks::IsShotDue())
        return false;
    const GameFlow* pFlow = GameFlow::GetInstance();
    // The flow idles in the front end by its idle step and its check,
    // taking turns.
    const char* pszStep = pFlow ? pFlow->GetStepName() : "";
    return pFlow && !pFlow->IsMatchPlaying() &&
           (std::strcmp(pszStep, "GameFlow::StepFrontEndIdle") == 0 ||
            std::strcmp(pszStep, "GameFlow::StepFrontEndCheck") == 0) &&
           GameFlow::GetHooks()->IsFrontEndViewStillButToys();
}

bool GameApp::HasLandscapeInScene() const
{
    auto* pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
    const SceneLayer* pLandscape = pManager && pManager->GetSceneScript()
                                       ? pManager->GetSceneScript()->FindLayer("Main:Landscape")
                                       : nullptr;
    return pLandscape && pLandscape->GetNode() && pLandscape->GetNode()->GetChildCount() > 0;
}

uint32_t GameApp::IdleScenePace()
{
    // A third of the loop's 30 frames a second: the grubs' slow idle clips
    // still read as motion, at a third of the cost of drawing every frame.
    return 3;
}

bool GameApp::DefersFrame()
{
    // What the frames between would have drawn is only the toys' clips a
    // step further on (or a clip's last steps once its toy counts as idle);
    // a camera a toy shakes changes the view, and a change of the GUI, a
    // landscape (the editor's) or anything else of the front end's own
    // moving draws at once, as elsewhere. So does the first frame after
    // such a motion stopped: it shows where the motion ended (the title's
    // fade, black at last).
    const auto* pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
    const bool bPaced = pManager && m_pRendererOptions && m_pRendererOptions->m_bSoftware &&
                        m_uIdleFrames >= kSettleFrames && !pManager->HasViewChangedSinceDrawn() &&
                        !HasLandscapeInScene();
    if (!bPaced || m_uFramesDeferred + 1 >= IdleScenePace())
    {
        m_uFramesDeferred = 0;
        return false;
    }
    ++m_uFramesDeferred;
    return true;
}

uint32_t GameApp::DrawMilliseconds(uint32_t uFrameTime)
{
    const GameState* pState = GameState::GetInstance();
    const TaskMan* pTasks = TaskMan::GetInstance();
    const uint32_t uClock = pTasks ? pTasks->GetGraphicalClock() : 0u;
    // Outside a match, and while a round loads (it holds the clock at 0),
    // the frame's own time: the loading screen's indicator turns.
    if (!pState || pState->GetCurrent() != kGameState_InMatch || uClock == 0)
    {
        m_bDrawnOnMatchClock = false;
        return uFrameTime;
    }
    if (!m_bDrawnOnMatchClock)
    {
        // The round's first frame on its clock: the drawing's clock starts
        // again from 0, whatever the frames before it added.
        m_bDrawnOnMatchClock = true;
        m_uDrawnMatchClock = uClock;
        if (IXRenderManager* pRender = GetRenderManager())
            pRender->ResetTime();
        return uClock;
    }
    // A clock set back (a snapshot restored an earlier one) goes on from
    // where it stands now.
    const uint32_t uMoved = uClock >= m_uDrawnMatchClock ? uClock - m_uDrawnMatchClock : 0;
    m_uDrawnMatchClock = uClock;
    return uMoved;
}

void GameApp::BeforeRender(bool bEvents)
{
    auto* pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
    if (!pManager || !m_pRendererOptions || !m_pRendererOptions->m_bSoftware)
        return;
    // The scene script's post-process reads the scene's canvases; it and
    // every pass after it (the HUD, the GUI) draw every frame.
    pManager->SetLivePass("PostProcess");
    // Half a pixel: a shift the eye cannot tell from the scene's own
    // filtering, so that slow motion still moves on a whole pixel's steps.
    constexpr float kMostShiftPixels = 0.5f;
    // A frame the player's input or a change of the GUI reached draws the
    // scene as well, and so does one with a landscape in the scene (the
    // editor's): what they change may land among the scene's layers, the
    // landscape's edits by its own updates in the scene's passes.
    const bool bStill = IsFrontEndIdleAndStill() && !bEvents && !m_bGuiChanged && !HasLandscapeInScene();
    if (bStill && m_bSceneDrawnStill && pManager->GetSceneViewShift() < kMostShiftPixels)
        pManager->HoldScenePasses();
    else
        m_bSceneDrawnStill = bStill;
}

bool GameApp::CanHoldFrame()
{
    // Taken every frame, so that a change raised while frames are drawn
    // anyway does not hold its mark over to a later one.
    m_bGuiChanged = FrameHold::TakeChanged();
    m_uIdleFrames = !m_bGuiChanged && IsFrontEndIdle() ? std::min(m_uIdleFrames + 1, kSettleFrames) : 0;
    if (m_bGuiChanged || !IsFrontEndIdleAndStill())
        return false;
    const auto* pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
    IXGraphicalResourceManager* pResources = QorGetGraphicalResourceManager();
    return pManager && !pManager->HasViewChangedSinceDrawn() && !(pResources && pResources->HasInstancesToUpdate());
}

void GameApp::FrameInTiming(uint32_t uElapsed)
{
    if (!m_FrameTiming.IsRunning())
    {
        if (!m_bScriptedFrames)
        {
            // Paced frames (the front end's script): the marks' screenshots
            // after the frame that ran their step.
            QorTaskAppBase::Frame(uElapsed);
            if (ScriptedMarks::IsActive())
                ScriptedMarks::AfterFrame(GetRenderManager(), true);
            return;
        }
        // A run with a front-end script keeps the real clock but for the
        // match itself, as a run without a match script does.
        const GameFlow* pFlow = GameFlow::GetInstance();
        if (m_bFrontEndScripted && (!(pFlow && pFlow->IsMatchPlaying()) || ScriptedMarks::IsMatchHeldByFrontEnd()))
        {
            // The match's last unpaced frame may have given the clock more
            // time than its steps used: the rest is not the front end's to
            // run at once.
            if (m_bMatchFramesLast && m_pTaskManager && m_uRunningTime > m_pTaskManager->GetLogicalTime())
                m_uRunningTime = m_pTaskManager->GetLogicalTime();
            m_bMatchFramesLast = false;
            ScriptedMarks::SetFrameUnpaced(false);
            SetFixedStep(0);
            QorTaskAppBase::Frame(uElapsed);
            ScriptedMarks::AfterFrame(GetRenderManager(), true);
            return;
        }
        m_bMatchFramesLast = true;
        ScriptedMarks::SetFrameUnpaced(m_bFrontEndScripted);
        {
            // Frames as short as a window's (ScriptedFrameMs) keep their
            // length, a part of a step or a few steps, unless a screenshot's
            // lead asks for fewer steps.
            const uint32_t uMaxSteps = m_uScriptedFrameMs >= TaskMan::kStepMs ? m_uScriptedFrameMs / TaskMan::kStepMs : 1;
            const uint32_t uSteps = ScriptedMarks::StepsForNextFrame(uMaxSteps);
            SetFixedStep(uSteps == uMaxSteps && m_uScriptedFrameMs < kScriptedFrameMs ? m_uScriptedFrameMs
                                                                                     : uSteps * TaskMan::kStepMs);
        }
        QorTaskAppBase::Frame(uElapsed);
        ScriptedMarks::AfterFrame(GetRenderManager());
        CaptureAudio();
        return;
    }
    auto* pManager = dynamic_cast<XOpenGLRenderManager*>(GetRenderManager());
    const auto start = std::chrono::steady_clock::now();
    const double dCpuStart = FrameTiming::ProcessorMilliseconds();
    QorTaskAppBase::Frame(uElapsed);
    if (pManager)
        pManager->WaitForDriver();
    const double dMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_FrameTiming.EndFrame(dMilliseconds, pManager, FrameTiming::ProcessorMilliseconds() - dCpuStart);
    if (m_FrameTiming.IsDone())
        SetFixedStep(m_uStepBeforeTiming);
}

void GameApp::CaptureAudio()
{
    if (!m_pAudioCapture || !m_pTaskManager)
        return;
    // The capture follows the game's time from the first frame the mixer
    // captures in: what the frame's steps started sounds over the frame's
    // time, whatever the wall clock did meanwhile.
    const uint32_t uNow = m_pTaskManager->GetLogicalTime();
    if (!m_bAudioCaptureStarted || uNow < m_uAudioCapturedMs)
    {
        m_bAudioCaptureStarted = XAudioIsCapturing();
        m_uAudioCapturedMs = uNow;
        return;
    }
    const uint32_t uFrames = (uNow - m_uAudioCapturedMs) * (kAudioOutputRate / 1000);
    m_uAudioCapturedMs = uNow;
    std::vector<int16_t> frames;
    std::vector<XAudioCapturedStart> starts;
    if (!uFrames || !XAudioMixCapture(uFrames, &frames, &starts))
        return;
    for (const XAudioCapturedStart& start : starts)
        QorPrintf("AudioStart %llu %s %.1f %.1f %.1f\n", static_cast<unsigned long long>(start.uFrame),
                  start.Path.c_str(), start.afPosition[0], start.afPosition[1], start.afPosition[2]);
    std::fwrite(frames.data(), sizeof(int16_t), frames.size(), m_pAudioCapture);
    std::fflush(m_pAudioCapture);
}

void GameApp::Update(uint32_t uMilliseconds)
{
    QorTaskAppBase::Update(uMilliseconds);
    if (m_bScriptedRun && !m_bOnlineRun)
    {
        const GameState* pState = GameState::GetInstance();
        Pace(!pState || pState->GetCurrent() != kGameState_InMatch || ScriptedMarks::IsMatchHeldByFrontEnd());
    }
    // A replay's view plays its match up to the recording's first step as
    // fast as the machine allows (a frame runs the steps still to go, up to
    // a scripted frame's), then at the game's pace.
    if (!m_bScriptedFrames)
    {
        const uint32_t uSteps = GameFlow::GetViewStepsToFirst();
        if (uSteps > 0)
        {
            if (!m_bViewFastForward)
            {
                m_uStepBeforeView = m_uFixedStep;
                // Its frames run far ahead of the eye: black until the
                // recording's first step.
                GameFlow::GetHooks()->HoldViewBlack(true);
            }
            m_bViewFastForward = true;
            const uint32_t uMaxSteps = kScriptedFrameMs / TaskMan::kStepMs;
            SetFixedStep((uSteps < uMaxSteps ? uSteps : uMaxSteps) * TaskMan::kStepMs);
            Pace(false);
        }
        else if (m_bViewFastForward)
        {
            m_bViewFastForward = false;
            SetFixedStep(m_uStepBeforeView);
            Pace(true);
            GameFlow::GetHooks()->HoldViewBlack(false);
        }
    }
    // An online run's log is read while it plays (which turn is in play,
    // whether the other machine has left), and written to a file it would
    // sit in the buffer until the program ends: each frame's lines go out at
    // its end. A frame every 33 ms makes that a write a frame at most.
    if (m_bOnlineRun)
        std::fflush(stdout);
    IXCamera* pMain = m_pCamera; // borrowed, as in SetupRenderLayers
    m_FrameTiming.PlaceCamera(pMain);
    IXCamera* pFollow = m_pCameras[1];
    if (!pMain || !pFollow)
        return;
    const XVector3f position = pMain->GetPosition();
    const XVector3f target = pMain->GetTarget();
    pFollow->SetPosition(position.x * m_afFollowScale[0] + m_afFollowOffset[0],
                         position.y * m_afFollowScale[1] + m_afFollowOffset[1],
                         position.z * m_afFollowScale[2] + m_afFollowOffset[2]);
    pFollow->SetTarget(target.x * m_afFollowScale[0] + m_afFollowOffset[0],
                       target.y * m_afFollowScale[1] + m_afFollowOffset[1],
                       target.z * m_afFollowScale[2] + m_afFollowOffset[2]);
    pFollow->SetFrustum(pMain->GetFrustum());
}

uint32_t GameApp::WindowEvent(Message* pMsg)
{
    if (!pMsg)
        return 0;
    GameState* pState = GameState::GetInstance();
    switch (pMsg->GetMsgId())
    {
    case kMsgWindowClose:
    case kMsgQuit:
        // The game leaves through its flow: the running flag stays set.
        if (pState->GetGoal() != kGameState_Exit)
            pState->Request(kGameState_Exit);
        return 1;
    case kMsgWindowShow:
    case kMsgAppActivate:
        if (m_bMinimisedOnDeactivate)
        {
            m_uDisplayFlags |= kDisplayToggle;
            m_bMinimisedOnDeactivate = 0;
            GetSystemServices()->MaximiseWindow();
        }
        break;
    case kMsgAppDeactivate:
        if ((m_uDisplayFlags & kDisplayFullScreen) && !(m_uDisplayFlags & (kDisplayToggle | kDisplayChange)) &&
            !QorIsEngineShutDown() && pState->GetGoal() != kGameState_Exit)
        {
            m_bMinimisedOnDeactivate = 1;
            m_uDisplayFlags |= kDisplayToggle;
        }
        break;
    case kMsgToggleFullScreen:
        m_uDisplayFlags |= kDisplayToggle;
        break;
    default:
        break;
    }
    return 0;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(GamePlatformHooks, g_PlatformHooks, pfnInit, pfnSetPendingLobby, pfnStartShutdown, pfnUpdate, pfnGetLanguage)
