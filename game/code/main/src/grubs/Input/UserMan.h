// The user manager: the channel table with its flags and the default
// bindings, and the local players (peeps) on this machine: up to seven
// slots, each with a pad number, a GUI user, a match slot, a platform gamer
// and session login, a stack of binders, input targets and an "AnyInput"
// source. Every logical step it evaluates each active peep's top binder
// and hands the values to the peep's GUI user and targets; channels can be
// blocked for everyone at once. Discovery finds out who pressed Start on
// the title screen, and pad-binding pages from the platform move players
// between pads.
//
// The GUI and the platform services sit above this library: the user
// manager reaches them through the two seams below, which do nothing until
// their owners install them.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Input/InputSource.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"
#include "xplatform/Impl/ObjectImpl.h"

class InputBinder;
class StreamReader;
class StreamWriter;
class InputDevice;
namespace Gui
{
class BaseItem;
}
namespace Script
{
class Datum;
class Stack;
struct UserManLink;
} // namespace Script
namespace XPlatform
{
class DataPageImpl;
class GamerImpl;
class RivalImpl;
} // namespace XPlatform

// What the user manager needs of the GUI: the users' input arrays and
// switches, the analogue channel marks, items made from the layout file and
// texts from the language tables. Unset entries do nothing (an item stays
// empty, a text is its key).
struct UserManGuiLink
{
    void (*pfnSetInput)(uint32_t uUser, uint32_t uChannel, float fValue) = nullptr;
    // Channels 0 to uCount - 1 of a user at once; when set, the step uses it
    // instead of the one-channel form.
    void (*pfnSetInputs)(uint32_t uUser, const float* pfValues, uint32_t uCount) = nullptr;
    void (*pfnEnableUser)(uint32_t uUser, bool bEnable) = nullptr;
    void (*pfnSetAnalogChannel)(uint32_t uChannel) = nullptr;
    void (*pfnCreateItem)(Gui::BaseItem& rOut, const char* pszItemName) = nullptr;
    const char* (*pfnLookupText)(const char* pszKey) = nullptr;
};

// What the user manager needs of the platform services: the matron's page
// factory and receive queue, the portal's send and its gamers. The defaults
// stand for a platform that is not open: no pages, no gamers.
class UserManPlatform
{
public:
    virtual ~UserManPlatform() = default;
    virtual XPlatform::Handle<XPlatform::DataPageImpl> CreatePage(const char* pszForm);
    // The request ticket is dropped.
    virtual void Send(XPlatform::Handle<XPlatform::DataPageImpl>& rPage);
    virtual bool Receive(const char* pszForm, XPlatform::Handle<XPlatform::DataPageImpl>& rPage);
    virtual std::vector<XPlatform::Handle<XPlatform::GamerImpl>> GetGamers();
};

class UserMan
{
public:
    // One row of the channel table.
    struct ChannelRow
    {
        const char* pszName;
        uint8_t uRecorded;
        uint8_t uAnyInput;
    };
    // The 82 channels in their registration order (the order is part of the
    // replay and network formats).
    static constexpr uint32_t kChannelCount = 82;
    static const ChannelRow c_aChannels[kChannelCount];

    // Registers the channel when it is not known yet and stores its two flag
    // bytes; E_FAIL (reported) when the table is full.
    static HRESULT SetChannelFlags(const char* pszName, bool bRecorded, bool bAnyInput);
    // Registers the whole table, in order.
    static void RegisterChannels();
    // The flag bytes of a channel (0, reported, beyond the table).
    static uint8_t IsChannelRecorded(uint32_t uChannel);
    static uint8_t IsChannelAnyInput(uint32_t uChannel);
    // The pointer position channels: their values are positions, so they
    // never press or release.
    static bool IsAnalogChannel(uint32_t uChannel);
    // Sets pbAnalog[c] for each pointer position channel c below uCount
    // (the others are left as they are): one lookup of the names for a
    // pass over all channels, where IsAnalogChannel looks them up per
    // channel.
    static void MarkAnalogChannels(bool* pbAnalog, uint32_t uCount);

    // Fills the binder with the default tree of every channel the table
    // names: keyboard and mouse always, the pad and pointer of pad number
    // nPad (0 to 7) when it has one (-1: a guest, keyboard and mouse only),
    // and the player's own "AnyInput" source when given. Channels whose
    // tree has nothing left to read are unbound; channels not registered
    // are skipped; other entries stay as they were.
    static void SetDefaultBindings(int32_t nPad, InputSource* pAnyInput, InputBinder* pBinder);

