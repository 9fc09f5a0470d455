#pragma once
// The node that plays a lens flare: it switches the level's one lens-flare screen effect
// on with its data's parameters. Only one flare shows at a time: the node that last took
// the screen effect keeps it, and an older node ends when it sees other parameters there.
#include "effects/nodes/CKNodeFx.h"

class CLensFlareData;
class CLensFlareFx;
class CKLensFlareFxData;

class CKLensFlareNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKLensFlareNodeFx, CKNodeFx3d)
public:
    // The level's lens-flare screen effect (the first object of its class), or null.
    static CLensFlareFx* FindScreen();

    // No longer the node that last took the screen.
    ~CKLensFlareNodeFx() override;

    // Registers with the saving manager whatever the code, then passes it to the node.
    int Notify(int a_iCode) override;
    // The screen's flare goes on with the data's parameters; without parameters or a
    // screen effect the play ends at once.
    void Start() override;
    // Ends once the screen draws other parameters, or another node took it with the same.
    void Update(CKTimer* a_pFrame) override;
    // Switches the screen's flare off only while it still draws this node's parameters.
    void End() override;

    const CKLensFlareFxData* GetFlareData() const;
    // Whether this node was the last to switch the screen's flare on.
    bool HoldsScreen() const;

private:
    CLensFlareData* PlayedParameters() const;
};
