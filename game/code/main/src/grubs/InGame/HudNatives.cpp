/*
 * Answers five script calls: each handler reads its arguments from the script stack by hashed name
 * and passes them to the HUD manager. Install hooks the rows of one table into the script layer,
 * or clears them again, and every row pairs a handler with the same presence test. The handlers
 * use the manager's instance without a null test of their own, so they rely on that presence test
 * having passed. A failed read returns its error before the HUD is touched.
 */
#include "grubs/InGame/HudNatives.h"

#include "grubs/InGame/HudMan.h"
#include "script/ScriptNatives.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"

namespace
{
using Script::Stack;

uint32_t Key(const char* pszName)
{
    return Script::Token::CalcHash(pszName);
}

bool HudPresent()
{
    return HudMan::GetInstance() != nullptr;
}

HRESULT Commentary(Stack& s)
{
    const char* pszMessage = nullptr;
    const HRESULT hr = s[Key("message")].GetText(&pszMessage);
    if (XFAILED(hr))
        return hr;
    HudMan::GetInstance()->ShowCommentary(pszMessage, false, false);
    return S_OK;
}

HRESULT CommentaryEx(Stack& s)
{
    const char* pszMessage = nullptr;
    uint32_t uMs = 0;
    HRESULT hr = s[Key("message")].GetText(&pszMessage);
    // Read only after the message succeeded, so that hr keeps the first failure.
    if (XSUCCEEDED(hr))
        hr = s[Key("display_time")].GetUint(&uMs);
    if (XFAILED(hr))
        return hr;
    HudMan::GetInstance()->ShowCommentaryTimed(pszMessage, uMs, false, false);
    return S_OK;
}

HRESULT Subtitle(Stack& s)
{
    const char* pszMessage = nullptr;
    const HRESULT hr = s[Key("message")].GetText(&pszMessage);
    if (XFAILED(hr))
        return hr;
    HudMan::GetInstance()->ShowSubtitle(pszMessage, 0, false, false, false);
    return S_OK;
}

HRESULT ShowSpeechBubble(Stack& s)
{
    static const char* const c_apszPositions[] = {"Above", "Below", "Left", "Right"};
    float x = 0.0f, y = 0.0f, fMaxWidth = 0.0f;
    const char* pszTextId = nullptr;
    uint32_t uPreferred = 0;
    bool bKeep = false, bStem = false, bScreen = false;
    HRESULT hr = s[Key("x")].GetFloat(&x);
    if (XSUCCEEDED(hr))
        hr = s[Key("y")].GetFloat(&y);
    if (XSUCCEEDED(hr))
        hr = s[Key("text_id")].GetText(&pszTextId);
    // The 4 is the length of c_apszPositions and must change with it.
    if (XSUCCEEDED(hr))
        hr = s[Key("preferred_pos")].GetUint(&uPreferred, c_apszPositions, 4);
    if (XSUCCEEDED(hr))
        hr = s[Key("keep_on_screen")].GetBool(&bKeep);
    if (XSUCCEEDED(hr))
        hr = s[Key("show_stem")].GetBool(&bStem);
    if (XSUCCEEDED(hr))
        hr = s[Key("pos_is_in_screen_coords")].GetBool(&bScreen);
    if (XSUCCEEDED(hr))
        hr = s[Key("MaximumWidth")].GetFloat(&fMaxWidth);
    if (XFAILED(hr))
        return hr;
    // Exactly one of 1 (world position) and 2 (screen position) is set, and the options add to it.
    // A world position with both keep and stem gives 1 + 4 + 8 = 13.
    const uint32_t uFlags = (bScreen ? 2u : 1u) + (bKeep ? 4u : 0u) + (bStem ? 8u : 0u);
    const int32_t nId = HudMan::GetInstance()->ShowSpeechBubble(pszTextId, x, y, uFlags, uPreferred, fMaxWidth);
    // The id goes back on the stack under the same name from which HideSpeechBubble reads it.
    return s[Key("id")].SetUint(static_cast<uint32_t>(nId));
}

HRESULT HideSpeechBubble(Stack& s)
{
    uint32_t uId = 0;
    const HRESULT hr = s[Key("id")].GetUint(&uId);
    if (XFAILED(hr))
        return hr;
    HudMan::GetInstance()->HideSpeechBubble(uId);
    return S_OK;
}

struct Row
{
    const char* pszName;
    Script::NativeHook hook;
};

// Static storage matters here, because Install hands out the addresses of these hooks.
const Row c_aRows[] = {
    {"Commentary", {&HudPresent, &Commentary}},
    {"CommentaryEx", {&HudPresent, &CommentaryEx}},
    {"Subtitle", {&HudPresent, &Subtitle}},
    {"ShowSpeechBubble", {&HudPresent, &ShowSpeechBubble}},
    {"HideSpeechBubble", {&HudPresent, &HideSpeechBubble}},
};
} // namespace

namespace HudNatives
{
void Install(bool bInstall)
{
    for (const Row& r : c_aRows)
        Script::SetNativeHook(r.pszName, bInstall ? &r.hook : nullptr);
}
} // namespace HudNatives
