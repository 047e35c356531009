/*
 * Blends the frame's translucent sections over the opaque colour already in the target. The outer
 * function sets the GL state once, then walks the whole section list again for each redraw
 * rectangle, keeping its order. A section that reaches two rectangles is therefore drawn, and
 * counted, twice.
 */
#include "SceneTranslucentPass.h"

#include "SceneMeshDrawer.h"
#include "SceneOpaquePass.h"

#include "Rendering/SceneRenderer.h"

namespace
{
int32 DrawTranslucentIn(const FPixelRect& Rect, const FSceneFrame& Frame, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer, int32& OutInstancedDraws)
{
	int32 Draws = 0;
	for (const FSectionDraw& Section : Frame.Translucent)
	{
		const FPrimitiveDraw& Primitive = Frame.Primitives[Section.Primitive];
		if (!Primitive.bMainPass || !Section.ScreenRect.Overlaps(Rect))
		{
			continue;
		}
		const EMaterialShadingModel Model = Section.Material.ShadingModel;
		const bool bTwoSided = Model == EMaterialShadingModel::Glow || Model == EMaterialShadingModel::ExitShaft;
		// Set for every section drawn, since the one before may have left culling either way.
		if (bTwoSided)
		{
			glDisable(GL_CULL_FACE);
		}
		else
		{
			glEnable(GL_CULL_FACE);
		}
		FMeshProgram& Program = Drawer.GetModelProgram(Model);
		Drawer.UseWithView(Program, Frame, Lighting);
		Drawer.SetMaterial(Program, Section.Material);
		Drawer.DrawSection(Program, Primitive, Section.FirstIndex, Section.NumIndices);
		++Draws;
		OutInstancedDraws += Primitive.InstanceCount > 0 ? 1 : 0;
	}
	return Draws;
}
} // namespace

int32 RenderTranslucentPass(const FSceneFrame& Frame, const FRenderTarget& Target, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer,
	int32& OutInstancedDraws)
{
	glBindFramebuffer(GL_FRAMEBUFFER, Target.Framebuffer);
	glViewport(0, 0, Target.Size.X, Target.Size.Y);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glDepthMask(GL_FALSE);
	glCullFace(GL_BACK);
	glEnable(GL_BLEND);
	// The source colour is added as it stands and alpha only dims what lies behind: colour 0.3
	// with alpha 0 adds 0.3 and hides nothing.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, Frame.Shadow.bEnabled ? Frame.Shadow.Texture : 0);
	int32 Draws = 0;
	for (const FPixelRect& Rect : Frame.RedrawRects)
	{
		BeginRedrawRect(Frame, Rect);
		Draws += DrawTranslucentIn(Rect, Frame, Lighting, Drawer, OutInstancedDraws);
	}
	FinishRedrawRects();
	glDisable(GL_BLEND);
	// Depth clears obey this mask too, so leaving it off would stop a later clear from touching
	// the depth buffer.
	glDepthMask(GL_TRUE);
	return Draws;
}
