/*
 * Turns parsed datum files into rows of named groups and answers lookups in them. A load, plain
 * through LoadGroupFile or enciphered through LoadDownloadableGroups, ends in ReadGroups, which
 * first acts on the header (roots, archive, texts, version) and then hands the remaining children
 * to FileGroup. Rows and hash lists grow together, so an index found by hash serves both. The
 * static loads and lookups work on the one registered instance, so a manager must exist before
 * anything is loaded. The hooks sit outside the instance and outlast it.
 */
#include "grubs/framework/ResourceGroupMan.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/ThemeMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/IXStream.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xcrypt/XCryptSymKeyFile.h"
#include "xzip/XZip.h"
#include "grubs/framework/SeamAudit.h"

#ifndef QOR_PACK_PASSPHRASE
#error "QOR_PACK_PASSPHRASE is a build setting"
#endif

QOR_IMPLEMENT_TASK_CLASS(ResourceGroupMan, Service, XServiceClass, &CLSID_ResourceGroupMan, &g_GameUnit)

using Script::Datum;

ResourceGroupMan* ResourceGroupMan::c_pTheInstance = nullptr;

// The position of a name is its ResourceGroupType value, so the order must follow the enum: "Mood"
// stands at 12, which is kResourceType_Moods. A name too few would leave a null at the end, which
// TypeOfName would pass to strcasecmp.
const char* const g_ResourceTypeNames[kResourceType_Count] = {
    "Theme",        "Speech",   "GraveStone",    "Scheme",   "Script",        "GrubAttachment", "GrubClass",
    "VictoryDance", "Fort",     "HealthBar",     "FeToy",    "GameToy",       "Mood",           "PhysicsObject",
    "Campaign",     "FMODEventFile", "EquipEnabled", "Help", "DLC",           "ProgressLocks",
};

bool ResourceGroupHooks::GetLanguage(uint32_t*, uint32_t*)
{
    return false;
}

void ResourceGroupHooks::LoadAdditionalTextTable(const char*) {}

void ResourceGroupHooks::StepLoadingScreen() {}

namespace
{
ResourceGroupHooks g_DefaultHooks;
// Never null: SetHooks turns null back into the defaults, so calls through it need no test.
ResourceGroupHooks* g_pHooks = &g_DefaultHooks;

// sizeof counts the terminator, hence 30 for 29 letters. MakePackKey copies those 29 into a
// 32-byte key, so bytes 29 to 31 stay zero; a literal of more than 32 letters would write past the
// key.
static_assert(sizeof(QOR_PACK_PASSPHRASE) == 30, "the pack passphrase is 29 letters");

// Gives kResourceType_Count for an unknown or empty name, which FileGroup tests before it uses the
// result as a row.
uint32_t TypeOfName(const char* pszType)
{
    for (uint32_t u = 0; u < kResourceType_Count; ++u)
        if (strcasecmp(pszType, g_ResourceTypeNames[u]) == 0)
            return u;
    return kResourceType_Count;
}
} // namespace

ResourceGroupMan::ResourceGroupMan()
{
    Datum::Init();
    if (QOR_CHECK(c_pTheInstance == nullptr, "m_pTheInstance == 0"))
        c_pTheInstance = this;
}

ResourceGroupMan::~ResourceGroupMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "m_pTheInstance != 0");
    // A second manager never registers itself in the constructor, so its destruction must leave
    // the first one's pointer alone.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    // The resolved theme and the action being played are in these groups.
    ThemeMan::ForgetTheme();
    ResourceGroupMoods::ClearCursor();
    for (std::vector<Entry>& rRow : m_Rows)
    {
        // Gives back the reference that FileGroup took when it filed the group.
        for (Entry& rEntry : rRow)
            rEntry.m_Data->Release();
        rRow.clear();
    }
    for (std::vector<uint32_t>& rHashes : m_Hashes)
        rHashes.clear();
    for (Archive& rArchive : m_Archives)
    {
        // The storage was opened from the stream, so it goes first and the stream after it.
        if (rArchive.m_pStorage)
            rArchive.m_pStorage->Release();
        if (rArchive.m_pStream)
            rArchive.m_pStream->Release();
    }
    m_Archives.clear();
    // Pairs with Datum::Init in the constructor and comes last, once the rows have given up their
    // datum references.
    Datum::Term();
}

