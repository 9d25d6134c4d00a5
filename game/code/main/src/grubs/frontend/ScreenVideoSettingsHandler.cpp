/*
 * Runs the video settings screen: it lists display modes by aspect ratio, applies the player's
 * choices at once and writes them to the configuration once they are confirmed. Three copies of
 * the settings carry the state: m_Current is what is in force, m_Pending what the controls ask
 * for, and m_Previous what a refusal brings back. OnEnter fills all three, and button events then
 * lead through ReadPendingSettings to ApplySettings, which opens a dialog if something changed.
 * Pump events drive WaitForConfirmation until an answer or the deadline leads to StoreSettings or
 * RevertSettings. The display, shader defines and configuration are reached through the
 * FeVideoSystem that FeGetVideoSystem returns, so a replacement has to be set before the screen is
 * entered to supply its modes.
 */
#include "grubs/frontend/ScreenVideoSettingsHandler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/World/AntiAliasing.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "script/ScriptUtils.h"
#include "xbase/IXUnknown.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xsogl/XOglWindow.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_InputClick = 16;
constexpr const char* kShadowPrefix = "-DSHADOW_QUALITY";
constexpr size_t kShadowValueAt = 17; // past "-DSHADOW_QUALITY="

// The game's own: the application, its render manager and the
// anti-aliasing system.
class GameVideoSystem final : public FeVideoSystem
{
public:
    // The result replaces whatever the vector held, and it stays empty when there is no
    // application, no render manager or no OpenGL interface. Callers have to cope with an empty
    // list.
    void GetModes(std::vector<Mode>* pModes) override
    {
        pModes->clear();
        // A headless display (the tests' offscreen one) lists no modes; the
        // game option "DisplayModes" lists some in place of the display's,
        // so that a run of the program can choose one on this screen.
        if (ReadOptionModes(pModes))
            return;
        GameApp* pApp = GameApp::Get();
        IXRenderManager* pManager = pApp ? pApp->GetRenderManager() : nullptr;
        IXOpenGLRenderManager* pGl = nullptr;
        if (!pManager || XFAILED(QorQueryInterface(pManager, &pGl)) || !pGl)
            return;
        uint32_t uCount = 0;
        XOglDisplayMode* const* ppModes = pGl->GetDisplayModes(&uCount);
        // Both the array and its single entries may be null, so each is tested before use.
        for (uint32_t i = 0; ppModes && i < uCount; ++i)
        {
            if (!ppModes[i])
                continue;
            Mode mode;
            ppModes[i]->GetModeSize(&mode.uWidth, &mode.uHeight);
            mode.uRefresh = ppModes[i]->GetRefreshRate();
            mode.uDepth = ppModes[i]->GetBitsPerPixel();
            pModes->push_back(mode);
        }
        // Gives back the reference obtained by the interface query above. The earlier return needs
        // no release because no interface was obtained there.
        pGl->Release();
    }
    XDisplaySettings GetDisplaySettings() override
    {
        GameApp* pApp = GameApp::Get();
        return pApp ? pApp->GetDisplaySettings() : XDisplaySettings();
    }
    void SetDisplay(const XDisplaySettings& settings) override
    {
        // Depth and refresh rate are taken from uDepth2 and uRefreshRate2, not from uDepth and
        // uRefreshRate. Code that fills the settings by hand must therefore set the second pair.
        if (GameApp* pApp = GameApp::Get())
            pApp->SetDisplay(settings.bFullScreen != 0, settings.uDepth2, settings.uWidth, settings.uHeight,
                             settings.nVerticalSync, settings.uRefreshRate2);
    }
    uint32_t GetAAMode() override
    {
        const AntiAliasing* pAA = AntiAliasing::GetInstance();
        return pAA ? pAA->GetMode() : 0;
    }
    uint32_t GetAASupportedModes() override
    {
        const AntiAliasing* pAA = AntiAliasing::GetInstance();
        // The result is a bit mask with one bit per mode number. The fallback 1 has only bit 0
        // set, so ShowSettings finds bit 1 clear and turns the AAMode button off.
        return pAA ? pAA->GetSupportedModes() : 1u;
    }
    int32_t SetAAMode(uint32_t uMode) override
    {
        AntiAliasing* pAA = AntiAliasing::GetInstance();
        // Without an anti-aliasing system this gives 0, which ApplySettings counts as success
        // because it refuses only negative results.
        return pAA ? pAA->SetMode(uMode) : 0;
    }
    std::vector<XString> GetShaderDefines() override
    {
        GameApp* pApp = GameApp::Get();
        return pApp ? pApp->GetShaderDefines() : std::vector<XString>();
    }
    void SetShaderDefines(const std::vector<XString>& defines) override
    {
        if (GameApp* pApp = GameApp::Get())
        {
            // The list is stored first and then handed on, so the second call works with the new
            // defines.
            pApp->SetShaderDefines(defines);
            pApp->HandShaderDefines();
        }
    }
    void GetDesktopMode(uint32_t* puWidth, uint32_t* puHeight, uint32_t* puRefresh) override
    {
        const GameApp* pApp = GameApp::Get();
        *puWidth = pApp ? pApp->GetDesktopWidth() : 0;
        *puHeight = pApp ? pApp->GetDesktopHeight() : 0;
        *puRefresh = pApp ? pApp->GetDesktopRefreshRate() : 0;
    }
    void GetDefaults(XDisplaySettings* pDisplay, std::vector<XString>* pDefines, uint32_t* puAAMode,
                     uint32_t* puEffectsDetail) override
    {
        const GameApp* pApp = GameApp::Get();
        // Without an application the four outputs still get the values of a default-constructed
        // VideoOptions, so the caller never reads unset data.
        const GameApp::VideoOptions defaults = pApp ? pApp->GetDefaultVideoOptions() : GameApp::VideoOptions();
        *pDisplay = defaults.display;
        *pDefines = defaults.defines;
        *puAAMode = defaults.uAAMode;
        *puEffectsDetail = defaults.uEffectsDetail;
    }
    uint32_t GetEffectsDetail() override
    {
        const GameApp* pApp = GameApp::Get();
        return pApp ? pApp->GetEffectsDetail() : 0u;
    }
    void SetEffectsDetail(uint32_t uDetail) override
    {
        GameApp* pApp = GameApp::Get();
        if (!pApp)
            return;
        // The detail is read back after setting and compared with the old one, rather than
        // trusting uDetail. A request that leaves the application's value as it was thus causes no
        // needless display reset.
        const uint32_t uBefore = pApp->GetEffectsDetail();
        pApp->SetEffectsDetail(uDetail);
        // The world's surfaces take the detail's size when the render
        // surfaces are made again: the same display, set once more, makes
        // them so at the next frame rather than at the next start.
        if (pApp->GetEffectsDetail() != uBefore)
            SetDisplay(GetDisplaySettings());
    }
    void SetStartAAMode(uint32_t uMode) override
    {
        // Mode 1 requests FXAA for the next start, and every other mode withdraws the request.
        // StoreSettings calls this once the player has kept the choice, so an unconfirmed mode
        // does not reach it.
        if (GameApp* pApp = GameApp::Get())
            pApp->SetFxaaRequested(uMode == 1);
    }
    HRESULT SetConfigValue(const char* pszName, const char* pszValue) override
    {
        GameApp* pApp = GameApp::Get();
        return pApp ? pApp->SetConfigValue(pszName, pszValue) : E_FAIL;
    }
    HRESULT DisableConfigValue(const char* pszName) override
    {
        GameApp* pApp = GameApp::Get();
        return pApp ? pApp->DisableConfigValue(pszName) : E_FAIL;
    }
    uint32_t GetMilliseconds() override { return QorGetMilliseconds(); }

private:
    static bool ReadOptionModes(std::vector<Mode>* pModes);
};

