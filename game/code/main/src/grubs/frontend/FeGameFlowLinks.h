// The game flow's questions to the platform, the movies and the players,
// answered by the game program's own subsystems: the platform bridge's
// matron, login bridge, portal and confab, the application's movie
// manager, the user manager and the players' presence. The other rows keep
// the flow's own answers, which go to the entry points the units install.
// The front end's unit installs it for the program's run.
#pragma once

#include "grubs/framework/GameFlowHooks.h"
#include "xplatform/XPlatformResult.h"

class FeGameFlowLinks : public GameFlowHooks
{
public:
    // A platform service's result as the flow counts it: pending while it
    // opens, running, else failed (ended, or never opened).
    static int32_t FlowResult(XPlatform::Result uResult);

    int32_t GetMatronResult() override;
    bool IsSignedIn() override;
    int32_t GetLoginBridgeResult() override;
    bool HasPortal() override;
    int32_t GetPortalResult() override;
    bool IsPortalActive() override;
    bool IsConfabValid() override;
    void EnterFrontEndPresence() override;
    bool IsMoviePlaying() override;
    bool IsMovieSkippable() override;
    bool IsFrontEndViewStill() override;
    bool IsFrontEndViewStillButToys() override;
    void UsersTerm() override;
};

// Installs the links as the flow's hooks (false: the flow's defaults).
void FeInstallGameFlowLinks(bool bInstall);
