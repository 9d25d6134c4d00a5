// Signals and slots: one-to-many notification with automatic disconnection.
//
// A signal keeps its connections (receiver, member function) in connection
// order and calls them all on Emit. Receivers derive from has_slots, which
// remembers the signals they are connected to, so that destroying either side
// breaks the connections. Everything takes a threading policy; the engine
// uses only single_threaded, whose lock and unlock do nothing.
//
//     struct Listener : sigslot::has_slots<>
//     {
//         void OnAdded(uint32_t uId);
//     };
//     sigslot::signal1<uint32_t> ClassAdded;
//     ClassAdded.Connect(&listener, &Listener::OnAdded);
//     ClassAdded.Emit(7);
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <set>

namespace sigslot
{
class single_threaded
{
public:
    virtual ~single_threaded() = default;
    virtual void lock() {}
    virtual void unlock() {}
};

template <class mt_policy>
class lock_block
{
public:
    explicit lock_block(mt_policy* pPolicy) : m_pPolicy(pPolicy) { m_pPolicy->lock(); }
    ~lock_block() { m_pPolicy->unlock(); }
    lock_block(const lock_block&) = delete;
    lock_block& operator=(const lock_block&) = delete;

private:
    mt_policy* m_pPolicy;
};

template <class mt_policy>
class has_slots;

template <class mt_policy>
class _signal_base : public mt_policy
{
public:
    // Removes every connection to the receiver (being destroyed), without
    // touching the receiver's own set.
    virtual void DropSlotOwner(has_slots<mt_policy>* pSlot) = 0;
    // Repeats every connection of pOld for pNew (a copied receiver).
    virtual void CopySlotOwner(const has_slots<mt_policy>* pOld, has_slots<mt_policy>* pNew) = 0;
};

template <class mt_policy = single_threaded>
class has_slots : public mt_policy
{
public:
    has_slots() = default;
    has_slots(const has_slots& other) : mt_policy()
    {
        lock_block<mt_policy> lock(this);
        for (_signal_base<mt_policy>* pSender : other.m_Senders)
        {
            pSender->CopySlotOwner(&other, this);
            m_Senders.insert(pSender);
        }
    }
    has_slots& operator=(const has_slots&) = delete;
    ~has_slots() override { DisconnectAllSenders(); }

    void AddSender(_signal_base<mt_policy>* pSender)
    {
        lock_block<mt_policy> lock(this);
        m_Senders.insert(pSender);
    }
    void RemoveSender(_signal_base<mt_policy>* pSender)
    {
        lock_block<mt_policy> lock(this);
        m_Senders.erase(pSender);
    }
    void DisconnectAllSenders()
    {
        lock_block<mt_policy> lock(this);
        for (_signal_base<mt_policy>* pSender : m_Senders)
            pSender->DropSlotOwner(this);
        m_Senders.clear();
    }
    size_t GetSenderCount() const { return m_Senders.size(); }
    bool IsConnectedTo(const _signal_base<mt_policy>* pSender) const
    {
        return m_Senders.count(const_cast<_signal_base<mt_policy>*>(pSender)) != 0;
    }

private:
    std::set<_signal_base<mt_policy>*> m_Senders;
};

// The receiver whose has_slots part is pNewDest. The new receiver is still
// being constructed when its connections are copied, so it cannot be reached
// by a checked down-cast yet; its has_slots part sits at the same offset as
// in the existing receiver of the same type.
template <class dest_type, class mt_policy>
dest_type* ReceiverOf(dest_type* pExisting, has_slots<mt_policy>* pNewDest)
{
    const std::ptrdiff_t nOffset = reinterpret_cast<char*>(static_cast<has_slots<mt_policy>*>(pExisting)) -
                                   reinterpret_cast<char*>(pExisting);
    return reinterpret_cast<dest_type*>(reinterpret_cast<char*>(pNewDest) - nOffset);
}

template <class mt_policy>
class _connection_base0
{
public:
    virtual ~_connection_base0() = default;
    virtual has_slots<mt_policy>* GetDestination() const = 0;
    virtual void Invoke() = 0;
    virtual _connection_base0* Clone() = 0;
    virtual _connection_base0* CloneFor(has_slots<mt_policy>* pNewDest) = 0;
};

template <class arg1_type, class mt_policy>
class _connection_base1
{
public:
    virtual ~_connection_base1() = default;
    virtual has_slots<mt_policy>* GetDestination() const = 0;
    virtual void Invoke(arg1_type a1) = 0;
    virtual _connection_base1* Clone() = 0;
    virtual _connection_base1* CloneFor(has_slots<mt_policy>* pNewDest) = 0;
};

template <class dest_type, class mt_policy>
class _connection0 : public _connection_base0<mt_policy>
{
public:
    _connection0(dest_type* pObject, void (dest_type::*pMemFun)()) : m_pObject(pObject), m_pMemFun(pMemFun) {}
    has_slots<mt_policy>* GetDestination() const override { return m_pObject; }
    void Invoke() override { (m_pObject->*m_pMemFun)(); }
    _connection_base0<mt_policy>* Clone() override { return new _connection0(*this); }
    _connection_base0<mt_policy>* CloneFor(has_slots<mt_policy>* pNewDest) override
    {
        return new _connection0(ReceiverOf<dest_type>(m_pObject, pNewDest), m_pMemFun);
    }

private:
    dest_type* m_pObject;
    void (dest_type::*m_pMemFun)();
};

template <class dest_type, class arg1_type, class mt_policy>
class _connection1 : public _connection_base1<arg1_type, mt_policy>
{
public:
    _connection1(dest_type* pObject, void (dest_type::*pMemFun)(arg1_type)) : m_pObject(pObject), m_pMemFun(pMemFun)
    {
    }
    has_slots<mt_policy>* GetDestination() const override { return m_pObject; }
    void Invoke(arg1_type a1) override { (m_pObject->*m_pMemFun)(a1); }
    _connection_base1<arg1_type, mt_policy>* Clone() override { return new _connection1(*this); }
    _connection_base1<arg1_type, mt_policy>* CloneFor(has_slots<mt_policy>* pNewDest) override
    {
        return new _connection1(ReceiverOf<dest_type>(m_pObject, pNewDest), m_pMemFun);
    }

private:
    dest_type* m_pObject;
    void (dest_type::*m_pMemFun)(arg1_type);
};

// The state shared by signals of every arity: the connection list.
template <class connection_base, class mt_policy>
class _signal_base_n : public _signal_base<mt_policy>
{
public:
    _signal_base_n() = default;
    _signal_base_n(const _signal_base_n& other) : _signal_base<mt_policy>()
    {
        lock_block<mt_policy> lock(this);
        for (connection_base* pConn : other.m_Connected)
        {
            pConn->GetDestination()->AddSender(this);
            m_Connected.push_back(pConn->Clone());
        }
    }
    _signal_base_n& operator=(const _signal_base_n&) = delete;
    ~_signal_base_n() override { DisconnectAll(); }

