#pragma once

// The 3D path of composing a scene, through theD3DDevice on the frame thread: what is
// drawn between D3DBeginFrame and D3DPresentFrame, and the frame capture that the
// transitions start from.

#include <cstdint>

class classGraphicLayerList;

// Layers first..last lowest first, each with the pixel shader of the nearest visible
// filter layer above it (or of its rule mode); the layer cache, a picture of the GDI
// path, is ignored. False without a device. classGraphicLayerList::Compose with
// kComposeDirect3D comes here.
bool ComposeD3D(classGraphicLayerList& list, int32_t last, int32_t first, uint32_t flags);

// Frame thread, while the screen is frozen: the textures of what changed in the scene
// (a picture loaded for the next scene) are made now, so that the transition's first
// frame need not. False without a device.
bool PrepareD3DTiles(classGraphicLayerList& list);

// Every layer into the capture target, then read back into theCaptureSurface (made at
// the device's size). Nothing is captured without a device or a target; CaptureRequest
// is cleared in every case. True.
bool CaptureD3DFrame(classGraphicLayerList& list);

// The frame thread's whole scene between D3DBeginFrame and D3DPresentFrame: the queued
// textures deleted, every layer drawn, then the capture when CaptureRequest is set.
// Compose of the window's screen with kComposeDirect3D comes here.
bool ComposeD3DFrame(classGraphicLayerList& list);
