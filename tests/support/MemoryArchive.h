// Saving and loading an archive through a memory stream, whatever the
// archive's format: the writer or reader is the caller's.
#pragma once

#include <cstdint>

#include "xbase/IXObjectInputStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/XMemStorage.h"

// Saves the graph below pRoot through pWriter into memory and returns the
// bytes (Bytes: a byte or char container); *phr receives SaveObject's result.
template <class Bytes>
Bytes SaveToMemory(IXObjectOutputStream* pWriter, IXSerializable* pRoot, HRESULT* phr)
{
    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    pWriter->SetStream(pStream);
    HRESULT hr = pWriter->SaveObject(pRoot, "Root");
    if (phr)
        *phr = hr;
    XStreamStats stats = {};
    pStream->Stat(&stats);
    XStreamBuffer buffer = {};
    pStream->GetBuffer(&buffer);
    const auto* pBytes = static_cast<const typename Bytes::value_type*>(buffer.pBuffer);
    Bytes bytes(pBytes, pBytes + stats.nSize);
    pStream->Release();
    return bytes;
}

// Loads from a stream through pReader; the root (one reference) goes to
// *ppRoot.
inline HRESULT LoadFromStream(IXObjectInputStream* pReader, IXStream* pStream, IXSerializable** ppRoot)
{
    pReader->SetStream(pStream);
    HRESULT hr = pReader->ReadObject(ppRoot, nullptr);
    return hr;
}

// The same from a copy of nSize bytes in memory.
inline HRESULT LoadFromMemory(IXObjectInputStream* pReader, const void* pData, size_t nSize, IXSerializable** ppRoot)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    HRESULT hr = LoadFromStream(pReader, pStream, ppRoot);
    pStream->Release();
    return hr;
}
