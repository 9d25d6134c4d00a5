// The translator fed by real SDL events: keys, the mouse and a virtual pad go
// through the window's event pump, the engine's devices and input service,
// and arrive as source values.
#include <SDL.h>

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
    Frame();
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
    Frame();
    EXPECT_EQ(Value(pKeyboard, "NumPadEnter"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "Up"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "Delete"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "e"), 1.0f);
    PushKey(SDL_SCANCODE_UP, false);
    Frame();
    EXPECT_EQ(Value(pKeyboard, "Up"), 0.0f);
    EXPECT_TRUE(InputSystem::IsActionDown("NumPadEnter"));

    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushMouseMotion(10, 0);
    Frame();
    EXPECT_EQ(Value(pMouse, "MouseRight"), 1.0f);
    EXPECT_EQ(Value(pMouse, "MouseX"), 10.0f);
    EXPECT_EQ(m_pTranslator->GetPointerPosition(0)[0], 245.0f); // 480 / 960 per count

    SetButton(nPad, SDL_CONTROLLER_BUTTON_A, true);
    SetButton(nPad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    SetAxis(nPad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Frame();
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
    Frame();
    EXPECT_EQ(Value(m_pTranslator->GetPadSource(3), "B"), 1.0f);
    EXPECT_EQ(Value(pPad, "B"), 0.0f);
    pDevice->FreeSlot();
    SetButton(nPad, SDL_CONTROLLER_BUTTON_B, false);
    Frame();

    // Through the default bindings of pad number 0.
    QorPtr<InputBinder> pBinder(new InputBinder);
    UserMan::SetDefaultBindings(0, nullptr, pBinder.Get());
    float f = 0.0f;
    EXPECT_EQ(pBinder->GetValueByName("Fire", &f), S_OK);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(pBinder->GetValueByName("EquipPanel", &f), S_OK);
    EXPECT_EQ(f, 1.0f); // the mouse's right button
}
