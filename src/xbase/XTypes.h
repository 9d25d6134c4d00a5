// Basic engine types: 32-bit result codes and 128-bit GUIDs.
//
// Every fallible engine operation returns a 32-bit HRESULT-style code: a code
// is a success when it is not negative. The values are those of the original
// 32-bit design, since they are logged and compared by number.
#pragma once

#include <cstdint>
#include <cstring>

typedef int32_t HRESULT;

constexpr HRESULT MakeResult(uint32_t uValue) { return static_cast<HRESULT>(uValue); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);

constexpr bool XSUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool XFAILED(HRESULT hr) { return hr < 0; }

// A GUID with the usual {8-4-4-4-12} text layout. Compared as 16 bytes.
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
    friend bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
    friend bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};
static_assert(sizeof(GUID) == 16, "GUIDs are stored as 16 bytes");

typedef const GUID& REFGUID;
