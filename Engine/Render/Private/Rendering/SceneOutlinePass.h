#pragma once

#include "SceneFrame.h"

class FSceneMeshDrawer;
struct FScenePostSettings;

// Outline: the silhouettes of every custom-depth primitive, whatever lies in front of them, as a
// mask the composite draws the outline around, and the window rectangle the outline can reach.
// The mask target is made at the view's size when an outline is first drawn.
class FSceneOutlinePass
{
public:
	bool Initialize(FString& OutError);
	void Release();

	// Draws the mask when the view has an outline and something to put it around; false (and
	// nothing drawn) otherwise. OutRect is where the composite's outline variant must run.
	bool Render(const FSceneFrame& Frame, const FScenePostSettings& Post, FSceneMeshDrawer& Drawer, FPixelRect& OutRect, int32& OutDraws);

	GLuint GetMaskTexture() const { return Mask.Color; }
	// Frees the mask target (a view of another size makes it anew).
	void ReleaseTarget() { Mask.Release(); }

private:
	FMeshProgram Program;
	FRenderTarget Mask;
};
