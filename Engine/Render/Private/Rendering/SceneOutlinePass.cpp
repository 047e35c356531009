/*
 * Draws the custom-depth primitives into a one-channel mask, reusing the shared mesh drawer with
 * its own program, and gathers the screen area they cover. Depth testing and culling are off, so
 * hidden and back-facing triangles fill the silhouette too.
 */
#include "SceneOutlinePass.h"

#include "SceneMeshDrawer.h"
#include "ScenePostSettings.h"
#include "SceneShaders.h"

#include <cmath>

bool FSceneOutlinePass::Initialize(FString& OutError)
{
	return Program.Create(SceneShaders::MaskFragment, nullptr, OutError);
}

void FSceneOutlinePass::Release()
{
	Program.Release();
	Mask.Release();
}

bool FSceneOutlinePass::Render(const FSceneFrame& Frame, const FScenePostSettings& Post, FSceneMeshDrawer& Drawer, FPixelRect& OutRect, int32& OutDraws)
{
	OutRect = FPixelRect();
	if (!Post.bOutline || !Frame.bAnyCustomDepth)
	{
		return false;
	}
	const FIntPoint Size = Frame.View.ViewportSize;
	// The target is kept while the view size stays the same; if it cannot be made, this frame goes
	// without an outline.
	if (Mask.Size != Size && !Mask.Create(Size, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false))
	{
		Mask.Release();
		return false;
	}
	glBindFramebuffer(GL_FRAMEBUFFER, Mask.Framebuffer);
	glViewport(0, 0, Size.X, Size.Y);
	glClearColor(0.f, 0.f, 0.f, 0.f);
	glClear(GL_COLOR_BUFFER_BIT);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glUseProgram(Program.Id);
	glUniformMatrix4fv(Program.ViewProjection, 1, GL_FALSE, Frame.View.ViewProjectionMatrix.GetData());
	FNdcRect Reach;
	for (const FPrimitiveDraw& Primitive : Frame.Primitives)
	{
		if (!Primitive.bCustomDepth)
		{
			continue;
		}
		for (const FSceneMeshSection& Section : *Primitive.Sections)
		{
			Drawer.DrawSection(Program, Primitive, Section.FirstIndex, Section.NumIndices);
			++OutDraws;
		}
		if (!Primitive.WorldBounds.IsValid)
		{
			// Without valid bounds the primitive could be anywhere, so the outline may reach the
			// whole view.
			Reach.SetWhole();
		}
		else if (!(Reach.MinX <= -1.0 && Reach.MinY <= -1.0 && Reach.MaxX >= 1.0 && Reach.MaxY >= 1.0))
		{
			Reach.AddBox(Primitive.WorldBounds, Frame.View.ViewProjectionMatrix);
		}
	}
	if (!Reach.IsEmpty())
	{
		// The margin is the outline width rounded up plus two pixels: 2.4 gives 5.
		OutRect = Reach.ToPixels(Size, std::ceil(Post.GetOutlinePixels(Size.Y)) + 2.0);
	}
	return true;
}
