// The offline compile of physics-object images into compiled shape files
// (".pob"): a square 32-bit TGA image in, the descriptor's compiled form
// out. The pobcompile program runs it over a folder; the data generator
// runs it over the images it draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IXStream;

// The image named pszName ("StemScale2" compiles at scale 2 into the stem's
// file) read from the stream and compiled; false with the reason.
bool PobCompileTga(IXStream* pStream, const char* pszName, std::vector<uint8_t>* pOut, std::string* pError);

// An N x N image of A8R8G8B8 pixels (row 0 at the bottom) as an uncompressed
// 32-bit TGA file.
std::vector<uint8_t> PobMakeTga(const uint32_t* pPixels, int32_t nSize);

// The file name a compiled image is saved under: the stem and ".pob".
std::string PobFileName(const char* pszName);

// Compiles every "*.tga" file of the input folder (in name order) into the
// output folder, saving each file whole or not at all; the number of
// images that failed, with their reasons in *pErrors.
int32_t PobCompileFolder(const std::string& strIn, const std::string& strOut, std::vector<std::string>* pErrors);
