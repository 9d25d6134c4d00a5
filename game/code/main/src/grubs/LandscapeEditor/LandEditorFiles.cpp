/*
 * Turns the editor's session into the bytes of a user landscape file and back. On the way out,
 * Save checks the session, has BuildFile gather objects, water and terrain images in memory, and
 * commits the result only if every byte was written. On the way in, Read fills a file object that
 * the caller owns, and Apply copies it into the session and then into the live landscape. The
 * session is passed in by the caller; only the terrain is reached through a global instance.
 */
#include "grubs/LandscapeEditor/LandEditorFiles.h"

#include <memory>

#include "grubs/LandscapeEditor/FeLoadSaveList.h"
#include "grubs/LandscapeEditor/LandEditorObjectTool.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditorUnit.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "landscape/BaseLandscape.h"
#include "xbase/IXStream.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xbase/XSaveFile.h"
#include "xbase/XUserData.h"

namespace
{
void Warn(const char* pszFormat, const char* pszPath, const char* pszReason)
{
    if (XEventLogStream* pStream = LandscapeEditor::QorGetWarningStream())
        pStream->Printf(pszFormat, pszPath ? pszPath : "", pszReason ? pszReason : "");
}
} // namespace

namespace LandEditorFiles
{
std::string PathOfName(const char* pszName)
{
    // A refused name gives an empty path, which Save turns down in its own check.
    if (!FeLoadSaveList::IsAcceptableName(pszName))
        return std::string();
    return UserLandscapeFile::MakePath(pszName);
}

bool MakeFolder()
{
    const std::string folder = FeLoadSaveList::GetFolder();
    std::string reason;
    if (folder.empty() || !QorMakeUserFolder(folder, &reason))
    {
        Warn("user landscape folder \"%s\" cannot be made: %s\n", folder.c_str(),
             folder.empty() ? "there is no user-data folder" : reason.c_str());
        return false;
    }
    return true;
}

void BuildFile(const LandEditorFileSession& session, std::vector<uint8_t>* pOut)
{
    // Cleared before the checks, so a session without data or water yields an empty vector and not
    // the bytes of an earlier call.
    pOut->clear();
    if (!session.pData || !session.pWater)
        return;
    // Has to run before WriteFile, which takes the placed objects from pData.
    if (session.pObjects)
        session.pObjects->StoreToData(session.pData);
    std::vector<uint8_t> backdrop, land;
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        // The backdrop: every pixel whose front lies above the back map, so
        // the painted background and the land together.
        backdrop.resize(UserLandscapeFile::kMaxImageSize);
        // The buffer starts at the largest size allowed and shrinks to the length the encoder
        // returns.
        backdrop.resize(pLand->EncodeCollisionFromMaps(backdrop.data(), UserLandscapeFile::kMaxImageSize));
        land.resize(UserLandscapeFile::kMaxImageSize);
        land.resize(pLand->GetCollisionMap().WriteSnapshot(land.data(), UserLandscapeFile::kMaxImageSize));
    }
    UserLandscapeFile::WriteFile(pOut, *session.pData, *session.pWater, session.bCavern, backdrop, land);
}

bool Save(const char* pszPath, const LandEditorFileSession& session)
{
    if (!pszPath || !*pszPath || !session.pData || !QOR_CHECK(session.pWater, "m_pWaterTool"))
        return false;
    std::vector<uint8_t> bytes;
    BuildFile(session, &bytes);
    XSaveFile save;
    uint32_t uWritten = 0;
    HRESULT hr = save.Open(pszPath);
    if (XSUCCEEDED(hr))
        hr = save.GetStream()->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &uWritten);
    // A write can report success yet store fewer bytes; that counts as a failure, so a truncated
    // file is abandoned and not committed.
    if (XSUCCEEDED(hr) && uWritten != bytes.size())
        hr = E_FAIL;
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    else
        save.Abandon();
    if (XFAILED(hr))
    {
        Warn("user landscape \"%s\" not saved: %s\n", pszPath, "the file could not be written whole");
        return false;
    }
    return true;
}

bool Read(const char* pszPath, UserLandscapeFile* pOut)
{
    return pOut && pOut->Load(pszPath);
}

bool Apply(const UserLandscapeFile& file, LandEditorFileSession* pSession)
{
    if (!pSession || !pSession->pData || !QOR_CHECK(pSession->pWater, "m_pWaterTool"))
        return false;
    *pSession->pData = file.GetData();
    pSession->bCavern = file.IsCavern();
    if (pSession->pObjects)
        pSession->pObjects->LoadFromData(file.GetData());
    // The water tool keeps the boxes; the painter pours them (after the
    // terrain, so that no drop lands in land).
    pSession->pWater->SetBoxesOnly(file.GetWater().GetBoxes());
    // Data, cavern setting, objects and water boxes are already replaced here, so a false result
    // speaks only of the terrain.
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && file.ApplyToLandscape(*pLand);
}
} // namespace LandEditorFiles
