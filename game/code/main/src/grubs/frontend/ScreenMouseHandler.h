// The mouse screen, which sets the screen user's mouse sensitivity in 11
// levels (heard at once, saved on leaving), and the PC controls menu, which
// keeps the pad controls out of reach while no game pad is present.
#pragma once

#include <cstdint>

#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenMouseHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kLevels = 11;
    static constexpr uint32_t kDefaultLevel = 5;
    // A mouse delta is multiplied by the level's value.
    static const float kMouseSensitivityLevels[kLevels];

    ScreenMouseHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenMouseHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnMouseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // The first level whose value lies within 0.00001 of the value, else
    // the default level.
    static uint32_t FindLevel(float fValue);

    uint32_t GetLevel() const { return m_Level; }
    bool IsLeaving() const { return m_bLeaving; }

private:
    void ShowLevel();
    void Decrease();
    void Increase();
    void AcceptAndLeave(uint32_t uUser);

    uint32_t m_Level = kDefaultLevel;
    uint32_t m_EntryLevel = kDefaultLevel;
    bool m_bLeaving = false;
};

class ScreenPCControlsHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kPadSources = 8;

    ScreenPCControlsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenPCControlsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnPCControlsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // Any of the sources "GamePad0" to "GamePad7" is registered and connected.
    static bool IsPadPresent();

private:
    void DisablePadButton();
};
