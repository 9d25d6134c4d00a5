// The lit models of the data root: grubs, what they wear, their
// gravestones, payloads and world objects, built from the readable model
// sources of the content folder ("models/*.txt") into the shapes of the
// engine's scene graph.
//
// A model is a list of parts, each a solid of its own (a rounded block, a
// body of revolution, a ring, a swept tube or an extruded outline) placed,
// turned and scaled in the model's units and hung on a named node of the
// mesh it goes into (a grub rig's "Head", "Eyes", ...; "" for the mesh's
// own body). Every part has smooth normals where its surface is curved and
// creases where its outline turns sharply. The parts of one node become
// one programmable shape drawn by the library's model programs, which
// light it in the viewer's space (so both facings of a mirrored grub are
// lit alike) and paint the parts marked "Team" in the colour the game sets
// on the shader ("TeamcolourColor").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qordatagen/DataGen.h"
#include "xmath/XVector3.h"

class XShape;

namespace DataGen
{
// What varies between builds of one model.
struct ModelOptions
{
    // The electrocuted twin: every colour turns to the glow of the shock,
    // and the parts marked for the twin only (its bones) are drawn.
    bool bElectrocuted = false;
    // Positions and normals are multiplied by this before they are stored,
    // for a mesh the game stretches by the inverse (the gravestone, which
    // it scales by a grub's collision height): the stretched model then has
    // the authored shape and light.
    XVector3f squash = {1.0f, 1.0f, 1.0f};
    // The shader instance of every shape is named so, except the shapes of
    // the nodes named in "nodeShaders" (node, shader name).
    std::string strShader = "Model";
    std::map<std::string, std::string> nodeShaders;
    // Float parameters the game sets by name, added to the shaders of the
    // shapes named in "nodeShaders" (with value 0).
    std::vector<std::string> extraFloats;
    // The team colour a shape shows until the game sets one: the first
    // team's (255, 90, 90), as the front end's grubs, which belong to no
    // team, wear it.
    float afTeamColour[4] = {1.0f, 90.0f / 255.0f, 90.0f / 255.0f, 1.0f};
};

// One built shape and the node it hangs on.
struct ModelShape
{
    std::string strNode;
    XShape* pShape; // held by nothing yet: a group takes it
};

// The shapes of the model named strModel of the content folder's model
// sources, or empty after a report (to the context). The triangle count of
// all shapes goes to *puTriangles when given.
std::vector<ModelShape> NewModelShapes(Context& context, const std::string& strModel, const ModelOptions& options,
                                       uint32_t* puTriangles = nullptr);

// Whether the model sources name a model.
bool HasModel(Context& context, const std::string& strModel);

// The model programs of the shader library, "Root.Model.*".
const std::vector<ShaderProgramText>& ModelPrograms();
} // namespace DataGen