// "<width>x<height>@<refresh>" words; false without the option. A word that
// is no mode is skipped.
bool GameVideoSystem::ReadOptionModes(std::vector<Mode>* pModes)
{
    // Once the option has text, the result is true even if no word in it parses. GetModes then
    // returns an empty list and does not fall back on the display's modes.
    const Script::Datum* pOptions = GameOptions::GetRoot();
    const char* pszModes = nullptr;
    if (!pOptions || XFAILED(Script::AsText(pOptions, "?DisplayModes", &pszModes)) || !pszModes)
        return false;
    std::string_view rest(pszModes);
    while (!rest.empty())
    {
        // Only blanks separate words. A tab stays part of its word, which ParseModeWord then
        // refuses.
        const size_t uStart = rest.find_first_not_of(' ');
        if (uStart == std::string_view::npos)
            break;
        rest.remove_prefix(uStart);
        // find gives npos for the last word, and the minimum turns that into the rest of the text.
        // In "800x600@60 1024x768@75" the first word has length 10, and the second takes all that
        // is left.
        const size_t uLength = std::min(rest.find(' '), rest.size());
        Mode mode;
        // The words carry no depth, so 32 is assumed. Left at 16 or less, ListModes would drop the
        // mode.
        mode.uDepth = 32;
        if (ScreenVideoSettingsHandler::ParseModeWord(rest.substr(0, uLength), &mode))
            pModes->push_back(mode);
        // The word begins with a non-blank, so at least one character is removed here and the loop
        // comes to an end.
        rest.remove_prefix(uLength);
    }
    return true;
}

GameVideoSystem g_GameVideoSystem;
// Null stands for the game's own system, so the pointer needs no set-up before the first use.
FeVideoSystem* g_pVideoSystem = nullptr;

// Hides the value type T behind FeValueMapView, so that bool and uint8_t choices can go through
// one table in ShowSettings. It does not own the map, which must live as long as the view is in
// use.
template <class T> class MapView final : public FeValueMapView
{
public:
    explicit MapView(const ValueMap<T>* pMap) : m_pMap(pMap) {}
    uint32_t GetNumEntries() const override { return m_pMap->GetNumEntries(); }
    const char* GetGuiText(uint32_t uEntry) const override { return m_pMap->GetText(uEntry); }

private:
    const ValueMap<T>* m_pMap;
};

// Builds the map before the view, because the view keeps a raw pointer to the map. N is deduced
// from the array, so a table can gain entries without a separate count to update.
template <class T, uint32_t N> void MakeChoice(std::unique_ptr<ValueMap<T>>* pMap, std::unique_ptr<FeValueMapView>* pView,
                                               const typename ValueMap<T>::Entry (&aEntries)[N])
{
    *pMap = std::make_unique<ValueMap<T>>(nullptr, aEntries);
    *pView = std::make_unique<MapView<T>>(pMap->get());
}

const char* const c_apszGroupNames[ScreenVideoSettingsHandler::kGroupCount] = {"16/10", "16/9", "4/3", "Other"};

