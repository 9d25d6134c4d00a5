// The message switch: two queues of whole data pages between the game-side
// methods on the main thread and the platform target on the worker thread.
//
// A page changes hands whole: while it waits in a pipe, the pipe holds its
// only reference, and its sender never touches it again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/ObjectImpl.h"
#include "xplatform/Impl/TargetImpl.h"
#include "xplatform/XPlatformResult.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class DataDictImpl;
class DataSizeImpl;

// A ring of page pointers under a spin lock held for one push or pop. An
// empty slot is null: the pipe is empty when the slot at the head is null
// and full when the slot at the tail is not. The ring only grows, by 256
// slots at a time, inserted at the tail so that the order is kept.
class Pipe
{
public:
    static constexpr uint32_t kGrowth = 256;

    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // Releases pages still queued.
    ~Pipe();

    // Reports "(*DataPage)->GetRefs() == 1" unless the handle holds the
    // page's only reference; the reference moves into the pipe and the
    // handle is left empty. An empty handle is ignored.
    void Push(Handle<DataPageImpl>& page);
    // The oldest page into the out handle and true; false with the handle
    // emptied when the pipe is empty.
    bool Pop(Handle<DataPageImpl>& page);

    bool IsEmpty() const;
    uint32_t GetCapacity() const;

private:
    void Lock() const;
    void Unlock() const;
    void Grow();

    mutable std::atomic<uint32_t> m_Lock{0};
    DataPageImpl** m_pStart = nullptr;
    DataPageImpl** m_Head = nullptr;
    DataPageImpl** m_Tail = nullptr;
    DataPageImpl** m_pEnd = nullptr;
};

class SwitchImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Switch;

    // Takes a reference on the configuration and the dictionary; reads
    // "auto_bridge" from the configuration.
    SwitchImpl(DataDictImpl* pDict, Script::Datum* pConfig);
    ~SwitchImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    bool GetAutoBridge() const { return m_AutoBridge; }
    // The selected target's settings; each requires a target.
    bool GetAutoPortal() const;
    bool GetReturnToTitleOnLogout() const;
    bool GetAutoConfab() const;
    uint32_t GetAwardRetryDelay() const;

    // Asks the worker to stop; true when a stop has been requested.
    virtual bool Stop() = 0;
    // True once the worker is no longer running for the switch.
    virtual bool PollStopped() = 0;
    // Builds and selects the named target; a name that builds none leaves
    // the switch without a target.
    virtual void SelectTarget(const char* pszName, Script::Datum* pTargetConfig) = 0;
    // Hands a page to the target.
    virtual void Deliver(const Handle<DataPageImpl>& page);
    // Wakes the worker.
    virtual Result Signal() = 0;

    void PostToTarget(Handle<DataPageImpl>& page);
    void PostToMethods(Handle<DataPageImpl>& page);
    // The matron's side of the main pipe.
    bool PopMain(Handle<DataPageImpl>& page) { return m_Main.Pop(page); }

    // Reports "(m_Target == 0) && (Target != 0)" unless no target was set
    // and one is given; the target is stored all the same.
    void SetTarget(TargetImpl* pTarget);
    // The selected target, or an empty handle.
    Handle<TargetImpl> GetTarget() const;

    static const char* GetSwitchPreprocessorName() { return "__switch_Mswin__"; }
    // "__target_<Name>__" for the names that have one; "" (reported "false")
    // for others.
    static std::string GetTargetKey(const char* pszName);

    Handle<DataPageImpl> CreatePage(const char* pszName) const;
    // A page of the form with its "Result" set, onto the main pipe; a
    // missing form is reported "DataForm != 0" and nothing is sent.
    void AnswerMethods(const char* pszForm, Result uResult);
    // The same onto the work pipe, then Signal.
    void AnswerTarget(const char* pszForm, Result uResult);

    Handle<DataPageImpl> CreateTranslationRequest();
    // A dialog request built from the first "dialogs" entry of the name; an
    // empty handle when none is configured.
    Handle<DataPageImpl> CreateDialog(const char* pszName);
    // Raises the "LeaderboardReadFailed" dialog onto the main pipe; its code,
    // 0 when it is not configured.
    uint32_t RaiseLeaderboardReadFailed();

    void SetConfigDigest(const std::vector<uint8_t>& digest);
    std::vector<uint8_t> GetConfigDigest() const;

    const Handle<DataDictImpl>& GetDict() const { return m_Dict; }
    const Handle<DataSizeImpl>& GetSizer() const { return m_Sizer; }
    Script::Datum* GetConfig() const { return m_pConfig; }

    Pipe& GetMainPipe() { return m_Main; }
    Pipe& GetWorkPipe() { return m_Work; }

protected:
    // Replaces the target; the old one is released by the caller outside
    // the worker's step.
    Handle<TargetImpl> ExchangeTarget(Handle<TargetImpl> target);

    Pipe m_Main;
    Pipe m_Work;

private:
    std::atomic<uint32_t> m_DialogCounter{0};
    std::atomic<uint32_t> m_TranslationCounter{0};
    Script::Datum* m_pConfig = nullptr;
    Handle<DataDictImpl> m_Dict;
    Handle<DataSizeImpl> m_Sizer;
    bool m_AutoBridge = false;
    mutable std::mutex m_DigestLock;
    std::vector<uint8_t> m_Digest;
    // Exchanged and copied under the lock, so the worker always works on a
    // reference of its own.
    mutable std::mutex m_TargetLock;
    Handle<TargetImpl> m_Target;
};
} // namespace XPlatform
