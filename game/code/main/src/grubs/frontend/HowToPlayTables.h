// The how-to-play section's two tables: the topics of its menu, in menu
// order, each with the section it opens (kWeaponSection for the weapon
// panel), and the sections' pages: a header, a body (text keys) and the
// page's media, movies or images shown in turn. The data build checks that
// every text, image and movie named here is in the data root.
#pragma once

#include <cstdint>

namespace HowToPlay
{
inline constexpr uint32_t kWeaponSection = 666;
inline constexpr uint32_t kMaxMedia = 4;

enum MediaKind : uint32_t
{
    kMedia_Movies = 0,
    kMedia_Images = 1,
};

struct Topic
{
    const char* pszText;
    uint32_t uSection;
};

struct Page
{
    const char* pszHeader;
    const char* pszBody;
    MediaKind eKind;
    // The names, ended by the first null.
    const char* apszMedia[kMaxMedia];
};

uint32_t GetTopicCount();
// Null beyond the table.
const Topic* GetTopic(uint32_t uRow);
uint32_t GetSectionCount();
uint32_t GetPageCount(uint32_t uSection);
// Null beyond the section's pages or the table.
const Page* GetPage(uint32_t uSection, uint32_t uPage);
uint32_t GetMediaCount(const Page& page);
} // namespace HowToPlay
