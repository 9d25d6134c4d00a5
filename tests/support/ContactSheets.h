// The contact sheets' bed: the data root's grubs and objects drawn one
// cell at a time by the game's own renderer headless, each at the world's
// origin and seen by the match's main camera at the default zoom, and the
// cells laid out on a sheet. The sheet program (scripts/screenshot
// --sheets) and the art's picture tests share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ContactSheets
{
// A picture of cells, RGB rows from the top.
class Sheet
{
public:
    Sheet(int32_t nCellWidth, int32_t nCellHeight, int32_t nColumns, int32_t nRows);
    // One cell from a read-back frame of the cell's size (RGBA rows from
    // the bottom, as GL reads them).
    void Put(int32_t nColumn, int32_t nRow, const std::vector<uint8_t>& rgba);
    bool WriteBmp(const std::string& strPath) const;

private:
    int32_t m_nCellWidth, m_nCellHeight, m_nColumns, m_nRows;
    std::vector<uint8_t> m_Pixels;
};

// The renderer on an offscreen window of one cell's size, with the data
// root's programs, its grub classes and attachments and the cameras of the
// layers the grubs and objects are drawn in.
class Bed
{
public:
    Bed();
    ~Bed();
    Bed(const Bed&) = delete;
    Bed& operator=(const Bed&) = delete;

    // False when there is no GL context or the root is not whole.
    bool Start(const std::string& strRoot, int32_t nWidth, int32_t nHeight);
    // A bundle of the root ("In-Game", ...).
    bool LoadBundle(const std::string& strRoot, const std::string& strBundle);
    // The cell's size in pixels.
    int32_t Width() const;
    int32_t Height() const;
    // The camera over (x, y), zoomed in by the factor (1: the default zoom).
    void LookAt(float fX, float fY, float fZoom);
    // The captions the next frames draw at the top and the foot of the
    // cell, in the data root's font ("" for none).
    void Caption(const std::string& strTop, const std::string& strBottom);
    // One frame read back: RGBA rows from the bottom; empty on failure.
    std::vector<uint8_t> Draw();

private:
    struct Impl;
    Impl* m_pImpl;
};

// The colour the bed clears to.
inline constexpr uint8_t kBackground[3] = {176, 204, 228};

// A grub's cell is seen from over this point above the grub's middle (its
// position), so the cell holds its hat and its feet.
inline constexpr float kGrubLookHeight = 2.0f;
// The pixels of one world unit at the default zoom on the match's 720
// lines.
inline constexpr float kPixelsPerUnit = 720.0f / (2.0f * 450.0f * 0.26229808f);

// One grub: its class (0 soldier, 1 scout, 2 heavy, 3 scientist), its pose
// (an index below PoseCount), its facing and its team's colour index.
struct GrubCell
{
    int32_t nClass = 0;
    int32_t nPose = 0;
    bool bFacingRight = true;
    int32_t nTeamColour = 0;
    // Above 1, seen closer than the default zoom by that factor.
    float fZoom = 1.0f;
    // The eyes' clip time ("EyesUD", a turn about x: 0 a quarter up, 1
    // level, 2 a quarter down); below 0 the pose's own.
    float fGaze = -1.0f;
    // The held bazooka's aim clip time ("BazookaAim": 0 straight down, 1
    // level, 2 straight up), posed without the bazooka itself; below 0 the
    // pose's own.
    float fAim = -1.0f;
};
int32_t PoseCount();
const char* PoseName(int32_t nPose);
// Draws the grub as the match's poser would place and pose it, wearing the
// default team's attachments; false when a part of it is missing.
bool DrawGrub(Bed& bed, const GrubCell& cell, std::vector<uint8_t>* pPixels);

// One mesh of the loaded bundles, turned, scaled and seen from over a point.
struct ObjectCell
{
    const char* pszMesh;
    float afRotation[3];
    float afScale[3];
    float afLook[2];
    float fZoom;
};
bool DrawObject(Bed& bed, const ObjectCell& cell, std::vector<uint8_t>* pPixels);

// One pictogram of the weapon panel: the panel's icon mesh
// ("WeaponsPanelIcons") showing the icon number as a panel cell sets it,
// on the body of an offered cell ("FEWeaponsBox"), fSize pixels square
// with its middle at (fX, fY) pixels from the cell's bottom left, the icon
// drawn in pixels as the HUD draws it.
struct IconCell
{
    float fIcon;
    float fSize;
    float fX, fY;
    // 1 for an item the player may not take: greyed, the padlock in its
    // corner.
    float fGrey = 0.0f;
};
bool DrawIcon(Bed& bed, const IconCell& cell, std::vector<uint8_t>* pPixels);
} // namespace ContactSheets
