#pragma once

#include "SceneFrame.h"

class FSceneMeshDrawer;
struct FSceneLightingSettings;

// The opaque pass: in each of the frame's redraw rectangles, clears the scene target (linear HDR
// colour and depth) to the background and draws the opaque sections of the main pass that reach
// it, lit by the sun through the shadow map and the sky. Returns the draws made.
int32 RenderOpaquePass(const FSceneFrame& Frame, const FRenderTarget& Target, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer,
	int32& OutInstancedDraws);

// Limits drawing to one redraw rectangle of Frame (no limit for the whole target); ends with Finish.
void BeginRedrawRect(const FSceneFrame& Frame, const FPixelRect& Rect);
void FinishRedrawRects();
