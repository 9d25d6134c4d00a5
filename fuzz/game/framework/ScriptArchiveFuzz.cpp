// Feeds arbitrary bytes to the game's reader of its enciphered script
// archive ("common:/scripts.rpg"), twice: as the file itself (deciphered
// with the game's key, as the generated file is), and as the archive the
// file holds (enciphered here first, so that the zip reader behind the
// cipher sees archives the fuzzer shapes rather than noise). An archive that
// opens is listed and every entry read to its end; one that does not gives
// a reason. AddressSanitizer reports any read outside the data.
#include <cstddef>
#include <cstdint>

#include "grubs/framework/GameApp.h"
#include "xbase/QorClassManager.h"
#include "xbase/XMemStorage.h"
#include "xcrypt/XCryptSymKeyFile.h"
#include "xcrypt/XCryptUnit.h"
#include "xzip/XZipUnit.h"

#include "../../xzip/ReadEveryEntry.h"

namespace
{
void ReadArchive(IXStream* pFile)
{
    IXStorage* pArchive = nullptr;
    const char* pszWhy = nullptr;
    if (XFAILED(GameApp::OpenScriptArchiveFrom(pFile, &pArchive, &pszWhy)))
    {
        if (!pszWhy || !*pszWhy || pArchive)
            __builtin_trap();
        return;
    }
    ReadEveryEntry(pArchive);
    pArchive->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bRegistered = [] {
        RegisterXBaseClasses();
        RegisterXCryptClasses();
        RegisterXZipClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bRegistered;
    const uint32_t uSize = static_cast<uint32_t>(nSize);

    // The bytes as the file.
    XMemoryStream* pFile = XMemoryStream::CreateFromData(pData, uSize);
    pFile->AddRef();
    ReadArchive(pFile);
    pFile->Release();

    // The bytes as the archive inside the file: enciphered in one write, as
    // the data generator writes it.
    XMemoryStream* pEnciphered = XMemoryStream::CreateInstance();
    pEnciphered->AddRef();
    uint8_t aKey[32] = {};
    GameApp::GetScriptArchiveKey(aKey);
    XCryptSymKeyFile* pCipher = new XCryptSymKeyFile();
    pCipher->AddRef();
    pCipher->AttachStream(pEnciphered, aKey);
    uint32_t nWritten = 0;
    const bool bWritten = XSUCCEEDED(pCipher->Write(pData, uSize, &nWritten)) && nWritten == uSize;
    pCipher->Close();
    pCipher->Release();
    if (bWritten && XSUCCEEDED(pEnciphered->Seek(0, kSeekSet, nullptr)))
        ReadArchive(pEnciphered);
    pEnciphered->Release();
    return 0;
}
