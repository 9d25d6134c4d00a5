// The translator fed by real SDL events: keys, the mouse and a virtual pad go
// through the window's event pump, the engine's devices and input service,
// and arrive as source values.
#include <SDL.h>

#include <functional>

#include "InputTestSupport.h"
#include "TranslatorFixture.h"
#include "grubs/Input/InputMapper.h"
#include "input/IQorInputDevice.h"
#include "input/InputService.h"
#include "input/QorInputDeviceManager.h"
#include "xapp/TaskManager.h"

namespace
{
class RawInputTranslatorSdlTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        if (IsSkipped())
            return;
        Script::Datum::Init();
        InputSystem::Init();
        UserMan::RegisterChannels();
        RawInputTranslator::SetHooks(&m_Hooks);
        m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pTm->AddRef();
        ASSERT_EQ(m_pTm->Init(), S_OK);
        m_pService = QorNewTask<InputService>();
        m_pService->AddRef();
        ASSERT_NE(m_pTm->AddTask(m_pService), kTaskIdInvalid);
        // The translator's birth subscribes it to the input service.
        m_pTranslator = QorNewTask<RawInputTranslator>();
        m_pTranslator->AddRef();
        ASSERT_NE(m_pTm->AddTask(m_pTranslator), kTaskIdInvalid);
    }
    void TearDown() override
    {
        if (m_pTm)
        {
            m_pTm->RemoveAllTasks();
            m_pTranslator->Release();
            m_pService->Release();
            m_pTm->Shutdown();
            m_pTm->Release();
            RawInputTranslator::SetHooks(nullptr);
            InputSystem::Clear();
            Script::Datum::Term();
        }
        InputFixture::TearDown();
    }
    void Frame()
    {
        Pump();
        m_pService->Poll();
    }
    // A frame that runs a logical step after its input, as the game's do at
    // their usual rate.
    void FrameAndStep()
    {
        Frame();
        m_pTranslator->BeginStep();
    }
    float Value(InputSource* pSource, const char* pszAction)
    {
        const int32_t nIndex = pSource->GetDevice()->FindActionIndex(pszAction);
        EXPECT_GE(nIndex, 0) << pszAction;
        return nIndex < 0 ? -999.0f : pSource->GetValue(static_cast<uint32_t>(nIndex));
    }

    TestTranslatorHooks m_Hooks;
    TaskManager* m_pTm = nullptr;
    InputService* m_pService = nullptr;
    RawInputTranslator* m_pTranslator = nullptr;
};
} // namespace

