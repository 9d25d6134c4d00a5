/*
 * Forwards file-stream calls to the C library after testing their pointers, so a forbidden null
 * ends in an assertion and a failure value. The wrappers keep no state; the handle that the open
 * wrapper returns is passed to the others and ends with the close wrapper. A null argument
 * therefore looks to the caller like an ordinary I/O failure.
 */
#include "xbase/StandardFileWrappers.h"

#include <cstdarg>

#include "xbase/XDebug.h"
#include "xbase/XEntropyPool.h"

// After reporting a forbidden null argument each wrapper fails the way the C
// function reports failure, instead of handing the null to the C library.

FILE* QorFopen(const char* pszFilename, const char* pszOptions)
{
    QOR_ASSERT(pszFilename != NULL && "QorFopen does not accept a NULL filename");
    QOR_ASSERT(pszOptions != NULL && "QorFopen does not accept a NULL option string");
    FILE* pFile = (pszFilename && pszOptions) ? std::fopen(pszFilename, pszOptions) : nullptr;
    // Runs whether the open succeeded or not, and also after a null argument, since both cases
    // reach this line.
    QorEntropyStir();
    return pFile;
}

int QorFclose(FILE* pFile)
{
    QOR_ASSERT(pFile != NULL && "QorFclose does not accept a NULL file handle");
    if (!pFile)
        return EOF;
    // The message has to go out before fclose, because nothing can be printed through stdout once
    // it is closed.
    if (pFile == stdout)
        std::printf("Qor closing stdout\n");
    int nResult = std::fclose(pFile);
    QorEntropyStir();
    return nResult;
}

int QorFseek(FILE* pFile, long nOffset, int nOrigin)
{
    QOR_ASSERT(pFile != NULL && "QorFseek does not accept a NULL file handle");
    return pFile ? std::fseek(pFile, nOffset, nOrigin) : -1;
}

long QorFtell(FILE* pFile)
{
    QOR_ASSERT(pFile != NULL && "QorFtell does not accept a NULL file handle");
    return pFile ? std::ftell(pFile) : -1L;
}

size_t QorFwrite(const void* pBuffer, size_t nBytes, FILE* pStream)
{
    QOR_ASSERT(pBuffer && pStream && "QorFwrite does not handle NULL buffers or streams");
    return (pBuffer && pStream) ? std::fwrite(pBuffer, 1, nBytes, pStream) : 0;
}

size_t QorFread(void* pBuffer, size_t nBytes, FILE* pStream)
{
    QOR_ASSERT(pBuffer && pStream && "QorFread does not handle NULL buffers or streams");
    // A result below nBytes can mean end of file or an error; feof or ferror tells which.
    return (pBuffer && pStream) ? std::fread(pBuffer, 1, nBytes, pStream) : 0;
}

int QorFprintf(FILE* pFile, const char* pszFormat, ...)
{
    QOR_ASSERT(pFile != NULL && "QorFprintf does not accept a NULL file handle");
    QOR_ASSERT(pszFormat != NULL && "QorFprintf does not accept a NULL format string");
    if (!pFile || !pszFormat)
        return -1;
    va_list args;
    va_start(args, pszFormat);
    int nResult = std::vfprintf(pFile, pszFormat, args);
    va_end(args);
    return nResult;
}