void ResourceGroupMan::SetHooks(ResourceGroupHooks* pHooks)
{
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

// Gives 0 without a manager and for a type out of range. GetGroup, GetGroupNameHash and FindGroup
// rely on this: with a count of 0 they return before they touch c_pTheInstance or index a row.
uint32_t ResourceGroupMan::GetGroupCount(uint32_t uType)
{
    if (!c_pTheInstance || !QOR_CHECK(uType < kResourceType_Count, "Type < kResourceType_Count"))
        return 0;
    return static_cast<uint32_t>(c_pTheInstance->m_Rows[uType].size());
}

Datum* ResourceGroupMan::GetGroup(uint32_t uType, uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < GetGroupCount(uType), "uResourceGroupIndex < rGroups.size()"))
        return nullptr;
    // The caller gets a borrowed pointer; no reference is added for it.
    return c_pTheInstance->m_Rows[uType][uIndex].m_Data;
}

uint32_t ResourceGroupMan::GetGroupNameHash(uint32_t uType, uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < GetGroupCount(uType), "uResourceGroupIndex < rGroups.size()"))
        return 0;
    return c_pTheInstance->m_Hashes[uType][uIndex];
}

// Does not check uType itself. FindGroup has passed it through GetGroupCount and FileGroup through
// TypeOfName before they call.
int32_t ResourceGroupMan::IndexOfHash(uint32_t uType, uint32_t uHash) const
{
    const std::vector<uint32_t>& rHashes = m_Hashes[uType];
    const uint32_t* pHashes = rHashes.data();
    const int32_t nCount = static_cast<int32_t>(rHashes.size());
    for (int32_t n = 0; n < nCount; ++n)
        if (pHashes[n] == uHash)
            return n;
    return -1;
}

HRESULT ResourceGroupMan::FindGroup(uint32_t uType, uint32_t uHash, uint32_t* pIndex)
{
    if (GetGroupCount(uType) == 0)
        return E_FAIL;
    const int32_t nIndex = c_pTheInstance->IndexOfHash(uType, uHash);
    if (nIndex < 0)
        return E_FAIL;
    *pIndex = static_cast<uint32_t>(nIndex);
    return S_OK;
}

HRESULT ResourceGroupMan::FindGroupByName(uint32_t uType, const char* pszName, uint32_t* pIndex)
{
    return FindGroup(uType, Script::Token::CalcHash(pszName), pIndex);
}

Datum* ResourceGroupMan::FindGroupByHash(uint32_t uType, uint32_t uHash)
{
    uint32_t uIndex = 0;
    if (!QOR_CHECK(FindGroup(uType, uHash, &uIndex) == S_OK,
                   "hash parameter doesn't match name hash of any entry in specified resource group"))
        return nullptr;
    return c_pTheInstance->m_Rows[uType][uIndex].m_Data;
}

uint32_t ResourceGroupMan::FindTypeOfGroup(const char* pszName)
{
    // Hashed once here, so the loop over the rows compares only numbers.
    const uint32_t uHash = Script::Token::CalcHash(pszName);
    uint32_t uIndex = 0;
    for (uint32_t u = 0; u < kResourceType_Count; ++u)
        if (FindGroup(u, uHash, &uIndex) == S_OK)
            return u;
    return kResourceType_Count;
}

// The two parts are joined without a separator, so the folder must end in its own, as in "dlc:/".
// Releasing the root afterwards leaves the filed groups alive, since FileGroup holds a reference
// to each.
void ResourceGroupMan::LoadGroupFile(const char* pszFolder, const char* pszFileName)
{
    XString strPath;
    strPath.Format("%s%s", pszFolder, pszFileName);
    Datum* pRoot = Datum::Load(static_cast<const char*>(strPath));
    if (!QOR_CHECK(pRoot != nullptr, "pTweaks != 0"))
        return;
    ReadGroups(pszFolder, pRoot);
    pRoot->Release();
}