TEST_F(RawInputTranslatorSdlTest, KeysMouseAndPadReachTheSources)
{
    int32_t nPad = AttachPad();
    Frame();
    // The service's devices were made before the pad came.
    m_pService->ReleaseDeviceManager();
    Pump();
    ASSERT_EQ(m_pService->CreateDeviceManager(), S_OK);
    FrameAndStep();
    InputSource* pKeyboard = m_pTranslator->GetKeyboardSource();
    InputSource* pMouse = m_pTranslator->GetMouseSource();
    InputSource* pPad = m_pTranslator->GetPadSource(0);
    EXPECT_TRUE(pKeyboard->IsConnected());
    EXPECT_TRUE(pPad->IsConnected());

    // Extended keys arrive with their scan codes, which the keyboard
    // description uses as its codes.
    PushKey(SDL_SCANCODE_KP_ENTER, true);
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_DELETE, true);
    PushKey(SDL_SCANCODE_E, true);
    FrameAndStep();
    EXPECT_EQ(Value(pKeyboard, "NumPadEnter"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "Up"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "Delete"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "e"), 1.0f);
    PushKey(SDL_SCANCODE_UP, false);
    FrameAndStep();
    EXPECT_EQ(Value(pKeyboard, "Up"), 0.0f);
    EXPECT_TRUE(InputSystem::IsActionDown("NumPadEnter"));

    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushMouseMotion(10, 0);
    FrameAndStep();
    EXPECT_EQ(Value(pMouse, "MouseRight"), 1.0f);
    EXPECT_EQ(Value(pMouse, "MouseX"), 10.0f);
    EXPECT_EQ(m_pTranslator->GetPointerPosition(0)[0], 245.0f); // 480 / 960 per count

    SetButton(nPad, SDL_CONTROLLER_BUTTON_A, true);
    SetButton(nPad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    SetAxis(nPad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    FrameAndStep();
    EXPECT_EQ(Value(pPad, "A"), 1.0f);
    EXPECT_EQ(Value(pPad, "DpadLeft"), 1.0f);
    EXPECT_FLOAT_EQ(Value(pPad, "LeftX"), 1.0f);
    EXPECT_EQ(Value(m_pTranslator->GetPadSource(1), "A"), 0.0f);

    // A pad the device manager gives a slot is the pad of that number.
    IQorInputDeviceManager* pManager = m_pService->GetDeviceManager();
    uint32_t uCount = 0;
    pManager->GetConnectedDevices(&uCount);
    ASSERT_GT(uCount, RawInputTranslator::kFirstPadDevice);
    IQorInputDevice* pDevice = pManager->GetConnectedDevice(RawInputTranslator::kFirstPadDevice);
    ASSERT_NE(pDevice, nullptr);
    pDevice->SetSlot(3);
    SetButton(nPad, SDL_CONTROLLER_BUTTON_B, true);
    FrameAndStep();
    EXPECT_EQ(Value(m_pTranslator->GetPadSource(3), "B"), 1.0f);
    EXPECT_EQ(Value(pPad, "B"), 0.0f);
    pDevice->FreeSlot();
    SetButton(nPad, SDL_CONTROLLER_BUTTON_B, false);
    FrameAndStep();

    // Through the default bindings of pad number 0.
    QorPtr<InputBinder> pBinder(new InputBinder);
    UserMan::SetDefaultBindings(0, nullptr, pBinder.Get());
    float f = 0.0f;
    EXPECT_EQ(pBinder->GetValueByName("Fire", &f), S_OK);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(pBinder->GetValueByName("EquipPanel", &f), S_OK);
    EXPECT_EQ(f, 1.0f); // the mouse's right button
}

// A tap the window system reports whole between two frames (a short press at
// a low frame rate), a press and release in two frames that run no logical
// step between them, and a double tap inside one frame: each press reaches
// one logical step of the channel, its release the next, for a key, a mouse
// button and a pad button alike.
TEST_F(RawInputTranslatorSdlTest, EveryPressReachesALogicalStepOfItsChannelHoweverShort)
{
    const int32_t nPad = AttachPad();
    Frame();
    m_pService->ReleaseDeviceManager();
    Pump();
    ASSERT_EQ(m_pService->CreateDeviceManager(), S_OK);
    Frame();
    QorPtr<InputBinder> pBinder(new InputBinder);
    UserMan::SetDefaultBindings(0, nullptr, pBinder.Get());
    // A frame with no new input running one logical step that reads the
    // channel, as the input update does.
    auto step = [&](const char* pszChannel) {
        Frame();
        m_pTranslator->BeginStep();
        float f = -1.0f;
        EXPECT_EQ(pBinder->GetValueByName(pszChannel, &f), S_OK);
        return f;
    };
    struct Case
    {
        const char* pszDevice;
        const char* pszChannel;
        std::function<void(bool)> push;
        // A buffered device hands on every edge; a pad's reading holds at
        // most one press a frame.
        bool bEveryEdge;
    };
    const Case aCases[] = {
        {"key", "Select", [](bool bDown) { PushKey(SDL_SCANCODE_RETURN, bDown); }, true},
        {"mouse button", "EquipPanel", [](bool bDown) { PushMouseButton(SDL_BUTTON_RIGHT, bDown); }, true},
        // A pad's buttons are read as a state each frame: the press and the
        // release come with two pumps of the queue before the device reads.
        {"pad button", "Fire", [nPad](bool bDown) {
             SetButton(nPad, SDL_CONTROLLER_BUTTON_A, bDown);
             Pump();
         },
         false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszDevice);
        c.push(true);
        c.push(false);
        EXPECT_EQ(step(c.pszChannel), 1.0f) << "a tap inside one frame";
        EXPECT_EQ(step(c.pszChannel), 0.0f);
        EXPECT_EQ(step(c.pszChannel), 0.0f);

        c.push(true);
        Frame();
        c.push(false);
        Frame();
        EXPECT_EQ(step(c.pszChannel), 1.0f) << "a tap over two frames without a step";
        EXPECT_EQ(step(c.pszChannel), 0.0f);

        c.push(true);
        c.push(false);
        c.push(true);
        c.push(false);
        EXPECT_EQ(step(c.pszChannel), 1.0f) << "a double tap inside one frame";
        EXPECT_EQ(step(c.pszChannel), 0.0f);
        EXPECT_EQ(step(c.pszChannel), c.bEveryEdge ? 1.0f : 0.0f);
        EXPECT_EQ(step(c.pszChannel), 0.0f);

        // A held button goes on being read, and its release, once a step
        // has seen the press, reaches the next step.
        c.push(true);
        EXPECT_EQ(step(c.pszChannel), 1.0f);
        EXPECT_EQ(step(c.pszChannel), 1.0f);
        c.push(false);
        EXPECT_EQ(step(c.pszChannel), 0.0f) << "a release after a step saw the press";
    }
}

// A held aim key is full input on every logical step however the steps fall
// among the frames (three steps in one frame at a low frame rate, a frame
// that runs none at a high one), for the 45 steps of a 1.5 s hold, and its
// release reaches the next step: Up aims up (+1), Down down (-1).
TEST_F(RawInputTranslatorSdlTest, AHeldAimKeyIsFullInputOnEveryStepOfItsHold)
{
    Frame();
    QorPtr<InputBinder> pBinder(new InputBinder);
    UserMan::SetDefaultBindings(0, nullptr, pBinder.Get());
    const auto read = [&] {
        m_pTranslator->BeginStep();
        float f = -9.0f;
        EXPECT_EQ(pBinder->GetValueByName("AimUpDown", &f), S_OK);
        return f;
    };
    for (const auto& [eKey, fFull] : {std::pair{SDL_SCANCODE_UP, 1.0f}, std::pair{SDL_SCANCODE_DOWN, -1.0f}})
    {
        SCOPED_TRACE(fFull);
        PushKey(eKey, true);
        uint32_t uSteps = 0, uFull = 0;
        // Frames that run 1, 3, 0 and 2 steps in turn.
        for (uint32_t uFrame = 0; uSteps < 45; ++uFrame)
        {
            Frame();
            for (uint32_t s = 0; s < (uFrame * 3 + 1) % 4 && uSteps < 45; ++s, ++uSteps)
                uFull += read() == fFull ? 1u : 0u;
        }
        EXPECT_EQ(uFull, 45u);
        PushKey(eKey, false);
        Frame();
        EXPECT_EQ(read(), 0.0f);
        EXPECT_EQ(read(), 0.0f);
    }
}
