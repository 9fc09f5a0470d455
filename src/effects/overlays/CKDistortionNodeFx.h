#pragma once
// The node that plays a screen distortion: it hands the level's one distortion post-effect
// its data's parameters, may centre it on a scene node, and watches whether another play
// (or a reset) took the screen effect over, in which case it ends without touching it.
#include "effects/nodes/CKNodeFx.h"

class CDistortionScreenData;
class CDistortionScreenFx;
class CKDistortionFxData;

class CKDistortionNodeFx : public CKNodeFx3d, public CKDistortionNodeInterface {
    K_DECLARE_CLASS(CKDistortionNodeFx, CKNodeFx3d)
public:
    // The level's screen distortion (the first object of its class), or null.
    static CDistortionScreenFx* FindScreen();

    // No longer the node that last took the screen.
    ~CKDistortionNodeFx() override;

    // Registers with the saving manager, then passes the code to the scene node.
    int Notify(int a_iCode) override;
    // The screen distortion takes the data's parameters, centred on nothing until the
    // owner names a node. Without parameters or a screen effect the play ends at once.
    void Start() override;
    // Ends once the screen effect plays other parameters (or none), or another node took it
    // with the same ones.
    void Update(CKTimer* a_pFrame) override;
    // Switches the screen effect off only while it still plays this node's parameters for
    // this node.
    void End() override;

    // For the owner only: the screen distortion centres on the node (a scene node; any
    // other object centres it on nothing).
    void SetSourceNode(CKObject* a_pNode, void* a_pOwner) override;

    const CKDistortionFxData* GetDistortionData() const;
    // Whether this node was the last to give the screen its parameters.
    bool HoldsScreen() const;

    CKObject* m_pSourceNode = nullptr;

private:
    // The parameters this node's data gives the screen, or null.
    CDistortionScreenData* PlayedParameters() const;
};