// Each stage runs only if hRes is still good, so a failure at any point falls through to the one
// release of the file and the one assertion below, and nothing is filed.
void ResourceGroupMan::LoadDownloadableGroups()
{
    uint8_t aKey[32];
    MakePackKey(aKey);
    XCryptSymKeyFile* pFile = new XCryptSymKeyFile();
    pFile->AddRef();
    std::vector<char> text;
    HRESULT hRes = pFile->Open(kDownloadablePath, aKey);
    std::memset(aKey, 0, sizeof(aKey));
    XStreamStats stats = {};
    if (XSUCCEEDED(hRes))
        hRes = pFile->Stat(&stats);
    // Tested before the buffer is sized, so an oversized file costs no allocation. A file of
    // exactly kMaxPackSize is still read.
    if (XSUCCEEDED(hRes) && stats.nSize > kMaxPackSize)
        hRes = E_FAIL;
    if (XSUCCEEDED(hRes))
    {
        // Read whole in one call: the cipher's counter is the call's count.
        text.resize(stats.nSize);
        uint32_t nRead = 0;
        hRes = pFile->Read(text.data(), stats.nSize, &nRead);
        // A short read counts as a failure; otherwise the zero-filled rest of the buffer would be
        // parsed as text.
        if (XSUCCEEDED(hRes) && nRead != stats.nSize)
            hRes = E_FAIL;
    }
    pFile->Release();
    QOR_CHECK(XSUCCEEDED(hRes), "((HRESULT)(hRes) >= 0)");
    Datum* pRoot = nullptr;
    if (XSUCCEEDED(hRes))
        pRoot = Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), kDownloadablePath);
    if (!QOR_CHECK(pRoot != nullptr, "pTweaks != 0"))
        return;
    ReadGroups("dlc:/", pRoot);
    pRoot->Release();
}

void ResourceGroupMan::ReadGroups(const char* pszFolder, Datum* pRoot)
{
    ResourceGroupMan* pThis = c_pTheInstance;
    if (!QOR_CHECK(pThis != nullptr, "m_pTheInstance != 0") || !pRoot)
        return;

    // The header is found wherever it stands; every other top-level entry
    // is a group, so a misplaced header neither files itself nor hides the
    // first group.
    const int32_t nHeader = pRoot->IndexOf("Header");
    // Stays 0 when there is no header or no readable "Version", so such a file replaces only
    // groups that were also filed with 0.
    uint32_t uVersion = 0;
    if (nHeader >= 0)
    {
        const Datum* pHeader = pRoot->GetChild(nHeader);
        const char* pszZipMapped = "";
        if (const Datum* pPaths = pHeader->Find("Paths"))
        {
            const char* pszRootMapped = "";
            HRESULT hRes = Script::AsText(pPaths, "RootMappedPath", &pszRootMapped);
            QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
            if (pszRootMapped[0] != '\0')
            {
                // A reserved name is reported and only this mapping is skipped; the archive, the
                // texts and the version of the header are still read.
                if (!QOR_CHECK(!IsReservedRoot(pszRootMapped), "a pack may not map one of the game's own roots"))
                {
                }
                else
                {
                    XString strResolved;
                    IXStorage* pDefault = QorGetDefaultStorage();
                    if (QOR_CHECK(XSUCCEEDED(pDefault->ResolvePath(pszFolder, &strResolved, nullptr)),
                                  "the group file's folder resolves"))
                        pDefault->AddRoot(pszRootMapped, static_cast<const char*>(strResolved), nullptr);
                }
            }
            const char* pszDataZip = "";
            hRes = Script::AsText(pPaths, "DataZip", &pszDataZip);
            QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
            hRes = Script::AsText(pPaths, "ZipMappedPath", &pszZipMapped);
            QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
            // Either text is enough to call, so that an archive without a root name is reported
            // there. A root name without an archive mounts nothing.
            if (pszDataZip[0] != '\0' || pszZipMapped[0] != '\0')
                pThis->MountDataZip(pszDataZip, pszZipMapped);
        }
        const char* pszTranslations = "";
        Script::AsText(pHeader, "?Translations", &pszTranslations);
        // Must follow the mounting above, because the path of the text table begins with the
        // archive's root name.
        if (pszTranslations[0] != '\0')
            pThis->LoadLanguage(pszZipMapped, pszTranslations);
        Script::ToNumber(pHeader, "Version", &uVersion);
    }

    // Children are filed in file order with one version, so of two groups with the same type and
    // name in one file the later one stays.
    for (int32_t n = 0; n < pRoot->GetCount(); ++n)
    {
        if (n == nHeader)
            continue;
        pThis->FileGroup(pRoot->GetChild(n), uVersion);
        g_pHooks->StepLoadingScreen();
    }
    // The groups just filed may have added or replaced attachments, so counts made earlier no
    // longer hold.
    pThis->m_uNumAttachments = kNotCounted;
    pThis->m_uNumPlainAttachments = kNotCounted;
}

