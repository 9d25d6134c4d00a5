// The engine's message objects. Every message is built in place in the
// message pool (MessagePool.h) and never destroyed one by one: it stays valid
// until the pool wraps round over it. A message must therefore be a plain
// record apart from its virtual table (the relay copies messages byte by
// byte), and its destructor is never run.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "xapp/MessagePool.h"

// Message ids.
enum : uint16_t
{
    kMsgTaskBirth = 64,
    kMsgTaskCheck = 65,
    kMsgTaskDeath = 66,
    kMsgWindowClose = 256,
    kMsgWindowShow = 257,
    kMsgWindowHide = 258,
    kMsgAppDeactivate = 259,
    kMsgAppActivate = 260,
    kMsgQuit = 512,
    kMsgToggleFullScreen = 513,
    kMsgKeyboard = 4096,
    kMsgKeyboardStatus = 4098,
    kMsgPadStatus = 4099,
    kMsgMouseStatus = 4100,
    kMsgJoystickButton = 4101,
    kMsgJoystickAxis = 4102,
    kMsgMouseEvent = 4103,
    kMsgJoystickPov = 4105,
    kMsgPointerEvent = 4106,
    kMsgAccelerometerEvent = 4107,
    kMsgBaseUser = 0x8000, // + the index of a registered message name
};

class Message
{
public:
    explicit Message(uint16_t uMsgId) : m_uMsgId(uMsgId) {}
    virtual ~Message() = default;
    virtual bool IsHandled() const { return false; }
    uint16_t GetMsgId() const { return m_uMsgId; }

protected:
    uint16_t m_uMsgId;
};

class TaskBirthMessage : public Message
{
public:
    explicit TaskBirthMessage(uint32_t uTaskId) : Message(kMsgTaskBirth), m_uTaskId(uTaskId) {}
    uint32_t GetTaskID() const { return m_uTaskId; }

private:
    uint32_t m_uTaskId;
};

class TaskCheckMessage : public Message
{
public:
    explicit TaskCheckMessage(uint32_t uTaskId) : Message(kMsgTaskCheck), m_uTaskId(uTaskId) {}
    uint32_t GetTaskID() const { return m_uTaskId; }
    bool IsHandled() const override { return m_bHandled != 0; }
    void SetHandled() { m_bHandled = 1; }

private:
    uint32_t m_uTaskId;
    uint8_t m_bHandled = 0;
};

class TaskDeathMessage : public Message
{
public:
    TaskDeathMessage() : Message(kMsgTaskDeath) {}
};

// Close, show, hide, deactivate and activate (256-260), quit (512) and the
// full-screen toggle (513); the value is the window system's parameter.
class WindowSystemEvent : public Message
{
public:
    WindowSystemEvent(uint16_t uMsgId, uint32_t uValue) : Message(uMsgId), m_uValue(uValue) {}
    uint32_t GetValue() const { return m_uValue; }

private:
    uint32_t m_uValue;
};

// A mouse event of the window: kind 0 move, 1 double click, 2 button down,
// 3 button up, 4 wheel (in notches).
class Win32MouseEvent : public Message
{
public:
    Win32MouseEvent() : Message(kMsgMouseEvent) {}
    uint32_t m_uKind = 0;
    uint32_t m_uButton = 0;
    int16_t m_nX = 0;
    int16_t m_nY = 0;
    uint8_t m_uKeyState = 0;
    float m_afValues[3] = {0.0f, 0.0f, 0.0f};
};

// Builds a message of type T in the pool; null when the pool has no pool
// buffer or the message cannot fit (both reported by the pool).
template <class T, class... Args>
T* QorNewMessage(Args&&... args)
{
    MessagePool* pPool = MessagePool::GetInstance();
    if (!pPool)
        return nullptr;
    void* pMemory = pPool->Allocate(sizeof(T));
    if (!pMemory)
        return nullptr;
    return new (pMemory) T(std::forward<Args>(args)...);
}
