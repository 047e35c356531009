#pragma once

#include "SceneFrame.h"

class FSceneMeshDrawer;
struct FSceneLightingSettings;

// Translucency: in each of the frame's redraw rectangles, the translucent and additive sections
// of the main pass that reach it, back to front, premultiplied over the opaque colour, tested
// against its depth without writing it. Glows and the exit shaft show both faces. Returns the
// draws made.
int32 RenderTranslucentPass(const FSceneFrame& Frame, const FRenderTarget& Target, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer,
	int32& OutInstancedDraws);