uint32_t ResourceGroupMan::GetNumAttachments()
{
    return c_pTheInstance ? c_pTheInstance->m_uNumAttachments : kNotCounted;
}

uint32_t ResourceGroupMan::GetNumPlainAttachments()
{
    return c_pTheInstance ? c_pTheInstance->m_uNumPlainAttachments : kNotCounted;
}

void ResourceGroupMan::SetAttachmentCounts(uint32_t uCovering, uint32_t uPlain)
{
    if (!c_pTheInstance)
        return;
    c_pTheInstance->m_uNumAttachments = uCovering;
    c_pTheInstance->m_uNumPlainAttachments = uPlain;
}

// A group without a "Type" keeps the empty text, matches no row and is dropped with an assertion.
void ResourceGroupMan::FileGroup(Datum* pGroup, uint32_t uVersion)
{
    const char* pszType = "";
    Script::AsText(pGroup, "Type", &pszType);
    const uint32_t uType = TypeOfName(pszType);
    if (!QOR_CHECK(uType < kResourceType_Count,
                   "Type Not Defined how am I supposed to know what resource group it should be part of"))
        return;
    std::vector<Entry>& rRow = m_Rows[uType];
    const uint32_t uHash = pGroup->GetNameHash();
    const int32_t nIndex = IndexOfHash(uType, uHash);
    // The row needs a reference of its own, because the loader releases the root once ReadGroups
    // returns. The path that rejects the group gives it back.
    pGroup->AddRef();
    if (nIndex < 0)
    {
        rRow.push_back({uVersion, pGroup});
        m_Hashes[uType].push_back(uHash);
        return;
    }
    Entry& rEntry = rRow[static_cast<size_t>(nIndex)];
    // Only a strictly lower version loses. With version 2 filed, a group of version 1 is dropped,
    // while another of version 2 or one of version 3 takes its place.
    if (uVersion < rEntry.m_Version)
    {
        pGroup->Release();
        return;
    }
    // The replacement keeps the old slot, so the group's index and the entry in m_Hashes remain
    // right without a change.
    rEntry.m_Data->Release();
    rEntry.m_Data = pGroup;
    rEntry.m_Version = uVersion;
}

void ResourceGroupMan::MakePackKey(uint8_t aKey[32])
{
    std::memset(aKey, 0, 32);
    std::memcpy(aKey, QOR_PACK_PASSPHRASE, sizeof(QOR_PACK_PASSPHRASE) - 1);
}

// For "a": 5381 * 33 = 177573, and XOR 97 gives 177604. The arithmetic wraps at 32 bits. The cast
// keeps bytes from 0x80 up from being sign-extended where char is signed. An empty path gives
// 5381, not 0.
uint32_t ResourceGroupMan::CalcPathHash(const char* pszPath)
{
    uint32_t uHash = 5381;
    for (const char* p = pszPath; *p; ++p)
        uHash = (uHash * 33) ^ static_cast<uint8_t>(*p);
    return uHash;
}

bool ResourceGroupMan::IsReservedRoot(const char* pszName)
{
    static const char* const s_apRoots[] = {
        "root",    "zips",    "data",    "video",   "audio",            "audioMars", "audioFunfair",
        "audioPreOrder", "bundles", "objects", "argot", "common", "scripts", "xplatformscripts",
        "dlc",     "level",   "mission_scripts", "editroot", "absoluteroot", "tga",
    };
    // Root names are compared as the storage compares them: case-sensitively.
    for (const char* pszRoot : s_apRoots)
        if (std::strcmp(pszName, pszRoot) == 0)
            return true;
    // The options may name one more root, which is reserved too; without options or without that
    // key only the table counts.
    const char* pszVdrive = "";
    if (const Datum* pOptions = GameOptions::GetRoot())
        Script::AsText(pOptions, "?VdriveName", &pszVdrive);
    return pszVdrive[0] != '\0' && std::strcmp(pszName, pszVdrive) == 0;
}