// The navigation table: per item, the candidates up, down, left, right.
struct NavRow
{
    // A row names fewer candidates than the arrays hold, and the remaining pointers are null by
    // aggregate initialisation. The array sizes match the longest lists in use, such as the nine
    // up candidates of "Back"; a longer list needs a larger array or it will not compile.
    const char* pszItem;
    const char* apszUp[9];
    const char* apszDown[8];
    const char* apszLeft[7];
    const char* apszRight[2];
};
// The order within a list matters, since BuildNavLinks adds the candidates in this order. Down
// from "Button0", for example, names "Button1" first, then "ArrowDown", then "Back".
const NavRow c_aNavRows[] = {
    {"ArrowLeft", {}, {"ArrowUp", "Button0", "Back"}, {}, {"ArrowRight"}},
    {"ArrowRight", {}, {"WindowMode"}, {"ArrowLeft"}, {}},
    {"ArrowUp", {"ArrowLeft"}, {"Button0", "ArrowDown", "Back", "Accept"}, {"ArrowLeft"}, {"ArrowRight"}},
    {"Button0", {"ArrowUp", "ArrowLeft"}, {"Button1", "ArrowDown", "Back"}, {}, {"WindowMode"}},
    {"Button1", {"Button0"}, {"Button2", "ArrowDown", "Back"}, {}, {"VSync"}},
    {"Button2", {"Button1"}, {"Button3", "ArrowDown", "Back"}, {}, {"AAMode"}},
    {"Button3", {"Button2"}, {"Button4", "ArrowDown", "Back"}, {}, {"ShadowQuality"}},
    {"Button4", {"Button3"}, {"Button5", "ArrowDown", "Back"}, {}, {"EffectsDetail"}},
    {"Button5", {"Button4"}, {"ArrowDown", "Back"}, {}, {"Defaults"}},
    {"ArrowDown",
     {"Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp", "ArrowLeft"},
     {"Back", "Accept"},
     {},
     {"Accept", "Defaults"}},
    {"Back",
     {"ArrowDown", "Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp", "ArrowLeft"},
     {},
     {},
     {"Accept", "Defaults"}},
    {"WindowMode", {"ArrowRight", "ArrowUp"}, {"VSync"}, {"Button0", "ArrowUp"}, {}},
    {"VSync",
     {"WindowMode"},
     {"AAMode", "ShadowQuality", "Button2", "Button3", "Button4", "Button5", "ArrowDown", "Back"},
     {"Button1", "Button0", "ArrowUp"},
     {}},
    {"AAMode",
     {"VSync"},
     {"ShadowQuality", "Button3", "Button4", "Button5", "ArrowDown", "Back"},
     {"Button2", "Button1", "Button0", "ArrowUp"},
     {}},
    {"ShadowQuality",
     {"AAMode", "VSync"},
     {"EffectsDetail", "Defaults", "Button4", "Button5", "ArrowDown", "Back"},
     {"Button3", "Button2", "Button1", "Button0", "ArrowUp"},
     {}},
    {"EffectsDetail",
     {"ShadowQuality", "AAMode"},
     {"Defaults", "Button5", "ArrowDown", "Back"},
     {"Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp"},
     {}},
    {"Defaults",
     {"EffectsDetail", "ShadowQuality"},
     {"Accept", "Button5", "ArrowDown", "Back"},
     {"Button5", "Button4", "Button3", "Button2", "Button1", "Button0", "ArrowUp"},
     {}},
    {"Accept", {"Defaults"}, {}, {"Back", "ArrowDown"}, {}},
};

// |a - b| in unsigned 32-bit arithmetic.
uint32_t Distance(uint32_t a, uint32_t b)
{
    // Subtracts the smaller from the larger, since a plain unsigned a - b would wrap: for 1080 and
    // 1200 this gives 120, not 4294967176.
    return a > b ? a - b : b - a;
}
} // namespace

// The pointer is kept but not owned: the caller must keep the object alive until another is set.
// Passing null goes back to the game's own system.
void FeSetVideoSystem(FeVideoSystem* pSystem)
{
    g_pVideoSystem = pSystem;
}

FeVideoSystem* FeGetVideoSystem()
{
    return g_pVideoSystem ? g_pVideoSystem : &g_GameVideoSystem;
}

// A difference in any one field counts, including the paired depth and refresh fields. Settings
// compared here should therefore fill both members of each pair the same way.
bool ScreenVideoSettingsHandler::SameDisplay(const XDisplaySettings& a, const XDisplaySettings& b)
{
    return a.uWidth == b.uWidth && a.uHeight == b.uHeight && a.uRefreshRate == b.uRefreshRate &&
           a.uRefreshRate2 == b.uRefreshRate2 && a.uDepth == b.uDepth && a.uDepth2 == b.uDepth2 &&
           a.nVerticalSync == b.nVerticalSync && a.bFullScreen == b.bFullScreen &&
           a.uDisplayOptions == b.uDisplayOptions;
}

// Decides whether Accept is available. A new setting has to be added here too, or changing it
// alone would leave Accept off.
bool ScreenVideoSettingsHandler::Same(const VideoSettings& a, const VideoSettings& b)
{
    return SameDisplay(a.display, b.display) && a.uShadowQuality == b.uShadowQuality && a.uAAMode == b.uAAMode &&
           a.uEffectsDetail == b.uEffectsDetail;
}

ScreenVideoSettingsHandler::ScreenVideoSettingsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId),
      FeListControl(Gui::ListItem(m_Screen.Get()), kListButtons, Gui::Hash("ArrowUp"), Gui::Hash("ArrowDown"),
                    Gui::Hash("Back"))
{
    // The entry tables are static, so they outlive each handler made from them. The last member of
    // an entry is the value that GetEntry looks up and GetValue returns.
    static const ValueMap<bool>::Entry c_Window[] = {{"Gui.Settings.Fullscreen", "", true},
                                                     {"Gui.Settings.Window", "", false}};
    static const ValueMap<bool>::Entry c_VSync[] = {{"Gui.Settings.VSyncEnabled", "", true},
                                                    {"Gui.Settings.VSyncDisabled", "", false}};
    // The values are the mode numbers passed to SetAAMode, and StoreSettings uses the same numbers
    // to index its table of names. A new entry needs a name there as well.
    static const ValueMap<uint8_t>::Entry c_AA[] = {{"Gui.Settings.AANone", "", 0}, {"Gui.Settings.AAFxaa", "", 1}};
    // These values run from 0 to 2, while the shader define holds one more, 1 to 3.
    // ParseShadowQuality and ApplySettings convert between the two.
    static const ValueMap<uint8_t>::Entry c_Shadow[] = {{"Gui.Settings.ShadowQuality.Low", "", 0},
                                                        {"Gui.Settings.ShadowQuality.Medium", "", 1},
                                                        {"Gui.Settings.ShadowQuality.High", "", 2}};
    MakeChoice(&m_WindowModeMap.map, &m_WindowModeMap.view, c_Window);
    MakeChoice(&m_VSyncMap.map, &m_VSyncMap.view, c_VSync);
    MakeChoice(&m_AAModeMap.map, &m_AAModeMap.view, c_AA);
    static const ValueMap<uint8_t>::Entry c_Detail[] = {{"Gui.Settings.EffectsDetail.Full", "", 0},
                                                        {"Gui.Settings.EffectsDetail.Light", "", 1}};
    MakeChoice(&m_ShadowQualityMap.map, &m_ShadowQualityMap.view, c_Shadow);
    MakeChoice(&m_EffectsDetailMap.map, &m_EffectsDetailMap.view, c_Detail);
    // The handler is a static function, so events come back through OnVideoEvent, which finds this
    // object again from the item's user data.
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenVideoSettingsHandler::OnVideoEvent);
    XtsVector<uint32_t> buttons;
    for (int32_t i = 0; i < kListButtons; ++i)
    {
        char szName[24];
        std::snprintf(szName, sizeof(szName), "Button%d", static_cast<int>(i));
        // The screen must hold one button for each index from 0 to kListButtons - 1. The name's
        // hash is recorded in index order, which is the order SetButtons receives.
        QOR_CHECK(m_Screen.FindItem(szName).IsValid(), "Button.IsValid()");
        buttons.PushBack(Gui::Hash(szName).Value());
    }
    SetButtons(buttons);
}

