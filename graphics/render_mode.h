#pragma once

// Whether frames are drawn through the 3D device. Asked at every use: the device can
// appear late and go away at run time.

bool Direct3DMode();

// Until the 3D device exists this is the only way the mode becomes true.
void SetDirect3DModeForTest(bool on);