void ResourceGroupMan::MountDataZip(const char* pszZipPath, const char* pszMappedName)
{
    // A path that is already mounted returns before the name is checked, so the archive keeps the
    // root name it was first given.
    const uint32_t uHash = CalcPathHash(pszZipPath);
    for (const Archive& rArchive : m_Archives)
        if (rArchive.m_uHash != 0 && rArchive.m_uHash == uHash)
            return;
    if (!QOR_CHECK(pszMappedName[0] != '\0' && !IsReservedRoot(pszMappedName),
                   "a pack may not map one of the game's own roots"))
        return;
    if (pszZipPath[0] == '\0')
        return;

    Archive archive = {nullptr, nullptr, 0};
    IXStorage* pDefault = QorGetDefaultStorage();
    HRESULT hRes = pDefault->OpenStream(pszZipPath, kStreamOpenRead, &archive.m_pStream);
    if (XSUCCEEDED(hRes))
    {
        XZipManager* pZip = XZipManager::GetInstance();
        hRes = pZip ? pZip->OpenArchiveFromStream(archive.m_pStream, &archive.m_pStorage) : E_FAIL;
    }
    QOR_CHECK(XSUCCEEDED(hRes), "((HRESULT)(hRes) >= 0)");
    // Without the archive the root would map the file system's top folder.
    if (XFAILED(hRes) || !archive.m_pStorage)
    {
        if (archive.m_pStorage)
            archive.m_pStorage->Release();
        if (archive.m_pStream)
            archive.m_pStream->Release();
        return;
    }
    archive.m_uHash = uHash;
    // The list takes over both references as plain pointers, and the destructor releases them.
    // Archive has no destructor, so the local copy releases nothing when it goes out of scope.
    m_Archives.push_back(archive);
    pDefault->AddRoot(pszMappedName, "\\", archive.m_pStorage);
}

void ResourceGroupMan::LoadLanguage(const char* pszMappedName, const char* pszTranslations)
{
    uint32_t uLanguage = 0;
    uint32_t uLocale = 0;
    if (!QOR_CHECK(g_pHooks->GetLanguage(&uLanguage, &uLocale), "m_bLanguageIsSet"))
        return;
    // The English table serves languages without a case of their own, such as 0 and 2, unless the
    // locale is 1, which selects the Usa table. Language 3 with root "pack" and translations "foo"
    // gives "pack:/language/foo_AllTextFra.bin".
    const char* pszPattern = "%s:/language/%s_AllTextEng.bin";
    switch (uLanguage)
    {
    case 1: pszPattern = "%s:/language/%s_AllTextUsa.bin"; break;
    case 3: pszPattern = "%s:/language/%s_AllTextFra.bin"; break;
    case 4: pszPattern = "%s:/language/%s_AllTextGer.bin"; break;
    case 5: pszPattern = "%s:/language/%s_AllTextIta.bin"; break;
    case 6: pszPattern = "%s:/language/%s_AllTextJpn.bin"; break;
    case 7: pszPattern = "%s:/language/%s_AllTextPol.bin"; break;
    case 8: pszPattern = "%s:/language/%s_AllTextRus.bin"; break;
    case 9: pszPattern = "%s:/language/%s_AllTextSpa.bin"; break;
    default:
        if (uLocale == 1)
            pszPattern = "%s:/language/%s_AllTextUsa.bin";
        break;
    }
    char szPath[kLanguagePathSize];
    const int nLength = std::snprintf(szPath, sizeof(szPath), pszPattern, pszMappedName, pszTranslations);
    // snprintf returns the full length without the terminator, so 255 is the longest path
    // accepted; at 256 the text has been cut and must not be used.
    if (!QOR_CHECK(nLength >= 0 && static_cast<uint32_t>(nLength) < kLanguagePathSize,
                   "the pack's language path fits in 256 bytes"))
        return;
    g_pHooks->LoadAdditionalTextTable(szPath);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("ResourceGroupHooks", g_pHooks != &g_DefaultHooks)