ScreenVideoSettingsHandler::~ScreenVideoSettingsHandler()
{
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenVideoSettingsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                        const FeScreenArgument&)
{
    return new ScreenVideoSettingsHandler(parent, screenId);
}

// Finds the handler object behind a plain callback. A null item, or user data that belongs to
// another kind of handler, gives a null pointer and the event counts as not handled.
bool ScreenVideoSettingsHandler::OnVideoEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler =
        pItem ? dynamic_cast<ScreenVideoSettingsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

// Turns the define's 1-based value into the 0-based choice: "-DSHADOW_QUALITY=3" gives 2. With no
// such define the answer is 1, the medium entry, and the first match decides if there are several.
uint32_t ScreenVideoSettingsHandler::ParseShadowQuality(const std::vector<XString>& defines)
{
    const size_t nPrefix = std::strlen(kShadowPrefix);
    for (const XString& strDefine : defines)
    {
        const char* pszDefine = strDefine;
        if (std::strncmp(pszDefine, kShadowPrefix, nPrefix) != 0)
            continue;
        // A define cut short of its value reads as none.
        if (std::strlen(pszDefine) <= kShadowValueAt)
            return 1;
        return static_cast<uint32_t>(std::strtoul(pszDefine + kShadowValueAt, nullptr, 10)) - 1u;
    }
    return 1;
}

uint32_t ScreenVideoSettingsHandler::AspectGroupOf(uint32_t uWidth, uint32_t uHeight)
{
    // A zero height would make the division below meaningless, so it goes straight to the
    // catch-all group.
    if (uHeight == 0)
        return kAspect_Other;
    const float fAspect = static_cast<float>(uWidth) / static_cast<float>(uHeight);
    // The tolerance takes in sizes that only come near a ratio: 1366x768 is about 1.7786 and so
    // counts as 16/9, while 1280x1024 is 1.25 and lands in Other. The three ratios lie much
    // further apart than 0.01, so the order of the tests does not matter.
    if (std::fabs(1.6f - fAspect) < 0.01f)
        return kAspect_16by10;
    if (std::fabs(1.7777778f - fAspect) < 0.01f)
        return kAspect_16by9;
    if (std::fabs(1.3333334f - fAspect) < 0.01f)
        return kAspect_4by3;
    return kAspect_Other;
}

// Accepts exactly "<width>x<height>@<refresh>", so "1920x1080@60" gives 1920, 1080 and 60. *pMode
// is written only when the whole word is good, and its uDepth is left for the caller to set.
bool ScreenVideoSettingsHandler::ParseModeWord(std::string_view word, FeVideoSystem::Mode* pMode)
{
    // from_chars, unlike the scanf family, reports a number too large for
    // its type instead of leaving it undefined.
    uint32_t auValue[3] = {};
    // The separator expected after each number; the zero for the third says that nothing may
    // follow the refresh rate.
    const char acSeparator[3] = {'x', '@', 0};
    const char* p = word.data();
    const char* const pEnd = word.data() + word.size();
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Testing for the end first keeps *p inside the word, which is not null-terminated. An
        // empty field, as in "x600@60", fails here.
        if (p == pEnd || *p < '0' || *p > '9')
            return false;
        const std::from_chars_result result = std::from_chars(p, pEnd, auValue[i]);
        // A zero is refused as well as an overflow, so an accepted mode has no zero width, height
        // or refresh rate.
        if (result.ec != std::errc() || auValue[i] == 0)
            return false;
        p = result.ptr;
        if (acSeparator[i] != 0)
        {
            if (p == pEnd || *p != acSeparator[i])
                return false;
            ++p;
        }
    }
    // Anything left over spoils the word: "1920x1080@60Hz" is refused because of its last two
    // letters.
    if (p != pEnd)
        return false;
    pMode->uWidth = auValue[0];
    pMode->uHeight = auValue[1];
    pMode->uRefresh = auValue[2];
    return true;
}

// Starts from an empty set, so entering the screen again does not pile up duplicate links. This
// only records the candidates; ApplyNavLinks puts them on the form.
void ScreenVideoSettingsHandler::BuildNavLinks()
{
    m_NavLinks.Clear();
    for (const NavRow& row : c_aNavRows)
    {
        const Gui::Hash item(row.pszItem);
        m_NavLinks.Add(item);
        // The unused tail of each array is null, and those entries must be skipped before a hash
        // is made from them.
        for (const char* psz : row.apszUp)
            if (psz)
                m_NavLinks.AddUp(item, Gui::Hash(psz));
        for (const char* psz : row.apszDown)
            if (psz)
                m_NavLinks.AddDown(item, Gui::Hash(psz));
        for (const char* psz : row.apszLeft)
            if (psz)
                m_NavLinks.AddLeft(item, Gui::Hash(psz));
        for (const char* psz : row.apszRight)
            if (psz)
                m_NavLinks.AddRight(item, Gui::Hash(psz));
    }
}

// Called again whenever flags or the list may have changed, so that the links are worked out for
// the items as they now stand. Nothing happens if the screen is not a form.
void ScreenVideoSettingsHandler::ApplyNavLinks()
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

// Drops a mode that the group already holds, so a display reporting the same mode twice gives one
// list entry. The modulo keeps the index inside the array.
void ScreenVideoSettingsHandler::AddDisplayMode(uint32_t uGroup, const XDisplaySettings& mode)
{
    std::vector<XDisplaySettings>& group = m_DisplayModes[uGroup % kGroupCount];
    for (const XDisplaySettings& listed : group)
        if (SameDisplay(listed, mode))
            return;
    group.push_back(mode);
}

