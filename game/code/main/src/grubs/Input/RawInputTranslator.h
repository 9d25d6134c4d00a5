// The raw input translator: the service that turns the engine input
// service's messages (keys, mouse motion, buttons and wheel, pad buttons,
// axes and hat, device connection reports) into values of input sources.
//
// It owns the sources "Keyboard", "Mouse", "GamePad0" to "GamePad7" and
// "Pointer0" to "Pointer7" and keeps a mouse-driven pointer position in HUD
// units (y up), published in three systems: HUD, GUI-normalised (0..1) and
// world. Everything above reads only sources, so replays, the network and
// the computer player feed the same chain through sources of their own.
//
// Within one logical step the pointer delta and the wheel report the sum of
// the motion and wheel since the previous step, while positions follow every
// message.
//
// Buttons (keys, mouse buttons, pad buttons and hat directions) are latched
// between logical steps: a frame may deliver a press and its release before
// any step has read the source (a short tap at a low frame rate, or a fast
// frame that runs no step), so a change that would overwrite a value no step
// has seen waits for the next step instead. Each edge thus enters the
// logical step after it arrives, one edge a step, and what the steps read is
// what replays and the network record.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Input/InputSource.h"
#include "xapp/BaseTask.h"

// What the translator needs of the renderer and the HUD. The defaults: the
// game application's HUD area, the render manager's screen size, and HUD
// points taken as world points until the HUD translates them.
class RawInputTranslatorHooks
{
public:
    virtual ~RawInputTranslatorHooks() = default;
    // The HUD's width and height in HUD pixels.
    virtual void GetHudSize(float* pfWidth, float* pfHeight);
    // The screen's size in pixels.
    virtual void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight);
    // uCount points (x, y pairs) from HUD pixels to world positions.
    virtual void HudToWorldTranslate(uint32_t uCount, const float* pafHud, float* pafWorld);
};

class RawInputTranslator : public Service
{
    QOR_DECLARE_TASK_CLASS(RawInputTranslator, XServiceClass)

public:
    // The translator's sources; they add nothing but their class.
    class LocalSource : public InputSource
    {
    public:
        using InputSource::InputSource;
        const char* GetClassName() const override { return "RawInputTranslator::LocalSource"; }
    };

    static constexpr uint32_t kPadCount = 8;
    // The engine's input service numbers its devices in one list, the
    // keyboard 0 and the mouse 1, then the pads: pad messages carry that
    // device index. A pad the device manager gave a slot is the pad of
    // that number; otherwise pad number n is device kFirstPadDevice + n.
    static constexpr uint32_t kFirstPadDevice = 2;
    static constexpr uint32_t kPointerCount = 8;

    RawInputTranslator();
    ~RawInputTranslator() override;
    static RawInputTranslator* GetInstance() { return c_pTheInstance; }
    // Null restores the defaults; the hooks must outlive their use.
    static void SetHooks(RawInputTranslatorHooks* pHooks);

    int32_t LogicalUpdate(uint32_t uTime) override;
    // A logical step begins to read the sources: each latched button whose
    // value the previous step read takes its next waiting value, and every
    // value the step is about to read counts as seen. The input update calls
    // it before anything reads a source in the step.
    void BeginStep();
    int32_t GraphicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical | kUpdateFlagGraphical; }
    HRESULT HandleMessage(Message* pMsg) override;
    // Takes the input service's messages (nothing when it does not run).
    void SubscribeToInput();

    InputSource* GetKeyboardSource() const { return m_pKeyboard.Get(); }
    InputSource* GetMouseSource() const { return m_pMouse.Get(); }
    InputSource* GetPadSource(uint32_t uPad) const { return uPad < kPadCount ? m_apPads[uPad].Get() : nullptr; }
    InputSource* GetPointerSource(uint32_t uPointer) const
    {
        return uPointer < kPointerCount ? m_apPointers[uPointer].Get() : nullptr;
    }
    // Pointer position i in HUD pixels (x, y).
    const float* GetPointerPosition(uint32_t uPointer) const { return m_afPositions[uPointer % kPointerCount]; }
    float GetAccumulatedDeltaX() const { return m_fDeltaX; }
    float GetAccumulatedDeltaY() const { return m_fDeltaY; }
    float GetAccumulatedWheel() const { return m_fWheel; }

    // Set by the mouse options and the player data.
    float m_fMouseSensitivity = 1.0f;

private:
    enum eMouseAction
    {
        kMouseX,
        kMouseY,
        kMouseLeft,
        kMouseMiddle,
        kMouseRight,
        kMouseWheel,
        kMouseActionCount
    };
    enum ePointerAction
    {
        kHudPosX,
        kHudPosY,
        kGuiPosX,
        kGuiPosY,
        kWorldPosX,
        kWorldPosY,
        kDeltaX,
        kDeltaY,
        kPointerActionCount
    };

    // One latched button of a source: the values it still has to take, in
    // order, and whether a step has read the one it holds.
    struct Latch
    {
        static constexpr uint32_t kWaiting = 4;
        float afWaiting[kWaiting] = {};
        uint8_t uWaiting = 0;
        bool bSeen = true;
    };
    // The source's index among the latched ones (keyboard, mouse, pads), or
    // -1.
    int32_t LatchSlotOf(const InputSource* pSource) const;
    // Sets a button's value now, or queues it behind a value no step saw.
    void SetButton(InputSource* pSource, uint32_t uIndex, float fValue);
    // Forgets what a source's buttons still had to take (a reconnection
    // starts from a clean state).
    void ClearLatches(const InputSource* pSource);

    void OnKey(uint32_t uKey, bool bPressed);
    // The pad source of an engine device index (null for none): the pad
    // number is the slot the device manager assigned the device, or, for a
    // device without a slot, its place after the keyboard and mouse.
    InputSource* PadOfDevice(uint32_t uDevice) const;
    void OnStatus(InputSource* pSource, int32_t nStatus, int32_t nArgument);
    void OnPadButton(uint32_t uDevice, uint32_t uButton, bool bPressed);
    void OnPadAxis(uint32_t uDevice, uint32_t uAxis, float fValue);
    void OnPadHat(uint32_t uDevice, uint32_t uDirection);
    void OnMouse(const Message* pMsg);
    void SetMouse(int32_t nAction, float fValue);
    void SetPointers(int32_t nAction, float fValue);
    void PublishWorldPosition();

    QorPtr<InputDevice> m_pPointerDevice;
    QorPtr<InputSource> m_pKeyboard;
    int32_t m_anMouseActions[kMouseActionCount];
    QorPtr<InputSource> m_pMouse;
    QorPtr<InputSource> m_apPads[kPadCount];
    int32_t m_anPointerActions[kPointerActionCount];
    QorPtr<InputSource> m_apPointers[kPointerCount];
    float m_afPositions[kPointerCount][2] = {};
    float m_fDeltaX = 0.0f;
    float m_fDeltaY = 0.0f;
    float m_fWheel = 0.0f;
    MessageHandler m_InputNode;
    static constexpr uint32_t kLatchedSources = 2 + kPadCount;
    std::vector<Latch> m_aLatches[kLatchedSources];
    // Some latch holds a value no step saw, or values waiting.
    bool m_bLatchesPending = false;

    static RawInputTranslator* c_pTheInstance;
};
