// The video settings screen: the display modes by aspect ratio, full
// screen or window, vertical sync, anti-aliasing, shadow quality and the
// effects' detail. Chosen
// settings take effect as soon as "Accept" or "Defaults" is activated; a
// dialog then asks whether to keep them, and they go back when the answer
// is no, when the dialog is backed out of, or when nobody answers within 20
// seconds. Kept settings become options of the player's configuration file,
// which the next start reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Match/ValueMap.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

struct FeScreenArgument;

// What the video screen reads and changes outside itself: the screen's
// modes, the display in force, the anti-aliasing system, the shader
// define list, the desktop's and the default settings, the configuration
// file and the clock. The game's own is used unless another is installed
// (tests install fakes).
class FeVideoSystem
{
public:
    struct Mode
    {
        uint32_t uWidth = 0;
        uint32_t uHeight = 0;
        uint32_t uRefresh = 0;
        uint32_t uDepth = 0;
    };
    virtual ~FeVideoSystem() = default;
    virtual void GetModes(std::vector<Mode>* pModes) = 0;
    virtual XDisplaySettings GetDisplaySettings() = 0;
    // Asks for the display at the next frame.
    virtual void SetDisplay(const XDisplaySettings& settings) = 0;
    virtual uint32_t GetAAMode() = 0;
    // Bit n set: mode n can be used.
    virtual uint32_t GetAASupportedModes() = 0;
    // 0 or more when applied.
    virtual int32_t SetAAMode(uint32_t uMode) = 0;
    virtual std::vector<XString> GetShaderDefines() = 0;
    // Stores the list and hands it to the shader programs.
    virtual void SetShaderDefines(const std::vector<XString>& defines) = 0;
    virtual void GetDesktopMode(uint32_t* puWidth, uint32_t* puHeight, uint32_t* puRefresh) = 0;
    virtual void GetDefaults(XDisplaySettings* pDisplay, std::vector<XString>* pDefines, uint32_t* puAAMode,
                             uint32_t* puEffectsDetail) = 0;
    // The effects' detail (0 full, 1 light); the drawing follows a change
    // at the next frame where it can (the screen combination, the
    // shadows) and from the next match where the match builds
    // its effects (the landscape's meshes, the water's blur, the smoke's
    // pressure steps).
    virtual uint32_t GetEffectsDetail() = 0;
    virtual void SetEffectsDetail(uint32_t uDetail) = 0;
    // The anti-aliasing mode the application starts with next time.
    virtual void SetStartAAMode(uint32_t uMode) = 0;
    // Configuration-file lines; each write rewrites the file.
    virtual HRESULT SetConfigValue(const char* pszName, const char* pszValue) = 0;
    virtual HRESULT DisableConfigValue(const char* pszName) = 0;
    virtual uint32_t GetMilliseconds() = 0;
};
// Null brings the game's back.
void FeSetVideoSystem(FeVideoSystem* pSystem);
FeVideoSystem* FeGetVideoSystem();

class ScreenVideoSettingsHandler : public FeBaseScreenHandler, public FeListControl
{
public:
    static constexpr uint32_t kGroupCount = 4;
    static constexpr int32_t kListButtons = 6;
    static constexpr uint32_t kConfirmMs = 20000;
    enum AspectGroup : uint32_t
    {
        kAspect_16by10 = 0,
        kAspect_16by9 = 1,
        kAspect_4by3 = 2,
        kAspect_Other = 3,
    };

    // The settings the screen chooses: the display, then the shadow quality
    // (0 low, 1 medium, 2 high), the anti-aliasing mode (0 none, 1 FXAA)
    // and the effects' detail (0 full, 1 light).
    struct VideoSettings
    {
        XDisplaySettings display;
        uint32_t uShadowQuality = 1;
        uint32_t uAAMode = 0;
        uint32_t uEffectsDetail = 0;
    };
    static bool SameDisplay(const XDisplaySettings& a, const XDisplaySettings& b);
    static bool Same(const VideoSettings& a, const VideoSettings& b);

    ScreenVideoSettingsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenVideoSettingsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnVideoEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    void Refresh() override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The define list's shadow quality: the number after
    // "-DSHADOW_QUALITY=" less one, 1 without such a define.
    static uint32_t ParseShadowQuality(const std::vector<XString>& defines);
    static uint32_t AspectGroupOf(uint32_t uWidth, uint32_t uHeight);
    // One "<width>x<height>@<refresh>" word of the "DisplayModes" option, in
    // decimal, each number a nonzero 32-bit value; false for anything else.
    static bool ParseModeWord(std::string_view word, FeVideoSystem::Mode* pMode);

    const std::vector<XDisplaySettings>& GetGroup(uint32_t uGroup) const { return m_DisplayModes[uGroup % kGroupCount]; }
    uint32_t GetAspectGroup() const { return m_AspectGroup; }
    uint32_t GetSelectedResolution() const { return m_nSelectedResolution; }
    const VideoSettings& GetCurrent() const { return m_Current; }
    const VideoSettings& GetPending() const { return m_Pending; }
    bool IsConfirming() const { return m_bConfirming; }
    const FeStandardDialog& GetDialog() const { return m_Dialog; }

private:
    // A value map and the view an option button reads it through.
    template <class T> struct Choice
    {
        std::unique_ptr<ValueMap<T>> map;
        std::unique_ptr<FeValueMapView> view;
    };

    void BuildNavLinks();
    void ApplyNavLinks();
    void ListModes();
    void ShowSettings();
    void SetSizeCaption(uint32_t uWidth, uint32_t uHeight, uint32_t uRefresh);
    void ReadPendingSettings();
    void ApplySettings(uint32_t uUserMask, bool bConfirm);
    void WaitForConfirmation();
    void StoreSettings();
    void RevertSettings();
    void PreviousAspectGroup();
    void NextAspectGroup();
    void SelectClosestResolution();
    void AddDisplayMode(uint32_t uGroup, const XDisplaySettings& mode);
    void EnableAccept();
    void FocusBack(uint32_t uUser);
    static void OnResolutionChosen(uint32_t uValue, void* pContext);
    FeMultiStateButton* FindChoiceButton(const char* pszName) const;

    std::vector<XDisplaySettings> m_DisplayModes[kGroupCount];
    uint32_t m_AspectGroup = 0;
    uint32_t m_nSelectedResolution = 0;
    Choice<bool> m_WindowModeMap;
    Choice<bool> m_VSyncMap;
    Choice<uint8_t> m_AAModeMap;
    Choice<uint8_t> m_ShadowQualityMap;
    Choice<uint8_t> m_EffectsDetailMap;
    VideoSettings m_Current;
    VideoSettings m_Pending;
    VideoSettings m_Previous;
    // The sub-state: set while the keep-or-revert dialog is open.
    bool m_bConfirming = false;
    FeStandardDialog m_Dialog;
    uint32_t m_ConfirmDeadline = 0;
    GuiNavLinks m_NavLinks;
};