void ScreenVideoSettingsHandler::ListModes()
{
    // The groups outlive a visit to the screen, so old entries are removed before the display is
    // asked again. Indexes into the groups mean nothing after this until a selection is made anew.
    for (std::vector<XDisplaySettings>& group : m_DisplayModes)
        group.clear();
    std::vector<FeVideoSystem::Mode> modes;
    FeGetVideoSystem()->GetModes(&modes);
    for (const FeVideoSystem::Mode& mode : modes)
    {
        // Modes of 16 bits or less and those narrower than 640 are not offered. A screen with only
        // such modes leaves all groups empty.
        if (mode.uDepth <= 16 || mode.uWidth < 640)
            continue;
        XDisplaySettings settings;
        settings.uWidth = mode.uWidth;
        settings.uHeight = mode.uHeight;
        settings.uRefreshRate = settings.uRefreshRate2 = mode.uRefresh;
        settings.uDepth = settings.uDepth2 = mode.uDepth;
        // Window mode and vertical sync do not belong to a listed mode, so they get a fixed value
        // here. That lets AddDisplayMode recognise duplicates, and ReadPendingSettings fills in
        // the real choices later.
        settings.nVerticalSync = 0;
        settings.bFullScreen = 0;
        settings.uDisplayOptions = 0;
        AddDisplayMode(AspectGroupOf(mode.uWidth, mode.uHeight), settings);
    }
}

// The order counts: the modes must be listed and m_Current filled before the closest mode is
// sought, and the aspect group that search picks decides what ShowSettings lists.
void ScreenVideoSettingsHandler::OnEnter()
{
    BuildNavLinks();
    ListModes();
    FeVideoSystem* pSystem = FeGetVideoSystem();
    m_Current.uAAMode = pSystem->GetAAMode();
    m_Current.uShadowQuality = ParseShadowQuality(pSystem->GetShaderDefines());
    // Any value other than 1 is treated as full detail, so the value always has an entry in the
    // two-entry map.
    m_Current.uEffectsDetail = pSystem->GetEffectsDetail() == 1 ? 1u : 0u;
    m_Current.display = pSystem->GetDisplaySettings();
    // Listed modes carry one value in both depth fields. The current display is brought to the
    // same form, since otherwise a difference in uDepth alone would make an untouched choice look
    // changed.
    m_Current.display.uDepth = m_Current.display.uDepth2;
    m_Pending = m_Current;
    m_Previous = m_Current;
    SelectClosestResolution();
    ShowSettings();
    SetSizeCaption(m_Current.display.uWidth, m_Current.display.uHeight, m_Current.display.uRefreshRate2);
    // The first argument of ModifyFlags takes flags away and the second adds them. Pending and
    // current settings are equal at this point, so there is nothing to accept yet.
    if (Gui::BaseItem accept = m_Screen.FindItem("Accept"); accept.IsValid())
        accept->ModifyFlags(Gui::kBaseFlag_Active, 0);
    ApplyNavLinks();
}

// Picks the listed mode with the smallest sum of squared differences from the current display.
// Against 1920x1080 at 60 Hz, the same size at 75 Hz scores 15 * 15 = 225 and 1920x1200 at 60 Hz
// scores 120 * 120 = 14400, so the first wins. With no modes listed, group and index stay as they
// were.
void ScreenVideoSettingsHandler::SelectClosestResolution()
{
    bool bFound = false;
    uint32_t uBest = 0;
    for (uint32_t uGroup = 0; uGroup < kGroupCount; ++uGroup)
        for (uint32_t i = 0; i < m_DisplayModes[uGroup].size(); ++i)
        {
            const XDisplaySettings& mode = m_DisplayModes[uGroup][i];
            const uint32_t dw = Distance(mode.uWidth, m_Current.display.uWidth);
            const uint32_t dh = Distance(mode.uHeight, m_Current.display.uHeight);
            const uint32_t dr = Distance(mode.uRefreshRate2, m_Current.display.uRefreshRate2);
            // Unsigned arithmetic wraps by definition: the sum is the
            // distance as the 32-bit comparison sees it.
            const uint32_t uDistance = dw * dw + dh * dh + dr * dr;
            // The strict comparison keeps the first of several equally close modes. bFound lets
            // the first mode in, whatever its distance.
            if (!bFound || uDistance < uBest)
            {
                bFound = true;
                uBest = uDistance;
                m_AspectGroup = uGroup;
                m_nSelectedResolution = i;
            }
        }
}

// Returns null both for an absent item and for one of another kind, so each caller must test the
// result.
FeMultiStateButton* ScreenVideoSettingsHandler::FindChoiceButton(const char* pszName) const
{
    Gui::BaseItemImpl* pItem = m_Screen.FindItem(pszName).Get();
    QOR_CHECK(pItem == nullptr || pItem->IsKindOf(FeMultiStateButton::g_TypeId),
              "(Item == 0) || Item->IsKindOf(type::g_TypeId)");
    return pItem && pItem->IsKindOf(FeMultiStateButton::g_TypeId) ? static_cast<FeMultiStateButton*>(pItem) : nullptr;
}

