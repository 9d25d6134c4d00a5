/*
 * Holds the built-in and user schemes in memory and hands them out by round type, index, name or
 * name hash. Loading makes a handle for each scheme file that can be read and files it by
 * GameType: a visible scheme goes into its round type's list and the all-visible list, a hidden
 * one into the hidden list alone. User schemes join the same two lists under a free ID, and a
 * working copy carries that ID back so that an update or delete finds its entry. Loading must come
 * first, since it builds the value maps that GameType is read with.
 */
#include "grubs/Match/SchemeMan.h"

#include <cstring>
#include <vector>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
using SchemeList = std::vector<Scheme>;

// Indexed by round type. Each entry here also stands in g_AllVisibleSchemes, so whatever adds,
// replaces or erases one must do it in both lists.
SchemeList g_Schemes[kRoundTypeMax];
SchemeList g_AllVisibleSchemes;
// Kept out of the indexed lists, so the front end cannot reach these by index, while lookups by
// hash or name still search them.
SchemeList g_HiddenSchemes;
const Scheme g_DefaultScheme(0, nullptr, Scheme::kAccess_None, 0, Scheme::kInvalidID);
// Shared by all user schemes, so this hash cannot tell one from another; their IDs do that. The
// hash lookups turn it away before they search.
const uint32_t g_UserSchemeHash = Script::Token::CalcHash("UserScheme");
// The last ID the free-ID search hands out (compared as unsigned).
constexpr uint32_t kLastSchemeID = 0x8FFFFFFEu;

SchemeSaveHooks g_DefaultSaveHooks;
// Never null, because SetSaveHooks puts the defaults back for null; the callers use it without a
// test.
SchemeSaveHooks* g_pSaveHooks = &g_DefaultSaveHooks;

// Only kRoundTypeMax itself is reported; a value above it fails the second test without a report.
bool CheckType(eRoundType Type) { return QOR_CHECK(Type != kRoundTypeMax, "Type != kRoundTypeMax") && Type < kRoundTypeMax; }

// The entry of a per-type list, or null (after the report of its index
// when the type is valid).
const Scheme* Listed(eRoundType Type, uint32_t Index)
{
    // The type is tested first because it indexes the array. The pointer returned points into a
    // vector, so it holds only until that list next changes.
    if (!CheckType(Type) || Index >= g_Schemes[Type].size())
        return nullptr;
    return &g_Schemes[Type][Index];
}

// A working copy: owner 0, a datum of its own, the copy's access, and the
// name hash and ID of the scheme it came from.
Scheme CopyOf(const Scheme& rScheme)
{
    if (!rScheme.IsValid())
        return g_DefaultScheme;
    Script::Datum* pCopy = rScheme.CloneDatum();
    if (!pCopy)
        return g_DefaultScheme;
    // Keeping the ID is what lets UpdateUserScheme and DeleteUserScheme find the entry the copy
    // was made from.
    Scheme Copy(0, pCopy, Scheme::kAccess_Copy, rScheme.GetNameHash(), rScheme.GetID());
    // The handle holds a reference of its own, so the one that came with the clone is given up
    // here.
    pCopy->Release();
    return Copy;
}

// The scheme's GameType when the datum holds one of the four words; a
// missing key or an unknown word gives kRoundTypeMax, quietly (the callers
// report what they do about it).
eRoundType ReadGameType(const Script::Datum* pDatum)
{
    // The map exists only between SchemeValueMapping's Initialise and Shutdown; outside that span
    // every datum reads as kRoundTypeMax. The comparison is exact, so "Forts" does not match
    // "forts".
    const ValueMap<eRoundType>* pMap = SchemeValueMapping::GetGameTypeMapping();
    XString Text;
    if (!pDatum || !pMap || XFAILED(Script::ToString(pDatum, "?GameType", &Text)))
        return kRoundTypeMax;
    for (uint32_t i = 0; i < pMap->GetNumEntries(); ++i)
        if (std::strcmp(pMap->GetString(i), static_cast<const char*>(Text)) == 0)
            return pMap->GetValue(i);
    return kRoundTypeMax;
}

