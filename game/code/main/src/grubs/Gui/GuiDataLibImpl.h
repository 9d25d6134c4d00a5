// The data library: the layout file "data:/FrontEnd.gui", from which every
// screen, pop-up and panel is created by item id.
//
// The file: a leading byte (kept, unused), the u32 byte-order marker, the
// u32 blob size n and the blob: u32 record count c, u32 table offset t, at
// t the c entries {u32 item id, u32 record offset} sorted by id. A record is
// a u32 length L and L bytes: u32 factory id, u32 handler id, then the
// item's fields. Records stay in the file's byte order; the reader
// (GuiData.h) reverses values as it reads them. The whole file is checked
// before it is used; one that fails is not loaded.
#pragma once

#include <cstdint>
#include <vector>

namespace Gui
{
// Frees the previous layout and loads the file; a missing or malformed
// file leaves no layout (reported).
void DataLibImplLoad(const char* pszPath = "data:/FrontEnd.gui");
// The same from bytes (copied); false when they are no valid layout.
bool DataLibImplLoadFrom(const uint8_t* pData, uint32_t uSize, const char* pszName);
// The record (at its length word) of the id, null when absent or nothing
// is loaded.
const uint8_t* DataLibImplFindRecord(uint32_t uItemId);
bool DataLibImplIsLoaded();
bool DataLibImplIsByteReversed();
uint8_t DataLibImplGetLeadByte();
// The item ids of the loaded layout, in table order.
std::vector<uint32_t> DataLibImplGetIds();
void DataLibImplFree();
} // namespace Gui