// Rebuilds the list from the chosen aspect group and sets the choice buttons from m_Current, not
// m_Pending. It must be called after m_AspectGroup or m_Current changes.
void ScreenVideoSettingsHandler::ShowSettings()
{
    Gui::TextItem(m_Screen.FindItem("AspectRatioCaption")).SetTextId(Gui::Hash::Of("Gui.Settings.AspectRatioCaption"));
    Gui::TextItem(m_Screen.FindItem("AspectRatio")).SetText(c_apszGroupNames[m_AspectGroup % kGroupCount]);

    Clear();
    // Without an application these stay 0, which no listed mode can match since ListModes drops
    // widths below 640. No entry is then marked as the desktop's.
    uint32_t uDesktopWidth = 0, uDesktopHeight = 0, uDesktopRefresh = 0;
    FeGetVideoSystem()->GetDesktopMode(&uDesktopWidth, &uDesktopHeight, &uDesktopRefresh);
    const std::vector<XDisplaySettings>& group = m_DisplayModes[m_AspectGroup % kGroupCount];
    for (uint32_t i = 0; i < group.size(); ++i)
    {
        const XDisplaySettings& mode = group[i];
        const bool bDesktop = mode.uWidth == uDesktopWidth && mode.uHeight == uDesktopHeight &&
                              mode.uRefreshRate2 == uDesktopRefresh;
        Gui::Text label;
        label.Format("%ux%u, %uHz, %s", mode.uWidth, mode.uHeight, mode.uRefreshRate2,
                     bDesktop ? Gui::LookupText("Gui.Common.Desktop") : "");
        // The position in the group is the value that OnResolutionChosen gets back. It is valid
        // only for the group shown, so the list has to be rebuilt when the group changes.
        AddItem(label, &ScreenVideoSettingsHandler::OnResolutionChosen, i, this);
    }
    Lock();

    struct Shown
    {
        const char* pszItem;
        const FeValueMapView* pView;
        uint32_t uEntry;
    };
    // GetEntry turns each current value into the entry number the button shows.
    // ReadPendingSettings goes the other way, from the button's entry to the value through the
    // same map.
    const Shown aShown[] = {
        {"WindowMode", m_WindowModeMap.view.get(), m_WindowModeMap.map->GetEntry(m_Current.display.bFullScreen != 0)},
        {"VSync", m_VSyncMap.view.get(), m_VSyncMap.map->GetEntry(m_Current.display.nVerticalSync != 0)},
        {"AAMode", m_AAModeMap.view.get(), m_AAModeMap.map->GetEntry(static_cast<uint8_t>(m_Current.uAAMode))},
        {"ShadowQuality", m_ShadowQualityMap.view.get(),
         m_ShadowQualityMap.map->GetEntry(static_cast<uint8_t>(m_Current.uShadowQuality))},
        {"EffectsDetail", m_EffectsDetailMap.view.get(),
         m_EffectsDetailMap.map->GetEntry(static_cast<uint8_t>(m_Current.uEffectsDetail))},
    };
    for (const Shown& shown : aShown)
    {
        FeMultiStateButton* pButton = FindChoiceButton(shown.pszItem);
        if (!pButton)
            continue;
        pButton->SetValueMap(shown.pView, shown.uEntry);
        // Bit 1 of the mask stands for mode 1, FXAA. Without it there is nothing to choose, so the
        // button is made inactive but still shows its entry.
        if (std::strcmp(shown.pszItem, "AAMode") == 0 && (FeGetVideoSystem()->GetAASupportedModes() & 2u) == 0)
            pButton->ModifyFlags(Gui::kBaseFlag_Active, 0);
    }
}

void ScreenVideoSettingsHandler::SetSizeCaption(uint32_t uWidth, uint32_t uHeight, uint32_t uRefresh)
{
    Gui::TextItem(m_Screen.FindItem("SizeCaption")).SetTextF("%ux%u, %uHz", uWidth, uHeight, uRefresh);
}

// A static callback for the list: uValue is the index given to AddItem and pContext is the
// handler. An index outside the group now shown is ignored. The choice only becomes pending here;
// nothing is applied until Accept.
void ScreenVideoSettingsHandler::OnResolutionChosen(uint32_t uValue, void* pContext)
{
    auto* pThis = static_cast<ScreenVideoSettingsHandler*>(pContext);
    const std::vector<XDisplaySettings>& group = pThis->m_DisplayModes[pThis->m_AspectGroup % kGroupCount];
    if (uValue >= group.size())
        return;
    pThis->m_nSelectedResolution = uValue;
    pThis->SetSizeCaption(group[uValue].uWidth, group[uValue].uHeight, group[uValue].uRefreshRate2);
    pThis->ReadPendingSettings();
}

void ScreenVideoSettingsHandler::ReadPendingSettings()
{
    const std::vector<XDisplaySettings>& group = m_DisplayModes[m_AspectGroup % kGroupCount];
    // An empty group (a screen that reports no usable modes) has no entry
    // to read: the pending display stays as it was.
    if (m_nSelectedResolution < group.size())
        m_Pending.display = group[m_nSelectedResolution];
    else
        QOR_CHECK(group.empty(), "(uint32)m_nSelectedResolution < rDisplaySettings.size()");
    // If a button is absent its field is left alone. For the two display fields that means the
    // copied mode's 0, and for the other three the earlier pending value.
    if (const FeMultiStateButton* pButton = FindChoiceButton("WindowMode"))
        m_Pending.display.bFullScreen = m_WindowModeMap.map->GetValue(pButton->GetEntry()) ? 1 : 0;
    if (const FeMultiStateButton* pButton = FindChoiceButton("VSync"))
        m_Pending.display.nVerticalSync = m_VSyncMap.map->GetValue(pButton->GetEntry()) ? 1 : 0;
    if (const FeMultiStateButton* pButton = FindChoiceButton("AAMode"))
        m_Pending.uAAMode = m_AAModeMap.map->GetValue(pButton->GetEntry());
    if (const FeMultiStateButton* pButton = FindChoiceButton("ShadowQuality"))
        m_Pending.uShadowQuality = m_ShadowQualityMap.map->GetValue(pButton->GetEntry());
    if (const FeMultiStateButton* pButton = FindChoiceButton("EffectsDetail"))
        m_Pending.uEffectsDetail = m_EffectsDetailMap.map->GetValue(pButton->GetEntry());
    EnableAccept();
}

// Accept is active exactly while the pending settings differ from those in force, so choosing the
// old values again turns it off.
void ScreenVideoSettingsHandler::EnableAccept()
{
    if (Gui::BaseItem accept = m_Screen.FindItem("Accept"); accept.IsValid())
    {
        if (Same(m_Pending, m_Current))
            accept->ModifyFlags(Gui::kBaseFlag_Active, 0);
        else
            accept->ModifyFlags(0, Gui::kBaseFlag_Active);
    }
    // The links are applied after the flag has been set, so that they are worked out with Accept
    // in its new state.
    ApplyNavLinks();
}

void ScreenVideoSettingsHandler::FocusBack(uint32_t uUser)
{
    if (Gui::BaseItem back = m_Screen.FindItem("Back"); back.IsValid())
        Gui::ListItem(m_Screen.Get()).SetSelectedItem(uUser, back.Get());
}

