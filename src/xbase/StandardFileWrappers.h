// Checked wrappers of the C library's file-stream functions. Engine code
// calls these, never the C functions: they report forbidden null arguments,
// and opening or closing a file stirs the entropy pool.
#pragma once

#include <cstddef>
#include <cstdio>

FILE* QorFopen(const char* pszFilename, const char* pszOptions);
int QorFclose(FILE* pFile);
int QorFseek(FILE* pFile, long nOffset, int nOrigin);
long QorFtell(FILE* pFile);
// Both count bytes (items of one byte), so a short transfer shows exactly.
size_t QorFwrite(const void* pBuffer, size_t nBytes, FILE* pStream);
size_t QorFread(void* pBuffer, size_t nBytes, FILE* pStream);
int QorFprintf(FILE* pFile, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
