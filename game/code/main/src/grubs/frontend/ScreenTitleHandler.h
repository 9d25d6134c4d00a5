// The title screen, the front end's first screen: the logo over the drifting
// scenery and the pulsing "press start" text. It waits for the platform
// services, for a local player's Return or Start (player discovery), signs
// that player's gamer in, waits for the gamer's save, reports a few usage
// values, and leaves with a camera move and a fade to black: to the main
// menu, or into the playable intro for a gamer who has not finished it.
// Any platform service that stops sends it back to waiting for the
// services, and the player has to press start again.
//
// The camera moves (approach, drift, leave) are kept as offsets from the
// base position, the front end's background camera moved back. While the
// title lives, the camera node of the mesh "BackgroundTitle" (its "Cam"
// locator) placed there is the camera the scenery's layer
// "Main:GuiBackground" draws with; the leave gives the layer its camera
// back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformServices.h"

struct FeScreenArgument;
class IXAnalyticsManager;
class IXCamera;
class XMeshInstance;

class ScreenTitleHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kInvalidPeep = 100;
    static constexpr uint32_t kPulseFrames = 38;
    static constexpr uint32_t kLeaveFrames = 45;
    static constexpr float kLeaveFadeMs = 1500.0f;
    static constexpr uint32_t kDriftFrames = 300;

    ScreenTitleHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenTitleHandler() override;

    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static ScreenTitleHandler* GetInstance() { return c_pTheInstance; }
    static bool OnTitleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The title's own set-up (again when the player comes back from the
    // intro while the platform is down).
    void SetUp();
    // One frame (what a pump event runs).
    void Frame();
    void SetCameraOffset(const float afOffset[3]);
    // The camera node's instance (a new reference; null when there is none):
    // the front end's toys place themselves by it.
    XMeshInstance* GetCamera() const;
    // The leave: the camera's move out and the fade to black (what a
    // signed-in player's save wait ends in).
    void BeginLeave();

    // Testing and the front end's toys.
    enum State : uint32_t
    {
        kState_Idle,
        kState_WaitForServices,
        kState_WaitForStart,
        kState_WaitForPortal,
        kState_WaitForStorage,
        kState_WaitForSave,
        kState_Leaving,
        // Back from the playable intro: the main menu follows once the
        // way back's fades have ended.
        kState_BackFromIntro,
    };
    enum Camera : uint32_t
    {
        kCamera_Still,
        kCamera_Approach,
        kCamera_Drift,
        kCamera_Leave,
    };
    State GetState() const { return m_State; }
    Camera GetCameraMove() const { return m_Camera; }
    uint32_t GetPeep() const { return m_Peep; }
    const float* GetOffset() const { return m_afOffset; }
    const float* GetEndOffset() const { return m_afEndOffset; }
    const float* GetLookAt() const { return m_afLookAt; }
    float GetMoveFrames() const { return m_fMoveFrames; }
    uint32_t GetPulseFrame() const { return m_uPulseFrame; }
    uint32_t GetLogoStep() const { return m_uLogoStep; }
    bool IsSkippingStart() const { return m_bSkipStart; }

    // The pulse's colour at a pulse frame from the base colour: the first
    // byte 255, the others toward 255 by the square of the fold.
    static Gui::Colour PulseColour(const Gui::Colour& base, uint32_t uFrame);
    // "%02d:00" of the hour, one more from the half hour on (23:30 is 24).
    static std::string FormatPlayHour(int32_t nHour, int32_t nMinute);
    // The usage report's "GfxCard": the renderer's two card texts (vendor,
    // renderer) joined by a blank, either alone when the other is empty.
    static std::string JoinCardTexts(const char* pszFirst, const char* pszSecond);
    static std::string GraphicsCardText();
    // A machine value of the usage report for the gamer: when it is not
    // empty and differs from the value his save data holds under the key,
    // it is stored there and its report given (the value as the metric,
    // "PC_" and the key as the group); otherwise nothing.
    static std::vector<std::pair<std::string, std::string>> TakeNewSystemSpec(uint64_t uGamer, const char* pszKey,
                                                                              const char* pszValue);

    // Where the title reads the clock, draws its drift and reports its
    // usage values (tests fix them): seconds since 1970, the graphical
    // random draw in [0, 1], and the analytics manager. A null server time
    // asks the platform's services at sign-in; a null manager is the
    // application's.
    struct Links
    {
        int64_t (*pfnLocalTime)() = nullptr;
        int64_t (*pfnServerTime)() = nullptr;
        float (*pfnRandom)() = nullptr;
        IXAnalyticsManager* (*pfnAnalytics)() = nullptr;
    };
    static void SetLinks(const Links& links);

private:
    bool HandleTitleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void WaitForServices();
    void WaitForStart();
    void WaitForPortal();
    void WaitForStorage();
    void WaitForSave();
    void Leaving();
    bool SignIn();
    void ResetPlayers();
    void ReportUsage();
    // The server's time for the usage report; false when the services gave
    // none (no global hour is reported then).
    bool ServerTime(int64_t* pnSeconds) const;
    void GoToMainMenu();
    void StartIntro();
    static void OnGameStateChanged(void* pContext);

    void BeginDrift();
    void CameraApproach();
    void CameraDrift();
    void CameraLeave();
    void ApplyCamera();
    void StepLogo();
    // The scenery's set-up steps (again when the title is restored): the
    // camera, the smoke, the shadow light, the depth of field, the sky
    // light and the music.
    void SetUpScenery();
    void SetUpCamera();
    // The layer's own camera back, the camera node let go.
    void ReleaseCamera();

    static ScreenTitleHandler* c_pTheInstance;

    State m_State = kState_Idle;
    Camera m_Camera = kCamera_Still;
    XPlatform::Gamer m_Gamer;
    XPlatform::Gopher m_TimeRequest;
    uint32_t m_Peep = kInvalidPeep;
    float m_afBasePos[3] = {};
    // Where the background camera looked at set-up (the look-at point is
    // kept from it).
    float m_afBaseTarget[3] = {};
    XMeshInstance* m_pCamera = nullptr;     // one reference
    IXCamera* m_pView = nullptr;            // one reference: what the layer draws with
    IXCamera* m_pLayerCamera = nullptr;     // one reference: the layer's own
    float m_afOffset[3] = {};
    float m_afStartOffset[3] = {};
    float m_afEndOffset[3] = {};
    float m_afLookAt[3] = {};
    float m_afStartLookAt[3] = {};
    float m_afEndLookAt[3] = {};
    float m_afVelocity[3] = {};
    float m_afExtraOffset[3] = {};
    float m_fMoveFrames = 0.0f;
    float m_fFadeMs = 0.0f;
    uint32_t m_uPulseFrame = 0;
    Gui::Colour m_TitleColour;
    bool m_bIntroSceneSet = false;
    bool m_bSkipStart = false;
    bool m_bObserving = false;
    bool m_bForegroundHidden = false;
    int32_t m_nWaitFrames = 0;
    uint32_t m_uLogoStep = 0;
};
