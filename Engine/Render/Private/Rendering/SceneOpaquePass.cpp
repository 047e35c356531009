/*
 * Draws the opaque sections one redraw rectangle at a time, with the scissor test keeping each
 * clear and draw inside it. Fixed GL state is set once before the loop. A section that overlaps
 * two rectangles is drawn, and counted, twice. FinishRedrawRects must follow the last rectangle,
 * or later passes stay clipped to it.
 */
#include "SceneOpaquePass.h"

#include "SceneMeshDrawer.h"

#include "Rendering/SceneRenderer.h"

void BeginRedrawRect(const FSceneFrame& Frame, const FPixelRect& Rect)
{
	if (Frame.IsWholeRedraw())
	{
		glDisable(GL_SCISSOR_TEST);
		return;
	}
	glEnable(GL_SCISSOR_TEST);
	// GL wants a corner and a size: Min (10, 20) and Max (110, 70) give 100 by 50.
	glScissor(Rect.Min.X, Rect.Min.Y, Rect.Max.X - Rect.Min.X, Rect.Max.Y - Rect.Min.Y);
}

void FinishRedrawRects()
{
	glDisable(GL_SCISSOR_TEST);
}

int32 RenderOpaquePass(const FSceneFrame& Frame, const FRenderTarget& Target, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer,
	int32& OutInstancedDraws)
{
	const FLinearColor& Background = Lighting.BackgroundColor;
	glBindFramebuffer(GL_FRAMEBUFFER, Target.Framebuffer);
	glViewport(0, 0, Target.Size.X, Target.Size.Y);
	glClearColor(Background.R, Background.G, Background.B, 1.f);
	// Depth writes must be on for glClear to reach the depth buffer.
	glDepthMask(GL_TRUE);
	glClearDepth(1.0);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glEnable(GL_CULL_FACE);
	glCullFace(GL_BACK);
	glDisable(GL_BLEND);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, Frame.Shadow.bEnabled ? Frame.Shadow.Texture : 0);
	int32 Draws = 0;
	for (const FPixelRect& Rect : Frame.RedrawRects)
	{
		BeginRedrawRect(Frame, Rect);
		// The clear obeys the scissor, so pixels outside Rect keep what the target already holds.
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		for (const FSectionDraw& Section : Frame.Opaque)
		{
			const FPrimitiveDraw& Primitive = Frame.Primitives[Section.Primitive];
			if (!Primitive.bMainPass || !Section.ScreenRect.Overlaps(Rect))
			{
				continue;
			}
			FMeshProgram& Program = Drawer.GetModelProgram(Section.Material.ShadingModel);
			Drawer.UseWithView(Program, Frame, Lighting);
			Drawer.SetMaterial(Program, Section.Material);
			Drawer.DrawSection(Program, Primitive, Section.FirstIndex, Section.NumIndices);
			++Draws;
			OutInstancedDraws += Primitive.InstanceCount > 0 ? 1 : 0;
		}
	}
	FinishRedrawRects();
	return Draws;
}