    // ---- Local players -------------------------------------------------
    static constexpr uint32_t kMaxPeeps = 7;
    static constexpr uint32_t kInvalidPeep = 100;
    static constexpr uint32_t kMaxBinders = 4;
    static constexpr uint32_t kMaxTargets = 4;
    // Flag bits of a slot.
    static constexpr uint32_t kPeep_Used = 0x1;
    static constexpr uint32_t kPeep_Active = 0x2;
    static constexpr uint32_t kPeep_HasStart = 0x4;
    static constexpr uint32_t kPeep_StartHeld = 0x8;
    static constexpr uint32_t kPeep_StartPressed = 0x10;
    static constexpr uint32_t kPeep_HasReturn = 0x20;
    static constexpr uint32_t kPeep_ReturnHeld = 0x40;
    static constexpr uint32_t kPeep_ReturnPressed = 0x80;
    static constexpr uint32_t kPeep_Connected = 0x100;
    static constexpr uint32_t kMaxGuiUsers = 5;

    // The peep's own "AnyInput" source (not registered in the system).
    class LocalSource : public InputSource
    {
    public:
        using InputSource::InputSource;
        const char* GetClassName() const override { return "UserMan::LocalSource"; }
    };

    static void SetGuiLink(const UserManGuiLink& link);
    static const UserManGuiLink& GetGuiLink();
    // Null restores the default (no platform); it must outlive its use.
    static void SetPlatform(UserManPlatform* pPlatform);
    // The start of the searches for a free GUI user and pad number; null
    // restores the monotonic clock.
    static void SetSearchStartSource(uint32_t (*pfnStart)());

    // Registers the channels, marks the pointer positions analogue, clears
    // the block flags and every slot, builds the "AnyInput" device.
    static void Init();
    // Removes every peep and releases the device.
    static void Term();

    static uint32_t AddPeep();
    static uint32_t AddPeepWithGamer(const XPlatform::Handle<XPlatform::GamerImpl>& gamer);
    // The host is the first used slot with the same gamer code;
    // kInvalidPeep (reported) when there is none.
    static uint32_t AddGuestPeep(const XPlatform::Handle<XPlatform::GamerImpl>& hostGamer);
    static uint32_t RemovePeep(uint32_t uPeep);
    // Session logins: the rivals of the current session.
    static void StoreLogins(const std::vector<XPlatform::Handle<XPlatform::RivalImpl>>& rivals);
    static void SyncLogins(const std::vector<XPlatform::Handle<XPlatform::RivalImpl>>& rivals);
    static void ReleaseLogins();
    static void RemoveGamerlessPeeps();
    // The gamer a signed-in player plays as, on an active peep (the title's
    // sign-in, where the platform binds no login to a device); false when
    // the peep is not active.
    static bool SetPeepGamer(uint32_t uPeep, const XPlatform::Handle<XPlatform::GamerImpl>& gamer);

    // A GUI user (0 to 4) no used slot holds, or -1 when all five are taken.
    static int32_t AllocateGuiUser();
    // A pad number (0 to 6) no used slot holds, or -1 when none is free.
    static int32_t AllocatePadNumber();

    // The binder stack.
    static InputBinder* GetBinder(uint32_t uPeep);
    static InputBinder* GetBinderAt(uint32_t uPeep, uint32_t uEntry);
    static void PushBinder(uint32_t uPeep);
    static void PopBinder(uint32_t uPeep);
    static void ShareBinderWithGuest(uint32_t uHost, uint32_t uGuest);
    // A new binder (one reference for the caller) with the peep's defaults.
    static InputBinder* CreateBinder(uint32_t uPeep);
    static void ResetBinder(uint32_t uPeep);
    static void ResetAllBinders();
    static void ClearBinder(uint32_t uPeep);
    static void ClearAllBinders();
    static void UnbindChannel(uint32_t uPeep, const char* pszChannel);
    static void BindDeviceAction(uint32_t uPeep, const char* pszChannel, const char* pszSource, const char* pszAction);
    static void ReplacePeepSource(uint32_t uPeep, InputSource* pSource);
    // Binds the channel "AnyInput" to the peep's own any-input source, as
    // the default bindings do.
    static void BindOwnAnyInput(uint32_t uPeep);
    // The main peep's top binder in "Binder" form (one reference for the
    // caller); null without a main peep.
    static Script::Datum* SaveMainBinder();

    static void AddTarget(InputTarget* pTarget, uint32_t uPeep);
    static void RemoveTarget(InputTarget* pTarget, uint32_t uPeep);
    static InputTarget* GetTarget(uint32_t uPeep, uint32_t uEntry);

