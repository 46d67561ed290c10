#pragma once
// The GPU layer's own additions to Direct3D 9: devices without a window (an
// EGL surfaceless GL context) and without GL (a recording null device), the
// results tests inject, the adapter's mode list, frame pacing, and read-back.
#include <string>
#include <vector>

#include "platform/gpu/d3d9.h"

namespace Thornwick::gpu {

// A Direct3D object whose devices draw through OpenGL on an EGL surfaceless
// context (Mesa's llvmpipe in tests). Its "window" is an off-screen image of
// the given size that Present stretches the back buffer into; a back-buffer
// size of 0 takes that size. Null when the size is 0; CreateDevice answers
// D3DERR_NOTAVAILABLE when no such context can be made. One GL device, on a
// window or headless, exists at a time.
IDirect3D9* createHeadlessDirect3D9(UINT windowWidth, UINT windowHeight);

// A Direct3D object whose devices draw nothing: every call succeeds (unless a
// result is injected), and, while recording is on, leaves one line in the
// device's record, for example "SetRenderState 7 0" or "SetTexture 0 tex3".
// Resources are named by kind and creation number (vb, ib, tex, cube, decl,
// vs, ps, surf); a null pointer is "-". Its adapter offers no modes and a
// desktop of 1920x1080 until told otherwise.
IDirect3D9* createNullDirect3D9();

// Replaces the adapter's full-screen mode list (all of them X8R8G8B8) and,
// with a non-zero size, its desktop mode.
void setAdapterModes(IDirect3D9* direct3d, const std::vector<D3DDISPLAYMODE>& modes, UINT desktopWidth = 0,
                     UINT desktopHeight = 0);

// Results the next calls give, in order, before the device answers for
// itself again (device loss cannot happen on GL, so tests make it happen).
enum class Call { TestCooperativeLevel, Reset, Present };
void injectResults(IDirect3DDevice9* device, Call call, const std::vector<HRESULT>& results);

// Present keeps 60 frames a second where the display does not wait for its
// refresh; on by default for window devices, off for headless and null ones.
void setFramePacing(IDirect3DDevice9* device, bool on);

// Whether the GL device may draw runs of opaque draws depth first (see
// gl_device.cpp); on by default where a software renderer draws. The
// picture is the same either way.
void setDepthFirst(IDirect3DDevice9* device, bool on);

// The null device's record of calls (empty for other devices), and whether
// it is kept (on from creation).
const std::vector<std::string>& recordedCalls(IDirect3DDevice9* device);
void clearRecordedCalls(IDirect3DDevice9* device);
void setRecording(IDirect3DDevice9* device, bool on);

// Pixels as 0xAARRGGBB, top row first: the back buffer, or what the last
// Present put in the headless device's window. False where there are none.
bool readBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height);
bool readWindow(IDirect3DDevice9* device, std::vector<uint32_t>& argb, UINT& width, UINT& height);

// Whether every texel of the texture, at every level, is fully opaque (its
// format has no alpha, or all alpha is at its full value). False where the
// device does not keep texels (the null device) and for a null texture.
bool isOpaque(IDirect3DBaseTexture9* texture);

}  // namespace Thornwick::gpu
