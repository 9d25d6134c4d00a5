/*
 * Puts a folder on disk behind the engine's default storage, so code under test opens its files by
 * root name, and enciphers script text in memory. BenchRootFolder makes a temporary folder and
 * hands it to a TestRootStorage. The default storage is shared state: the constructor installs it
 * and the destructor resets it.
 */
#include "TestRootStorage.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "grubs/framework/GameApp.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"
#include "xbase/XMultiStorage.h"
#include "xcrypt/XCryptSymKeyFile.h"

TestRootStorage::TestRootStorage(const std::string& folder, const char* pszRoot)
    : m_pFiles(XFileSystemStorage::CreateInstance()), m_pMulti(XMultiStorage::CreateInstance())
{
    m_pFiles->AddRef();
    m_pFiles->SetRoot(folder.c_str());
    m_pMulti->AddRef();
    m_pMulti->AddStorage(m_pFiles);
    m_pMulti->AddRoot(pszRoot, "./", nullptr);
    QorSetDefaultStorage(m_pMulti);
}

void TestRootStorage::AddRoot(const char* pszRoot, const char* pszFolder)
{
    m_pMulti->AddRoot(pszRoot, pszFolder, nullptr);
}

TestRootStorage::~TestRootStorage()
{
    // The default is reset before the references are dropped, so it does not name a storage this
    // object has let go.
    QorResetDefaultStorage();
    m_pMulti->Release();
    m_pFiles->Release();
}

BenchRootFolder::BenchRootFolder(const char* pszRoot)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qorbench-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so the pattern then holds the real folder
    // name.
    if (!mkdtemp(pattern.data()))
        std::abort();
    m_Path = pattern;
    m_pRoot = new TestRootStorage(m_Path.string(), pszRoot);
}

BenchRootFolder::~BenchRootFolder()
{
    // With an error code remove_all reports failure without throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
}

void BenchRootFolder::Write(const std::string& name, const std::string& bytes) const
{
    const std::filesystem::path path = m_Path / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string EncipherScriptArchive(const std::string& plain)
{
    uint8_t aKey[32] = {};
    GameApp::GetScriptArchiveKey(aKey);
    XMemoryStream* pMemory = XMemoryStream::CreateInstance();
    pMemory->AddRef();
    XCryptSymKeyFile* pCipher = new XCryptSymKeyFile();
    pCipher->AddRef();
    pCipher->AttachStream(pMemory, aKey);
    uint32_t nWritten = 0;
    std::string enciphered;
    // A failed or short write leaves the result empty.
    if (XSUCCEEDED(pCipher->Write(plain.data(), static_cast<uint32_t>(plain.size()), &nWritten)) &&
        nWritten == plain.size())
    {
        XStreamBuffer buffer = {};
        pMemory->GetBuffer(&buffer);
        enciphered.assign(static_cast<const char*>(buffer.pBuffer), plain.size());
    }
    pCipher->Release();
    pMemory->Release();
    return enciphered;
}
