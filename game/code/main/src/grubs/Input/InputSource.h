// Sources and targets of the input chain.
//
// A source is one live set of float values over a device (one per action):
// a keyboard, a pad, a pointer, or a feed such as a replay, the network or
// the computer player. Feeders write it; mappers read it. It also carries the
// device's connection state and the events that a change of it raises.
//
// A target receives a player's channel values (replay recording, online
// transmission).
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class InputDevice;

class InputSource : public QorAutoObject
{
public:
    // Connection states reported by feeders: 0 present, 2 not connected (the
    // start), 3 reassigned (transient: it leaves 0 and keeps the argument);
    // other values count as not connected.
    static constexpr int32_t kStatus_Connected = 0;
    static constexpr int32_t kStatus_Disconnected = 2;
    static constexpr int32_t kStatus_Reassigned = 3;

    InputSource(const char* pszName, InputDevice* pDevice);
    ~InputSource() override;

    // The run-time class of the source's feeder.
    virtual const char* GetClassName() const { return "InputSource"; }

    InputDevice* GetDevice() const { return m_Device.Get(); }
    const XString& GetName() const { return m_Name; }
    uint32_t GetValueCount() const { return static_cast<uint32_t>(m_Values.size()); }

    // An index outside the device's actions is reported; the read gives 0.0
    // and the write is ignored.
    float GetValue(uint32_t uIndex) const
    {
        if (uIndex < m_Values.size())
            return m_Values[uIndex];
        return OutOfRange(uIndex);
    }
    // A value that differs moves the value epoch.
    void SetValue(uint32_t uIndex, float fValue);
    // A counter that moves whenever something a binder's values depend on
    // may have changed: a source value, a binder's table, the source a leaf
    // reads, a channel's block. Holders of evaluated values compare it to
    // know whether theirs are still good.
    static uint32_t GetValueEpoch();
    static void BumpValueEpoch();
    // The epoch's recent steps: for the step that moved the epoch to
    // uEpoch, the address of the one source value it changed; null when
    // that step was anything else (a bump) or is no longer kept. Holders
    // that saw an earlier epoch re-evaluate only what reads those values.
    static constexpr uint32_t kChangeLogSize = 64;
    static const float* GetChangedValue(uint32_t uEpoch);
    // The values, one per action; the array stays where it is for the
    // source's life.
    const float* GetValues() const { return m_Values.data(); }

    int32_t GetStatus() const { return m_nStatus; }
    int32_t GetChangeCount() const { return m_nChangeCount; }
    bool IsConnected() const { return m_bConnected; }

    // A connection report from the feeder (see the states above).
    void SetStatus(int32_t nStatus, int32_t nArgument);
    // Copies (connected, changed, argument), then clears the pending and
    // changed flags and the argument; the pending flag as it was.
    bool TakeEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument);
    // Stores the connected flag; after an earlier report a different value
    // marks a change. Always leaves an event pending.
    void SetConnected(bool bConnected);

private:
    float OutOfRange(uint32_t uIndex) const;

    XString m_Name;
    QorPtr<InputDevice> m_Device;
    int32_t m_nStatus = kStatus_Disconnected;
    int32_t m_nChangeCount = 1;
    std::vector<float> m_Values;
    bool m_bConnected = false;
    bool m_bPending = false;
    bool m_bChanged = false;
    int32_t m_nArgument = -1;
};

class InputTarget : public QorAutoObject
{
public:
    // One channel's value of the player the target is attached to.
    virtual void SetInput(int32_t nChannel, float fValue) {}
};
