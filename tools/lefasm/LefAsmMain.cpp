// lefasm: assembles script module listings into ".lef" modules, and lists
// modules back.
//
//   lefasm IN.asm OUT.lef      assembles
//   lefasm -d IN.lef           prints the listing of a module
//
// Failures print a message to standard error and exit with 1; a wrong
// command line exits with 2.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lefasm/LefAsm.h"

namespace
{
bool ReadFile(const char* pszPath, std::string* pData)
{
    std::ifstream in(pszPath, std::ios::binary);
    if (!in)
        return false;
    pData->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: lefasm IN.asm OUT.lef | lefasm -d IN.lef\n");
        return 2;
    }
    std::string data, error;
    bool bList = std::strcmp(argv[1], "-d") == 0;
    const char* pszIn = bList ? argv[2] : argv[1];
    if (!ReadFile(pszIn, &data))
    {
        std::fprintf(stderr, "lefasm: cannot read %s\n", pszIn);
        return 1;
    }
    if (bList)
    {
        std::string text;
        if (!LefAsm::Disassemble(std::vector<uint8_t>(data.begin(), data.end()), &text, &error))
        {
            std::fprintf(stderr, "lefasm: %s: %s\n", pszIn, error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!LefAsm::Assemble(data, &bytes, &error))
    {
        std::fprintf(stderr, "lefasm: %s: %s\n", pszIn, error.c_str());
        return 1;
    }
    // Written beside the target and renamed over it, so a failed write
    // leaves the old module whole.
    std::string temp = std::string(argv[2]) + ".tmp";
    FILE* pFile = std::fopen(temp.c_str(), "wb");
    bool bOk = pFile && std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    if (pFile)
        bOk = std::fclose(pFile) == 0 && bOk;
    if (!bOk || std::rename(temp.c_str(), argv[2]) != 0)
    {
        std::remove(temp.c_str());
        std::fprintf(stderr, "lefasm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