// The first match wins, and visible schemes are searched before hidden ones. The pointer goes
// stale once its list changes.
const Scheme* FindByHash(uint32_t NameHash)
{
    for (const SchemeList* pList : {&g_AllVisibleSchemes, &g_HiddenSchemes})
        for (const Scheme& rScheme : *pList)
            if (rScheme.GetNameHash() == NameHash)
                return &rScheme;
    return nullptr;
}

// Stops at the first scheme that passes the test. Hidden schemes are asked too, so a name held by
// a hidden scheme still counts as taken.
template <class Test>
bool AnyScheme(Test test)
{
    for (const SchemeList* pList : {&g_AllVisibleSchemes, &g_HiddenSchemes})
        for (const Scheme& rScheme : *pList)
            if (test(rScheme))
                return true;
    return false;
}

// Erases the first entry of the list with the ID and owner; entries of the
// ID held by another player are reported and passed over.
bool EraseUserEntry(SchemeList& rList, uint32_t Owner, int32_t ID)
{
    for (auto it = rList.begin(); it != rList.end(); ++it)
    {
        if (it->GetID() != ID)
            continue;
        if (!QOR_CHECK(Owner == it->GetUserOwner(), "UserToken == it->GetUserOwner()"))
            continue;
        // Erasing invalidates the iterator, so the function returns at once instead of going on
        // with the loop.
        rList.erase(it);
        return true;
    }
    return false;
}

// The names are indexed by round type. A null name means there is no such scheme for that type and
// gives the default scheme without a report from here.
Scheme CloneNamed(eRoundType Type, const char* const apszNames[kRoundTypeMax], const char* pszUnhandled)
{
    // The result is not needed: this call only adds its report for kRoundTypeMax, and the test
    // below turns away that value and the ones above it.
    CheckType(Type);
    if (Type >= kRoundTypeMax)
    {
        QOR_CHECK_TEXT(false, pszUnhandled);
        return g_DefaultScheme;
    }
    return apszNames[Type] ? SchemeMan::CloneScheme(apszNames[Type]) : g_DefaultScheme;
}
} // namespace

// The hooks must outlive their use here, until another call replaces them.
void SchemeMan::SetSaveHooks(SchemeSaveHooks* pHooks) { g_pSaveHooks = pHooks ? pHooks : &g_DefaultSaveHooks; }

void SchemeMan::LoadSchemes() { LoadSchemesFrom(kSchemeFolder, kSchemeListFile); }

void SchemeMan::LoadSchemesFrom(const char* pszFolder, const char* pszFile)
{
    // Must run before the loop, where ReadGameType needs the GameType map to sort each scheme.
    SchemeValueMapping::Initialise();
    ResourceGroupMan::LoadGroupFile(pszFolder, pszFile);
    const uint32_t Count = ResourceGroupMan::GetGroupCount(kResourceType_Schemes);
    for (uint32_t i = 0; i < Count; ++i)
    {
        const Script::Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Schemes, i);
        XString Path;
        // A malformed entry gets an empty path, which skips the load and leaves the datum null.
        // The next check then reports as well, and the entry is passed over without stopping the
        // others.
        if (!QOR_CHECK(XSUCCEEDED(Script::ToString(pGroup, "SchemeFile", &Path)), "Malformed entry in Scheme File"))
            Path = "";
        Script::Datum* pDatum = Path.GetLength() ? Script::Datum::Load(static_cast<const char*>(Path)) : nullptr;
        if (!QOR_CHECK(pDatum != nullptr, "SchemeList.txt points to non-existent Scheme file"))
            continue;
        // The group's name hash becomes the name FindScheme and CloneScheme look for. All built-in
        // schemes share kDefaultID, which later marks a copy as one that has no user entry yet.
        const Scheme Handle(Scheme::kNoOwner, pDatum, Scheme::kAccess_BuiltIn,
                            ResourceGroupMan::GetGroupNameHash(kResourceType_Schemes, i), Scheme::kDefaultID);
        pDatum->Release();
        const eRoundType Type = ReadGameType(Handle.GetDatum());
        if (!QOR_CHECK(Type != kRoundTypeMax, "Type != kRoundTypeMax"))
            continue;
        // A hidden scheme still needs a valid GameType, since that was checked above, though it is
        // not filed by it.
        if (Handle.IsHidden())
            g_HiddenSchemes.push_back(Handle);
        else
        {
            g_Schemes[Type].push_back(Handle);
            g_AllVisibleSchemes.push_back(Handle);
        }
    }
}