// Carries out only the parts that differ and records each in m_Current as it goes. With bConfirm
// the change is then put to the users in uUserMask; RevertSettings passes false, since asking
// again would start a new confirmation.
void ScreenVideoSettingsHandler::ApplySettings(uint32_t uUserMask, bool bConfirm)
{
    FeVideoSystem* pSystem = FeGetVideoSystem();
    // Taken before anything changes, so that a refusal can bring back the settings now in force.
    m_Previous = m_Current;
    bool bChanged = false;
    if (!SameDisplay(m_Pending.display, m_Current.display))
    {
        pSystem->SetDisplay(m_Pending.display);
        m_Current.display = m_Pending.display;
        bChanged = true;
    }
    // A negative result means the mode was not taken. m_Current then keeps the old mode, and this
    // step alone does not open the dialog.
    if (m_Pending.uAAMode != m_Current.uAAMode && pSystem->SetAAMode(m_Pending.uAAMode) >= 0)
    {
        m_Current.uAAMode = m_Pending.uAAMode;
        bChanged = true;
    }
    if (m_Pending.uShadowQuality != m_Current.uShadowQuality)
    {
        XString strDefine;
        // The define counts from 1, so a pending quality of 2 is written as "-DSHADOW_QUALITY=3".
        strDefine.Format("%s=%u", kShadowPrefix, m_Pending.uShadowQuality + 1u);
        std::vector<XString> defines = pSystem->GetShaderDefines();
        bool bReplaced = false;
        // Only the first match is replaced, which is also the one ParseShadowQuality reads. The
        // other defines are kept, since the whole list is handed back below.
        for (XString& strExisting : defines)
            if (std::strncmp(strExisting, kShadowPrefix, std::strlen(kShadowPrefix)) == 0)
            {
                strExisting = strDefine;
                bReplaced = true;
                break;
            }
        if (!bReplaced)
            defines.push_back(strDefine);
        pSystem->SetShaderDefines(defines);
        m_Current.uShadowQuality = m_Pending.uShadowQuality;
        bChanged = true;
    }
    if (m_Pending.uEffectsDetail != m_Current.uEffectsDetail)
    {
        pSystem->SetEffectsDetail(m_Pending.uEffectsDetail);
        m_Current.uEffectsDetail = m_Pending.uEffectsDetail;
        bChanged = true;
    }
    if (!bChanged || !bConfirm)
        return;
    // Bit n of the mask stands for user n: a mask of 2 moves only user 1. The focus is moved
    // before the dialog opens, off the button that was just pressed.
    for (uint32_t uUser = 0; uUser < Gui::kMaxUsers; ++uUser)
        if (uUserMask & (1u << uUser))
            FocusBack(uUser);
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), uUserMask, "Gui.Customisation.Accept.Prompt", "Gui.Settings.KeepDisplayChanges",
                  "Gui.Common.Yes", "Gui.Common.No", Gui::Text(), true, FeStandardDialog::kHighlight_ButtonA, nullptr,
                  nullptr);
    // The flag makes HandleEvent pass pump events to WaitForConfirmation, and the requested pump
    // brings the first of them. Without either, the deadline would never be checked.
    m_bConfirming = true;
    m_Screen->RequestPump();
    m_ConfirmDeadline = pSystem->GetMilliseconds() + kConfirmMs;
}

// Runs once per pump event while a confirmation is open. It either keeps waiting, reverts on the
// deadline, or acts on the answer once the dialog has closed.
void ScreenVideoSettingsHandler::WaitForConfirmation()
{
    // Each call asks for the next pump, which keeps the check going while the dialog is up. A pump
    // that arrives after the end finds m_bConfirming false and is not acted on here.
    m_Screen->RequestPump();
    if (m_Dialog.IsActive())
    {
        // The clock wraps every 49.7 days: the deadline has passed when the
        // signed difference is positive, wherever the two values lie.
        const uint32_t uNow = FeGetVideoSystem()->GetMilliseconds();
        // With a deadline of 4294967290 and a clock that has wrapped to 5, the difference is 11
        // and the time is up. A plain uNow > m_ConfirmDeadline would go on waiting.
        if (static_cast<int32_t>(uNow - m_ConfirmDeadline) > 0)
        {
            RevertSettings();
            m_Dialog.Close();
            m_bConfirming = false;
        }
        return;
    }
    m_bConfirming = false;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        StoreSettings();
        break;
    case FeStandardDialog::kResult_ButtonB:
    // Cancelling the dialog counts as a refusal: only the first button keeps the changes.
    case FeStandardDialog::kResult_Cancelled:
        RevertSettings();
        break;
    default:
        QOR_CHECK(false, "!\"Shouldn't get here... (famous last words)\"");
        break;
    }
    // Storing or reverting has changed what Accept is compared with, so its state is worked out
    // again.
    EnableAccept();
}

// Writes the confirmed settings to the configuration, one named value per setting. Reached only
// through the dialog's first button, so a display mode that could not be seen is not written.
void ScreenVideoSettingsHandler::StoreSettings()
{
    FeVideoSystem* pSystem = FeGetVideoSystem();
    m_Current = m_Pending;
    const XDisplaySettings& display = m_Current.display;
    // Sixteen bytes are enough: a 32-bit number takes at most eleven characters with its sign,
    // plus the terminator.
    char szValue[16];
    std::snprintf(szValue, sizeof(szValue), "%i", static_cast<int>(display.uWidth));
    pSystem->SetConfigValue("/W", szValue);
    std::snprintf(szValue, sizeof(szValue), "%i", static_cast<int>(display.uHeight));
    pSystem->SetConfigValue("/H", szValue);
    std::snprintf(szValue, sizeof(szValue), "%u", display.uRefreshRate2);
    pSystem->SetConfigValue("/REFRESH", szValue);
    pSystem->SetConfigValue("/VSYNC", display.nVerticalSync ? "1" : "0");
    static const char* const c_apszAA[] = {"None", "Fxaa"};
    // The check's result also guards the table below, so a mode without a name is neither looked
    // up nor written. Shadow quality and effects detail are handled the same way.
    if (QOR_CHECK(m_Current.uAAMode < 2, "m_Current.m_AAMode < 2"))
    {
        pSystem->SetStartAAMode(m_Current.uAAMode);
        pSystem->SetConfigValue("/AA", c_apszAA[m_Current.uAAMode]);
    }
    static const char* const c_apszShadow[] = {"Low", "Medium", "High"};
    if (QOR_CHECK(m_Current.uShadowQuality < 3, "m_Current.m_ShadowQuality < 3"))
        pSystem->SetConfigValue("/ShadowQuality", c_apszShadow[m_Current.uShadowQuality]);
    static const char* const c_apszDetail[] = {"Full", "Light"};
    if (QOR_CHECK(m_Current.uEffectsDetail < 2, "m_Current.uEffectsDetail < 2"))
        pSystem->SetConfigValue("/EffectsDetail", c_apszDetail[m_Current.uEffectsDetail]);
    // "/FS" and "/WIN" exclude each other, so the one that does not apply is disabled before the
    // other is set.
    if (display.bFullScreen)
    {
        pSystem->DisableConfigValue("/WIN");
        pSystem->SetConfigValue("/FS", "");
    }
    else
    {
        pSystem->DisableConfigValue("/FS");
        pSystem->SetConfigValue("/WIN", "");
    }
    // A negative user number means that the dialog names no user; user 0 then gets the focus.
    const uint32_t uUser = m_Dialog.GetResultUser() >= 0 ? static_cast<uint32_t>(m_Dialog.GetResultUser()) : 0u;
    FocusBack(uUser);
}

