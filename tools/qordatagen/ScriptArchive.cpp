// The script archive: a stored zip enciphered with the key the game reads
// it with. The engine's cipher counts each call's bytes, so the archive is
// written in one write of its whole size, as the game reads it in one read.
// The script files themselves stay plain in "commondata/", where the
// "scripts" root looks when a file is not in the archive.
#include <cstring>

#include "grubs/framework/GameApp.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/StoredZip.h"
#include "xcrypt/XCryptSymKeyFile.h"

namespace DataGen
{
std::vector<std::string> ScriptArchivePaths()
{
    return {"commondata/scripts.rpg"};
}

bool WriteScriptArchive(Context& context)
{
    std::string strNote;
    if (!context.ReadContent("ScriptArchiveNote.txt", &strNote))
        return false;
    const std::vector<uint8_t> zip = WriteStoredZip({{"ArchiveNote.txt", {strNote.begin(), strNote.end()}}});
    if (zip.empty() || zip.size() > 0xFFFFFFFFu)
    {
        context.Error("cannot make the script archive");
        return false;
    }
    uint8_t aKey[32] = {};
    GameApp::GetScriptArchiveKey(aKey);
    bool bDone = context.Save("commondata/scripts.rpg", [&](IXStream* pStream) {
        XCryptSymKeyFile* pCipher = new XCryptSymKeyFile();
        pCipher->AddRef();
        pCipher->AttachStream(pStream, aKey);
        uint32_t nWritten = 0;
        HRESULT hr = pCipher->Write(zip.data(), static_cast<uint32_t>(zip.size()), &nWritten);
        if (XSUCCEEDED(hr) && nWritten != zip.size())
            hr = E_FAIL;
        pCipher->Close();
        pCipher->Release();
        return hr;
    });
    std::memset(aKey, 0, sizeof(aKey));
    return bDone;
}
} // namespace DataGen
