#pragma once

// Whether frames are drawn through the 3D device: theDirect3D and theD3DDevice both
// exist. Asked at every use: the device can appear late and go away at run time.

bool Direct3DMode();

// Kept by the code that makes and releases the device.
void SetDirect3DDeviceExists(bool exists);

// Forces the mode on without a device, for tests of the paths that ask it.
void SetDirect3DModeForTest(bool on);