// User schemes go along with the built-in ones and nothing is saved here, so SaveUserSchemes has
// to come earlier if changes are to be kept.
void SchemeMan::Shutdown()
{
    SchemeValueMapping::Shutdown();
    g_HiddenSchemes.clear();
    g_AllVisibleSchemes.clear();
    for (SchemeList& rList : g_Schemes)
        rList.clear();
}

uint32_t SchemeMan::GetNumSchemes(eRoundType Type)
{
    return CheckType(Type) ? static_cast<uint32_t>(g_Schemes[Type].size()) : 0;
}

// Gives the listed entry with its own owner and access, where GetScheme gives a kAccess_Copy
// handle with a cloned datum. Use GetScheme for anything that will be edited.
Scheme SchemeMan::GetListedScheme(eRoundType Type, uint32_t Index)
{
    const Scheme* pScheme = Listed(Type, Index);
    return pScheme ? *pScheme : g_DefaultScheme;
}

Scheme SchemeMan::GetScheme(eRoundType Type, uint32_t Index)
{
    const Scheme* pScheme = Listed(Type, Index);
    return pScheme ? CopyOf(*pScheme) : g_DefaultScheme;
}

XString SchemeMan::GetSchemeName(eRoundType Type, uint32_t Index)
{
    const Scheme* pScheme = Listed(Type, Index);
    return pScheme ? pScheme->GetName() : XString();
}

bool SchemeMan::IsSchemeEditable(eRoundType Type, uint32_t Index)
{
    const Scheme* pScheme = Listed(Type, Index);
    return pScheme && pScheme->IsEditable();
}

bool SchemeMan::IsBuiltInScheme(eRoundType Type, uint32_t Index)
{
    // An index past the end is reported here, while IsSchemeEditable and GetSchemeName answer it
    // quietly through Listed.
    if (!CheckType(Type) || !QOR_CHECK(Index < g_Schemes[Type].size(), "Index < g_Schemes[Type].size()"))
        return false;
    return g_Schemes[Type][Index].GetAccess() == Scheme::kAccess_BuiltIn;
}

uint32_t SchemeMan::GetNumVisibleSchemes() { return static_cast<uint32_t>(g_AllVisibleSchemes.size()); }

Scheme SchemeMan::GetVisibleScheme(uint32_t Index)
{
    if (!QOR_CHECK(Index < g_AllVisibleSchemes.size(), "Index < g_AllVisibleSchemes.size()"))
        return g_DefaultScheme;
    return CopyOf(g_AllVisibleSchemes[Index]);
}

Scheme SchemeMan::FindScheme(uint32_t NameHash)
{
    // A user scheme's hash is an expected question with no single answer, so it gives the default
    // scheme without the report an unknown hash gets.
    if (NameHash == g_UserSchemeHash)
        return g_DefaultScheme;
    const Scheme* pScheme = FindByHash(NameHash);
    if (!QOR_CHECK(pScheme != nullptr, "Named scheme not found in SchemeMan"))
        return g_DefaultScheme;
    return *pScheme;
}

Scheme SchemeMan::CloneScheme(uint32_t NameHash)
{
    if (NameHash == g_UserSchemeHash)
        return g_DefaultScheme;
    const Scheme* pScheme = FindByHash(NameHash);
    if (!QOR_CHECK(pScheme != nullptr, "Named scheme not found in SchemeMan"))
        return g_DefaultScheme;
    return CopyOf(*pScheme);
}

// A null name is hashed as an empty string, so CalcHash is not handed a null pointer.
Scheme SchemeMan::CloneScheme(const char* pszName) { return CloneScheme(Script::Token::CalcHash(pszName ? pszName : "")); }

// Goes by the scheme's name and not its list hash, so it can also reach user schemes. If two
// schemes share a name, the first visible one is copied.
Scheme SchemeMan::CloneSchemeWithName(const char* pszName)
{
    if (!pszName)
        return g_DefaultScheme;
    for (const SchemeList* pList : {&g_AllVisibleSchemes, &g_HiddenSchemes})
        for (const Scheme& rScheme : *pList)
            if (std::strcmp(static_cast<const char*>(rScheme.GetName()), pszName) == 0)
                return CopyOf(rScheme);
    return g_DefaultScheme;
}

