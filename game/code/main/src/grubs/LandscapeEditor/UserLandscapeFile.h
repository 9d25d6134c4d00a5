// A user landscape file ("UserLandscapes/<name>.gul" in the user-data
// folder): everything the landscape editor makes, read back whole for the
// landscape chooser and the editor.
//
// Layout (little-endian, unaligned, no header magic): the version word 1;
// the placed objects (UserLandscapeData); the water boxes
// (LandEditorWaterTool); the cavern byte; the backdrop image and the land
// image, each a 32-bit size and that many bytes of a span-array snapshot
// (0 when absent). The backdrop covers every pixel that shows background or
// land, the land image is the collision map itself.
//
// The file comes from outside: it is read whole into memory (at most
// kMaxFileSize bytes), every field through the bounded reader, each image
// bounded by kMaxImageSize and by the bytes left and checked as a span
// array before anything is kept. A file that does not read whole changes
// nothing and is refused with its reason in the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"

class BaseLandscape;
class PreviewLandData;

class UserLandscapeFile
{
public:
    static constexpr uint32_t kVersion = 1;
    // The staging size of an image: the largest a span array makes (1537
    // lines, 65,536 nodes). A file's images are held to the map itself: at
    // most 1,536 lines, and no node past row 768.
    static constexpr uint32_t kMaxImageSize = 268300;
    // Both images with their sizes, and room for the objects and water.
    static constexpr uint32_t kMaxFileSize = 2 * (4 + kMaxImageSize) + (256u << 10);
    // Where user landscapes live below the user-data root, and their
    // extension.
    static constexpr const char* kFolder = "UserLandscapes";
    static constexpr const char* kExtension = ".gul";

    // "user:/UserLandscapes/<name>.gul".
    static std::string MakePath(const std::string& strName);
    // One image from outside (a file's, a peer's), checked whole: at most
    // kMaxImageSize bytes, exactly the size its counts give, at most the
    // map's columns, every column within the nodes and every node within
    // the map's rows. False with the reason (naming the image as pszWhich)
    // when it fails: an image that passes loads into a span array.
    static bool CheckImage(const uint8_t* pImage, uint32_t uSize, const char* pszWhich, std::string* pReason);
    // The name MakePath made the path from: false (and no name) for a path
    // outside the folder or without the extension.
    static bool NameFromPath(const std::string& strPath, std::string* pName);

    // Takes the file's bytes: true and the content kept when they read
    // whole; false, the content as it was, with the reason otherwise.
    bool Read(const uint8_t* pData, uint32_t uSize, std::string* pReason);
    // The file's bytes of the content (the water compacted first).
    void Write(std::vector<uint8_t>* pOut);
    // The file's bytes of the parts (the water compacted first): what the
    // editor saves without copying its images into a file object.
    static void WriteFile(std::vector<uint8_t>* pOut, const UserLandscapeData& rData, LandEditorWaterTool& rWater,
                          bool bCavern, const std::vector<uint8_t>& backdrop, const std::vector<uint8_t>& land);
    // Reads the file at the path (through the default storage) and checks
    // that its theme is installed. A file that cannot be opened, does not
    // read or names an unknown theme is refused, logged with its path and
    // reason, and false returned with the content unchanged.
    bool Load(const char* pszPath);

    // The loaded landscape into the live landscape, as the editor's load
    // does after the round is set up: with both images, the backdrop is
    // painted as background (the lower map at the edited level), the land
    // over it, the visual landscape rebuilt over (0, 0) to (768, 384), and
    // the collision map keeps the land; then the water of every box is
    // poured into the dynamic water (when there is one) and every column's
    // mask recomputed. Without both images the terrain stays as it was and
    // false is returned.
    bool ApplyToLandscape(BaseLandscape& rLand) const;

    // The preview's landscape from the file: its theme, no generated water,
    // the loaded flag, and the placed objects.
    void FillPreview(PreviewLandData* pPreview) const;

    UserLandscapeData& GetData() { return m_Data; }
    const UserLandscapeData& GetData() const { return m_Data; }
    LandEditorWaterTool& GetWater() { return m_Water; }
    const LandEditorWaterTool& GetWater() const { return m_Water; }
    // The CRC-32 of the whole file the content was read from (0 before a
    // read): a later reader of the same name can tell whether the file it
    // finds is still the one that was played.
    uint32_t GetFileCrc() const { return m_uFileCrc; }
    bool IsCavern() const { return m_bCavern; }
    void SetCavern(bool b) { m_bCavern = b; }
    const std::vector<uint8_t>& GetBackdropImage() const { return m_Backdrop; }
    const std::vector<uint8_t>& GetLandImage() const { return m_Land; }
    void SetImages(std::vector<uint8_t> backdrop, std::vector<uint8_t> land)
    {
        m_Backdrop = std::move(backdrop);
        m_Land = std::move(land);
    }

private:
    UserLandscapeData m_Data;
    LandEditorWaterTool m_Water;
    bool m_bCavern = false;
    std::vector<uint8_t> m_Backdrop;
    std::vector<uint8_t> m_Land;
    uint32_t m_uFileCrc = 0;
};