void ScreenVideoSettingsHandler::RevertSettings()
{
    // This copy must come first, because ApplySettings overwrites m_Previous with the settings
    // being refused.
    m_Pending = m_Previous;
    // No users and no confirmation: the old settings go back through the same steps, which touch
    // only what differs, and no second dialog opens.
    ApplySettings(0, false);
    ShowSettings();
    SetSizeCaption(m_Pending.display.uWidth, m_Pending.display.uHeight, m_Pending.display.uRefreshRate2);
    const uint32_t uUser = m_Dialog.GetResultUser() >= 0 ? static_cast<uint32_t>(m_Dialog.GetResultUser()) : 0u;
    FocusBack(uUser);
}

// Steps back to the nearest group that has modes, wrapping from group 0 to the last: with four
// groups, (0 + 4 - 1) % 4 is 3. Coming round to the start ends the search, so it also stops when
// all groups are empty.
void ScreenVideoSettingsHandler::PreviousAspectGroup()
{
    const uint32_t uStart = m_AspectGroup;
    do
        m_AspectGroup = (m_AspectGroup + kGroupCount - 1) % kGroupCount;
    while (m_DisplayModes[m_AspectGroup].empty() && m_AspectGroup != uStart);
    // An index from the old group could lie outside the new one, so the selection goes back to the
    // first mode.
    m_nSelectedResolution = 0;
    ShowSettings();
}

// The forward counterpart of PreviousAspectGroup, with the same skipping of empty groups and the
// same stop at the start. Changing the group alone applies nothing and leaves m_Pending as it was.
void ScreenVideoSettingsHandler::NextAspectGroup()
{
    const uint32_t uStart = m_AspectGroup;
    do
        m_AspectGroup = (m_AspectGroup + 1) % kGroupCount;
    while (m_DisplayModes[m_AspectGroup].empty() && m_AspectGroup != uStart);
    ShowSettings();
    m_nSelectedResolution = 0;
}

// The base refresh runs first, so the links are applied to the list as it stands afterwards.
void ScreenVideoSettingsHandler::Refresh()
{
    FeListControl::Refresh();
    ApplyNavLinks();
}

bool ScreenVideoSettingsHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    // The confirmation is served before the list control sees the event, since that may consume
    // it. The pump event then goes on through the normal path.
    if (pEvent->GetType() == Gui::kGuiEvent_Pump && m_bConfirming)
        WaitForConfirmation();
    // The list buttons and the up and down arrows belong to the list control. What it has consumed
    // must not be handled again below.
    if (FeListControl::HandleEvent(pEvent))
        return true;
    if (pEvent->GetType() == kEvent_ButtonActivated)
    {
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
        {
            const Gui::Hash name = pFrom->GetName();
            const uint32_t uUser = FeEventUser(pEvent, 0);
            if (name == Gui::Hash("ArrowRight"))
            {
                NextAspectGroup();
                return true;
            }
            if (name == Gui::Hash("ArrowLeft"))
            {
                PreviousAspectGroup();
                return true;
            }
            if (name == Gui::Hash("Accept"))
            {
                // The controls are read afresh, so the settings applied match what is on screen,
                // including a group change that has not yet reached m_Pending.
                ReadPendingSettings();
                // User n becomes bit n of the mask, so only the user who pressed the button is
                // asked to confirm.
                ApplySettings(1u << uUser, true);
                return true;
            }
            if (name == Gui::Hash("Defaults"))
            {
                FeVideoSystem* pSystem = FeGetVideoSystem();
                std::vector<XString> defines;
                uint32_t uAAMode = 0, uDetail = 0;
                // The defaults go into m_Pending and then take the same road as a choice of the
                // player's, confirmation included.
                pSystem->GetDefaults(&m_Pending.display, &defines, &uAAMode, &uDetail);
                m_Pending.uShadowQuality = ParseShadowQuality(defines);
                m_Pending.uAAMode = uAAMode;
                m_Pending.uEffectsDetail = uDetail == 1 ? 1u : 0u;
                ApplySettings(1u << uUser, true);
                // The search compares with m_Current, so it has to follow ApplySettings.
                // ShowSettings then lists the group it found.
                SelectClosestResolution();
                ShowSettings();
                SetSizeCaption(m_Current.display.uWidth, m_Current.display.uHeight, m_Current.display.uRefreshRate2);
                return true;
            }
            // A multi-state button has changed its entry.
            ReadPendingSettings();
        }
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    }
    if (pEvent->GetType() == kEvent_InputClick && pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
    {
        const int32_t nChannel = static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel();
        // A negative channel is ruled out first, so it cannot match a negative result from the
        // lookup.
        if (nChannel >= 0 && nChannel == InputSystem::FindChannel("Prior"))
        {
            FePlaySound("Fendle/Frontend/FE_HighlightShift");
            PreviousAspectGroup();
            return true;
        }
        if (nChannel >= 0 && nChannel == InputSystem::FindChannel("Next"))
        {
            FePlaySound("Fendle/Frontend/FE_HighlightShift");
            NextAspectGroup();
            return true;
        }
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
