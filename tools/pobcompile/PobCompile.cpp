/*
 * Turns square 32-bit images into compiled shape bytes, singly or for a whole folder.
 * PobCompileFolder lists and sorts the images, loads each into a memory stream, passes it to
 * PobCompileTga and saves the resulting bytes. One image's failure becomes a message and a count,
 * and the loop goes on to the next. Image names travel without their extension, because the scale
 * and the stem are both split out of the name.
 */
#include "pobcompile/PobCompile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "grubs/Physics/AvatarDescriptor.h"
#include "xbase/IXStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XSaveFile.h"
#include "xrm/XTgaLoader.h"

// *pOut is emptied on entry and filled only on success; *pError is written only on failure.
bool PobCompileTga(IXStream* pStream, const char* pszName, std::vector<uint8_t>* pOut, std::string* pError)
{
    pOut->clear();
    TgaImage* pImage = tga_read(pStream, pszName, false);
    if (!pImage)
    {
        *pError = std::string(pszName) + ": " + tga_last_error();
        return false;
    }
    bool bOk = false;
    // The first failing check gives the message. Squareness is tested before size, so the width
    // alone then bounds both sides.
    if (pImage->components != 4 || pImage->format != kTgaBGRA)
        *pError = std::string(pszName) + ": not a 32-bit image";
    else if (pImage->width != pImage->height)
        *pError = std::string(pszName) + ": not square";
    else if (pImage->width <= 0 || pImage->width > AvatarDescriptor::kMaxSize)
        *pError = std::string(pszName) + ": more than 256 pixels across";
    else
    {
        const size_t n = size_t(pImage->width) * size_t(pImage->height);
        std::vector<uint32_t> pixels(n);
        for (size_t i = 0; i < n; ++i)
        {
            const uint8_t* p = pImage->pixels + i * 4;
            // The bytes lie blue, green, red, alpha: 10 20 30 FF in hex becomes 0xFF302010.
            // Shifting gives the same value whatever the host's byte order.
            pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        std::string stem;
        int32_t nScale = 1;
        AvatarDescriptor_SplitName(pszName, &stem, &nScale);
        AvatarDescriptor d;
        bOk = d.Compile(pixels.data(), pImage->width, pImage->height, nScale);
        if (bOk)
            d.WriteCompiled(pOut);
        else
            *pError = std::string(pszName) + ": the image does not compile";
    }
    // Once the image is loaded every path ends here, so a new check must set the error and fall
    // through, not return.
    tga_free(pImage);
    return bOk;
}

// pPixels must hold nSize * nSize values. A side of 256 is stored as the bytes 0 and 1, and gives
// a file of 18 + 262144 bytes.
std::vector<uint8_t> PobMakeTga(const uint32_t* pPixels, int32_t nSize)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2; // uncompressed true colour
    b[12] = uint8_t(nSize), b[13] = uint8_t(nSize >> 8);
    b[14] = uint8_t(nSize), b[15] = uint8_t(nSize >> 8);
    b[16] = 32;
    b[17] = 8; // eight alpha bits, rows from the bottom
    for (size_t i = 0; i < size_t(nSize) * size_t(nSize); ++i)
    {
        const uint32_t p = pPixels[i];
        b.push_back(uint8_t(p));
        b.push_back(uint8_t(p >> 8));
        b.push_back(uint8_t(p >> 16));
        b.push_back(uint8_t(p >> 24));
    }
    return b;
}

std::string PobFileName(const char* pszName)
{
    std::string stem;
    int32_t nScale = 1;
    AvatarDescriptor_SplitName(pszName, &stem, &nScale);
    return stem + ".pob";
}

int32_t PobCompileFolder(const std::string& strIn, const std::string& strOut, std::vector<std::string>* pErrors)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    // Listing errors land in ec instead of being thrown; a folder that cannot be opened gives an
    // end iterator at once.
    for (fs::directory_iterator it(strIn, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string file = it->path().filename().string();
        const size_t n = file.find(".tga");
        if (n != std::string::npos && it->is_regular_file(ec))
            names.push_back(file);
    }
    if (ec)
    {
        pErrors->push_back(strIn + ": " + ec.message());
        // An unlistable folder counts as one failure, so that the caller does not take it for an
        // empty one.
        return 1;
    }
    // Directory order is unspecified; sorting makes the compiles and their messages come in the
    // same order every run.
    std::sort(names.begin(), names.end());
    int32_t nFailed = 0;
    for (const std::string& file : names)
    {
        const std::string name = file.substr(0, file.find(".tga"));
        std::vector<uint8_t> bytes;
        std::string error;
        bool bOk = false;
        {
            std::error_code ecSize;
            // Checked before the buffer is allocated; the limit also keeps the narrowing casts of
            // the size below from losing bits.
            const uintmax_t nSize = fs::file_size(fs::path(strIn) / file, ecSize);
            // A 256 x 256 image with its header and footer.
            if (!ecSize && nSize <= 18 + 256 * 256 * 4 + 1024)
            {
                XMemoryStream* pStream = XMemoryStream::CreateInstance();
                pStream->AddRef();
                std::vector<uint8_t> data(static_cast<size_t>(nSize), 0);
                FILE* f = std::fopen((fs::path(strIn) / file).string().c_str(), "rb");
                // A file that yields fewer bytes than its measured size counts as unreadable.
                const bool bRead = f && std::fread(data.data(), 1, data.size(), f) == data.size();
                if (f)
                    std::fclose(f);
                if (bRead && XSUCCEEDED(pStream->SetData(data.data(), uint32_t(data.size()))))
                    bOk = PobCompileTga(pStream, name.c_str(), &bytes, &error);
                else
                    error = file + ": cannot be read";
                pStream->Release();
            }
            else
                error = file + ": cannot be read or is too large";
        }
        if (bOk)
        {
            XSaveFile save;
            const std::string out = (fs::path(strOut) / PobFileName(name.c_str())).string();
            uint32_t nWritten = 0;
            // Each step runs only if the one before it succeeded, so a failed or short write never
            // reaches Commit.
            bOk = XSUCCEEDED(save.Open(out.c_str(), nullptr, false)) &&
                  XSUCCEEDED(save.GetStream()->Write(bytes.data(), uint32_t(bytes.size()), &nWritten)) &&
                  nWritten == bytes.size() && XSUCCEEDED(save.Commit());
            if (!bOk)
                error = out + ": cannot be saved";
        }
        if (!bOk)
        {
            pErrors->push_back(error);
            ++nFailed;
        }
    }
    return nFailed;
}