    bool IsEmpty() const { return m_Connected.empty(); }
    size_t GetConnectionCount() const { return m_Connected.size(); }

    void DisconnectAll()
    {
        lock_block<mt_policy> lock(this);
        while (!m_Connected.empty())
        {
            connection_base* pConn = m_Connected.front();
            m_Connected.pop_front();
            pConn->GetDestination()->RemoveSender(this);
            delete pConn;
        }
    }

    void DropSlotOwner(has_slots<mt_policy>* pSlot) override
    {
        lock_block<mt_policy> lock(this);
        for (auto it = m_Connected.begin(); it != m_Connected.end();)
        {
            if ((*it)->GetDestination() == pSlot)
            {
                delete *it;
                it = m_Connected.erase(it);
            }
            else
                ++it;
        }
    }

    void CopySlotOwner(const has_slots<mt_policy>* pOld, has_slots<mt_policy>* pNew) override
    {
        lock_block<mt_policy> lock(this);
        // Only the connections present before the copy are repeated.
        const size_t n = m_Connected.size();
        auto it = m_Connected.begin();
        for (size_t i = 0; i < n; ++i, ++it)
            if ((*it)->GetDestination() == pOld)
                m_Connected.push_back((*it)->CloneFor(pNew));
    }

protected:
    // Calls fn on each connection in order; the next one is taken before the
    // current one runs, so a slot may disconnect itself.
    template <class Fn>
    void ForEach(Fn fn)
    {
        lock_block<mt_policy> lock(this);
        for (auto it = m_Connected.begin(); it != m_Connected.end();)
        {
            auto itNext = std::next(it);
            fn(*it);
            it = itNext;
        }
    }

    std::list<connection_base*> m_Connected;
};

template <class mt_policy = single_threaded>
class signal0 : public _signal_base_n<_connection_base0<mt_policy>, mt_policy>
{
public:
    template <class dest_type>
    void Connect(dest_type* pClass, void (dest_type::*pMemFun)())
    {
        lock_block<mt_policy> lock(this);
        this->m_Connected.push_back(new _connection0<dest_type, mt_policy>(pClass, pMemFun));
        pClass->AddSender(this);
    }
    void Emit()
    {
        this->ForEach([](_connection_base0<mt_policy>* pConn) { pConn->Invoke(); });
    }
    void operator()() { Emit(); }
};

template <class arg1_type, class mt_policy = single_threaded>
class signal1 : public _signal_base_n<_connection_base1<arg1_type, mt_policy>, mt_policy>
{
public:
    template <class dest_type>
    void Connect(dest_type* pClass, void (dest_type::*pMemFun)(arg1_type))
    {
        lock_block<mt_policy> lock(this);
        this->m_Connected.push_back(new _connection1<dest_type, arg1_type, mt_policy>(pClass, pMemFun));
        pClass->AddSender(this);
    }
    void Emit(arg1_type a1)
    {
        this->ForEach([&a1](_connection_base1<arg1_type, mt_policy>* pConn) { pConn->Invoke(a1); });
    }
    void operator()(arg1_type a1) { Emit(a1); }
};
} // namespace sigslot