Scheme SchemeMan::FindSchemeByName(const char* pszName)
{
    if (!pszName)
        return g_DefaultScheme;
    for (const SchemeList* pList : {&g_AllVisibleSchemes, &g_HiddenSchemes})
        for (const Scheme& rScheme : *pList)
            if (std::strcmp(static_cast<const char*>(rScheme.GetName()), pszName) == 0)
                return rScheme;
    return g_DefaultScheme;
}

bool SchemeMan::IsKnownScheme(uint32_t NameHash)
{
    // The user hash is excluded first; otherwise the answer would depend on whether some player
    // has a user scheme listed.
    return NameHash != g_UserSchemeHash && FindByHash(NameHash) != nullptr;
}

Scheme SchemeMan::CloneUnrankedGameScheme(eRoundType Type)
{
    static const char* const c_Names[kRoundTypeMax] = {"DeathmatchBeginner", "FortsBeginner", nullptr, "ClassicBeginner"};
    return CloneNamed(Type, c_Names, "unhandled round type in CloneUnrankedGameScheme()");
}

Scheme SchemeMan::CloneQuickGameScheme(eRoundType Type)
{
    static const char* const c_Names[kRoundTypeMax] = {"DeathmatchIntermediate", "FortsIntermediate", nullptr,
                                                       "ClassicIntermediate"};
    return CloneNamed(Type, c_Names, "unhandled round type in CloneQuickGameScheme()");
}

Scheme SchemeMan::CloneRankedGameScheme(eRoundType Type)
{
    static const char* const c_Names[kRoundTypeMax] = {"DeathmatchPro", "FortsPro", nullptr, "ClassicPro"};
    // Racing is reported but not stopped here; its null name in the table then gives the default
    // scheme.
    QOR_CHECK(Type != kRoundType_Racing, "should never be able to select this value here");
    return CloneNamed(Type, c_Names, "unhandled round type in CloneRankedGameScheme()");
}

const Scheme& SchemeMan::GetDefaultScheme() { return g_DefaultScheme; }