    // Queries (kInvalidPeep, -1 or empty when nothing matches).
    static uint32_t GetPeepFlags(uint32_t uPeep);
    static int32_t GetHostPeep(uint32_t uPeep);
    static int32_t GetGuiUser(uint32_t uPeep);
    static XString GetItemName(uint32_t uPeep);
    static InputSource* GetAnyInputSource(uint32_t uPeep);
    static XPlatform::Handle<XPlatform::GamerImpl> GetGamer(uint32_t uPeep);
    static XPlatform::Handle<XPlatform::RivalImpl> GetLogin(uint32_t uPeep);
    static int32_t GetPeepSlot(uint32_t uPeep);
    static void SetPeepSlot(uint32_t uPeep, int32_t nSlot);
    static int32_t GetPadNumber(uint32_t uPeep);
    static int32_t MapUserToGui(uint32_t uPeep);
    static void CreatePeepItem(uint32_t uPeep, Gui::BaseItem& rOut);
    static uint32_t FindPeepByLogin(const XPlatform::Handle<XPlatform::RivalImpl>& login);
    static uint32_t FindPeepByGamer(const XPlatform::Handle<XPlatform::GamerImpl>& gamer);
    static uint32_t FindPeepByGuiUser(int32_t nUser);
    static uint32_t FindPeepBySlot(int32_t nSlot);
    static XPlatform::Handle<XPlatform::GamerImpl> GetGamerByLogin(const XPlatform::Handle<XPlatform::RivalImpl>& login);
    static XPlatform::Handle<XPlatform::GamerImpl> GetGamerByGuiUser(int32_t nUser);
    static XPlatform::Handle<XPlatform::GamerImpl> GetGamerBySlot(int32_t nSlot);
    static XPlatform::Handle<XPlatform::RivalImpl> GetLoginByGamer(const XPlatform::Handle<XPlatform::GamerImpl>& gamer);
    static XPlatform::Handle<XPlatform::RivalImpl> GetLoginByGuiUser(int32_t nUser);
    static XPlatform::Handle<XPlatform::RivalImpl> GetLoginBySlot(int32_t nSlot);
    static int32_t GetSlotByLogin(const XPlatform::Handle<XPlatform::RivalImpl>& login);
    static int32_t GetSlotByGamer(const XPlatform::Handle<XPlatform::GamerImpl>& gamer);
    // The match slot of the peep the GUI user is mapped to, -1 when none.
    static int32_t GetSlotByGuiUser(int32_t nUser);
    static int32_t GetGuiUserByLogin(const XPlatform::Handle<XPlatform::RivalImpl>& login);
    static int32_t FindGuiUserByGamer(const XPlatform::Handle<XPlatform::GamerImpl>& gamer);
    // The active peeps in slot order (at most kMaxGuiUsers are written).
    static uint32_t GetActivePeeps(uint32_t (&auPeeps)[kMaxGuiUsers]);
    static void SetMainPeep(uint32_t uPeep);
    static uint32_t GetMainPeep();
    static bool IsAnyPadConnected();
    // A connected game pad ("GamePad0" to "GamePad7") that no local player
    // holds: a guest could play on it.
    static bool IsAnyGamePadFree();
    static bool AreDifferentPlayers(int32_t nSlot1, int32_t nSlot2);

    // ---- The step and channel blocking ---------------------------------
    static void Update();
    // With bTargets false the channels reach the peep's GUI user only, not
    // its input targets: the computer player's trial pushes are recorded
    // nowhere.
    static void UpdatePeep(uint32_t uPeep, bool bTargets = true);
    static void UpdatePeepByIndex(uint32_t uPeep) { UpdatePeep(uPeep); }
    // The peep's evaluated channels and any-input level as UpdatePeep left
    // them (with its any-input source's value), written and read back
    // exactly: the computer player's trials evaluate the peep and put it
    // back. A peep outside the table is reported; a read that does not fit
    // the table fails and changes nothing.
    static HRESULT SavePeepInput(uint32_t uPeep, StreamWriter& rWriter);
    static HRESULT LoadPeepInput(uint32_t uPeep, StreamReader& rReader);
    static void DisableGameChannels();
    static void EnableGameChannels();
    static bool SetSelection(const char* pszSelection, bool bBlock);
    static bool DisableSelection(const char* pszSelection) { return SetSelection(pszSelection, true); }
    static bool EnableSelection(const char* pszSelection) { return SetSelection(pszSelection, false); }
    static bool IsChannelBlocked(uint32_t uChannel);
    // Script natives: the argument "channel" names a selection.
    static HRESULT ScriptDisable(Script::Stack& rStack);
    static HRESULT ScriptEnable(Script::Stack& rStack);
    // The four natives as the script system's link holds them.
    static const Script::UserManLink* GetScriptLink();

    // ---- Discovery and pad bindings ------------------------------------
    struct PadBinding
    {
        uint64_t uGamerCode;
        int32_t nPad;
        bool bInvitePending;
        int32_t nReserved1;
        int32_t nReserved2;
    };
    static HRESULT EnterDiscovery();
    static uint32_t DiscoverUser();
    static void LeaveDiscovery();
    // Drops every slot that discovery prepared and nobody joined through
    // (what leaving discovery does).
    static void ClearInactivePeeps() { LeaveDiscovery(); }
    static void HandlePadBinding();
    // One received page's fields applied to the map (the page itself came
    // from the platform, so anything in it is checked).
    static void HandlePadBindingPage(const XPlatform::DataPageImpl* pPage);
    static void ApplyPadBindings();
    static const std::vector<PadBinding>& GetPadBindings();
    static void ClearPadBindings();
    static InputBinder* GetGlobalBinder();
};
