// The HUD's native script functions: "Commentary", "CommentaryEx",
// "Subtitle", "ShowSpeechBubble" and "HideSpeechBubble", answered by the
// HUD manager while one exists (without it each fails with its "there is
// no HudMan instance" report).
#pragma once

namespace HudNatives
{
void Install(bool bInstall);
} // namespace HudNatives