bool SchemeMan::IsValidSchemeName(const char* pszName)
{
    if (!pszName)
        return false;
    // A name is shown, saved and sent to other machines: a byte sequence
    // that is no UTF-8 text would reach each of them broken.
    uint32_t Count = 0;
    // Start of the last character read, kept because the end of the name is judged after the loop.
    const char* pLast = nullptr;
    for (const char* p = pszName; *p;)
    {
        const uint32_t Lead = static_cast<uint8_t>(*p);
        uint32_t Length = 0;
        uint32_t Code = 0;
        if (Lead < 0x80)
            Length = 1, Code = Lead;
        else if ((Lead & 0xE0) == 0xC0)
            Length = 2, Code = Lead & 0x1F;
        else if ((Lead & 0xF0) == 0xE0)
            Length = 3, Code = Lead & 0x0F;
        else if ((Lead & 0xF8) == 0xF0)
            Length = 4, Code = Lead & 0x07;
        else
            return false;
        // The terminating zero is no continuation byte, so a sequence cut short by the end of the
        // string fails here before anything behind it is read.
        for (uint32_t i = 1; i < Length; ++i)
        {
            const uint32_t Next = static_cast<uint8_t>(p[i]);
            if ((Next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to
            // 0x20AC.
            Code = (Code << 6) | (Next & 0x3F);
        }
        // The smallest code that needs each length, indexed by length. It refuses overlong forms:
        // C1 81 decodes to 0x41, below the 0x80 that two bytes must reach. The other tests refuse
        // codes past the Unicode range and surrogates.
        static const uint32_t c_Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (Code < c_Smallest[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
            return false;
        // Counts characters, not bytes: 16 characters of four bytes each pass and take 64 bytes,
        // plus the terminator.
        ++Count;
        pLast = p;
        p += Length;
    }
    if (Count < 1 || Count > 16)
        return false;
    // At least one character was read, so pLast is set. A blank at the end is allowed; only a tab
    // is refused there.
    return pszName[0] != '\t' && pszName[0] != ' ' && *pLast != '\t';
}

bool SchemeMan::NameMatches(const Scheme& rScheme, const char* pszName)
{
    if (!pszName)
        return false;
    const XString Name = rScheme.GetName();
    if (std::strcmp(static_cast<const char*>(Name), pszName) == 0)
        return true;
    // The stored name may be a text key, so the text it looks up is compared as well. This catches
    // a player typing the name as it is shown on screen.
    const char* pszTranslated = Gui::LookupText(static_cast<const char*>(Name));
    return pszTranslated && std::strcmp(pszTranslated, pszName) == 0;
}

bool SchemeMan::IsBuiltInSchemeName(const char* pszName)
{
    return AnyScheme([&](const Scheme& rScheme) {
        return rScheme.GetAccess() == Scheme::kAccess_BuiltIn && NameMatches(rScheme, pszName);
    });
}

bool SchemeMan::IsSchemeNameUsed(const char* pszName)
{
    // Covers user schemes of all owners, so one player's name also counts as used for another.
    return AnyScheme([&](const Scheme& rScheme) { return NameMatches(rScheme, pszName); });
}

uint32_t SchemeMan::GetNumUserSchemes(uint32_t Owner)
{
    uint32_t Count = 0;
    // The visible list is enough, because AddUserScheme puts each user scheme there. The access
    // test keeps other entries out of the count whatever their owner value is.
    for (const Scheme& rScheme : g_AllVisibleSchemes)
        if (rScheme.GetAccess() == Scheme::kAccess_User && rScheme.GetUserOwner() == Owner)
            ++Count;
    return Count;
}

bool SchemeMan::CanAddUserScheme(uint32_t Owner) { return GetNumUserSchemes(Owner) < kMaxUserSchemes; }

int32_t SchemeMan::GetFreeSchemeID()
{
    int32_t Candidate = 0;
    // The list is not sorted by ID, so a raised candidate may equal an ID already passed, and
    // passes repeat until one changes nothing. With IDs 1, 0, 2 the first pass ends at 1, the
    // second at 3, and the third confirms 3.
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (const Scheme& rScheme : g_AllVisibleSchemes)
        {
            if (rScheme.GetID() != Candidate)
                continue;
            if (!QOR_CHECK(static_cast<uint32_t>(Candidate) < kLastSchemeID, "Okay"))
                return Candidate;
            ++Candidate;
            bChanged = true;
        }
    }
    return Candidate;
}

void SchemeMan::AddUserScheme(uint32_t Owner, Script::Datum* pDatum)
{
    if (!QOR_CHECK(GetNumUserSchemes(Owner) < kMaxUserSchemes,
                   "Attempting to exceed permitted number of user scheme - this one is quietly ignored"))
        return;
    // Only the four round types have lists: a scheme of none of them has no
    // place and is dropped.
    const eRoundType Type = ReadGameType(pDatum);
    if (!QOR_CHECK(Type != kRoundTypeMax, "a user scheme without a valid GameType is dropped"))
        return;
    // The ID is chosen before the handle is listed, so the search does not meet the new entry
    // itself.
    const Scheme Handle(Owner, pDatum, Scheme::kAccess_User, g_UserSchemeHash, GetFreeSchemeID());
    g_Schemes[Type].push_back(Handle);
    g_AllVisibleSchemes.push_back(Handle);
}

void SchemeMan::UpdateUserScheme(uint32_t Owner, const Scheme& rCopy)
{
    QOR_CHECK(rCopy.GetID() != Scheme::kInvalidID, "UserScheme.GetID() != Scheme::kInvalidID");
    // The copy came from a built-in scheme, so there is no user entry to replace: it is added as a
    // new one with a fresh ID, subject to the limit.
    if (rCopy.GetID() == Scheme::kDefaultID)
    {
        Script::Datum* pDatum = rCopy.CloneDatum();
        if (pDatum)
        {
            AddUserScheme(Owner, pDatum);
            pDatum->Release();
        }
        return;
    }
    const eRoundType Type = ReadGameType(rCopy.GetDatum());
    if (!QOR_CHECK(Type != kRoundTypeMax, "a user scheme without a valid GameType is dropped"))
        return;
    Script::Datum* pDatum = rCopy.CloneDatum();
    // Built once and assigned to both lists, so they keep sharing the same datum. The old ID
    // stays, and copies handed out earlier still find the entry.
    const Scheme Stored(Owner, pDatum, Scheme::kAccess_User, g_UserSchemeHash, rCopy.GetID());
    if (pDatum)
        pDatum->Release();
    for (Scheme& rEntry : g_AllVisibleSchemes)
        if (rEntry.GetID() == rCopy.GetID())
        {
            rEntry = Stored;
            break;
        }
    for (Scheme& rEntry : g_Schemes[Type])
        if (rEntry.GetID() == rCopy.GetID())
        {
            rEntry = Stored;
            return;
        }
    QOR_CHECK(false, "attempting to update a scheme that isn't in the scheme list");
}

void SchemeMan::DeleteUserScheme(uint32_t Owner, const Scheme& rCopy)
{
    const int32_t ID = rCopy.GetID();
    // Copies of built-in schemes carry kDefaultID and are stopped here, so a built-in scheme
    // cannot be deleted this way.
    const bool bStored = QOR_CHECK(ID != Scheme::kInvalidID, "UserScheme.GetID() != Scheme::kInvalidID") &&
                         QOR_CHECK(ID != Scheme::kDefaultID, "UserScheme.GetID() != Scheme::kDefaultID");
    if (!bStored)
        return;
    const eRoundType Type = ReadGameType(rCopy.GetDatum());
    if (!QOR_CHECK(Type != kRoundTypeMax, "a user scheme without a valid GameType is dropped"))
        return;
    EraseUserEntry(g_AllVisibleSchemes, Owner, ID);
    if (!EraseUserEntry(g_Schemes[Type], Owner, ID))
        QOR_CHECK(false, "attempting to delete a scheme that isn't in the scheme list");
}

void SchemeMan::RemoveUserSchemes(uint32_t Owner)
{
    auto Owned = [Owner](const Scheme& rScheme) {
        // The access is tested beside the owner so that a built-in entry stays, even if the caller
        // passes kNoOwner.
        return rScheme.GetAccess() == Scheme::kAccess_User && rScheme.GetUserOwner() == Owner;
    };
    std::erase_if(g_AllVisibleSchemes, Owned);
    for (SchemeList& rList : g_Schemes)
        std::erase_if(rList, Owned);
}

void SchemeMan::SaveUserSchemes(uint32_t Owner)
{
    // The save data is changed in place below, so nothing is touched while the save manager is
    // still busy.
    if (!QOR_CHECK(g_pSaveHooks->IsIdle(), "SaveGameMan::GetInstance()->IsIdle()"))
        return;
    Script::Datum* pSave = g_pSaveHooks->GetSaveData(Owner);
    if (!pSave)
        return;
    Script::Datum* pList = pSave->FindOrCreate("SchemeList");
    if (!pList)
        return;
    // The saved list is emptied and written anew, which is how deleted schemes leave the save
    // data. Removing from the end keeps the remaining indexes unchanged.
    while (pList->GetCount() > 0)
        pList->RemoveChild(pList->GetCount() - 1);
    for (const Scheme& rScheme : g_AllVisibleSchemes)
    {
        if (rScheme.GetAccess() != Scheme::kAccess_User || rScheme.GetUserOwner() != Owner)
            continue;
        // The save data gets clones, so renaming the node to "Scheme" does not touch the datum the
        // listed scheme uses.
        Script::Datum* pCopy = rScheme.CloneDatum();
        if (!pCopy)
            continue;
        pCopy->SetNameText("Scheme");
        pList->AddChild(pCopy);
        pCopy->Release();
    }
    // Only asks for the save; IsSaveIdle tells when the hooks are idle again. With the default
    // hooks this line is not reached, as they have no save data.
    g_pSaveHooks->RequestSave();
}

bool SchemeMan::IsSaveIdle() { return g_pSaveHooks->IsIdle(); }

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("SchemeSaveHooks", g_pSaveHooks != &g_DefaultSaveHooks)
