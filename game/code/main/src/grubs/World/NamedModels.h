// Meshes that gadgets show by name without an entity of their own: the
// explosion tool's cursor, the plug-hole toss's plug. Each name gets one
// mesh view, made on first use through the mesh entity's factory and kept
// until Clear; placing it again moves it. A clip plays once from its start
// and holds its last pose; an empty clip name puts the mesh back at rest.
//
// Presentation only: nothing here is part of the simulated state or of a
// snapshot, and the clock is the frame's. What the simulation may read is
// the length of a clip, which depends on the mesh resource alone. A name
// whose resource is missing is remembered as such, so it is not looked up
// again every frame; it answers 0 for every clip. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class MeshView;

class NamedModels
{
public:
    // The layers every model is drawn on: with the grubs.
    static constexpr const char* kLayers = "Main:Grubs";

    NamedModels();
    ~NamedModels();
    NamedModels(const NamedModels&) = delete;
    NamedModels& operator=(const NamedModels&) = delete;

    // Moves the named model to (x, y) and shows or hides it.
    void Place(const char* pszName, float x, float y, bool bShow);
    // Plays the clip once from its start (null or "": back to rest). A
    // model not placed yet, or a clip it does not have, is left as it is.
    void Play(const char* pszName, const char* pszClip);
    // The clip's length in seconds from the mesh; 0 for an unknown model or
    // clip.
    float GetClipLength(const char* pszName, const char* pszClip);
    // Advances the playing clips by the frame's time and poses them.
    void Update(float fSeconds);
    // Drops every model (their views go with them).
    void Clear();

    // The names looked up so far, found or not, and the view of one (null
    // when it has none).
    size_t GetCount() const { return m_Models.size(); }
    MeshView* FindView(const char* pszName) const;

private:
    struct Model
    {
        std::unique_ptr<MeshView> pView;
        uint32_t uClip = 0;
        float fTime = 0.0f;
        float fLength = 0.0f;
        bool bPlaying = false;
    };
    // The model of the name, made (with its view, when the resource exists)
    // on first use; null for a null or empty name.
    Model* Get(const char* pszName);
    static void Pose(Model& rModel);

    std::map<std::string, Model, std::less<>> m_Models;
};
