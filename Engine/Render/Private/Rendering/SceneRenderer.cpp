/*
 * Draws a world into a framebuffer, redoing only the parts of the image that changed. One state
 * object keeps the settings, statistics, passes and scene target between frames, and the
 * renderer's public methods forward to it. A frame runs in a fixed order: gather, shadow map,
 * comparison with the previous frame, opaque, translucency, outline mask, bloom and composite.
 * Later steps read what earlier ones left in the frame or the targets, so the order can't be
 * changed freely. GL calls run from construction to destruction, so the same context must be
 * current throughout.
 */
#include <epoxy/gl.h>

#include "Rendering/SceneRenderer.h"

#include "SceneBloomPass.h"
#include "SceneCompositePass.h"
#include "SceneFrame.h"
#include "SceneGatherPass.h"
#include "SceneMeshCache.h"
#include "SceneMeshDrawer.h"
#include "SceneOpaquePass.h"
#include "SceneOutlinePass.h"
#include "ScenePostSettings.h"
#include "SceneRedrawRegion.h"
#include "SceneShadowPass.h"
#include "SceneTranslucentPass.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"

#include <chrono>
#include <cstdio>

// Returns string literals, so callers need not free or copy them. A value outside the named
// passes, such as the pass count, gives "?".
const char* GetScenePassName(EScenePass Pass)
{
	switch (Pass)
	{
	case EScenePass::Gather: return "gather";
	case EScenePass::Shadows: return "shadows";
	case EScenePass::Opaque: return "opaque";
	case EScenePass::Translucency: return "translucency";
	case EScenePass::Outline: return "outline";
	case EScenePass::Bloom: return "bloom";
	case EScenePass::Composite: return "composite";
	default: return "?";
	}
}

namespace
{
// Adds up the rectangles' areas, which is exact because the redraw region keeps them disjoint. One
// 960 x 540 rectangle in a 1920 x 1080 view gives 518400 / 2073600 = 0.25, and no rectangles give
// 0. Draw has already refused empty viewports, so the divisor is above zero.
float GetRedrawFraction(const FSceneFrame& Frame)
{
	double Pixels = 0.0;
	for (const FPixelRect& Rect : Frame.RedrawRects)
	{
		// The cast comes before the product, so the area is worked out in double and can't
		// overflow an int32.
		Pixels += static_cast<double>(Rect.Max.X - Rect.Min.X) * (Rect.Max.Y - Rect.Min.Y);
	}
	const FIntPoint Size = Frame.View.ViewportSize;
	return static_cast<float>(Pixels / (static_cast<double>(Size.X) * Size.Y));
}
} // namespace

struct FSceneRendererState
{
	FString Error;
	bool bReady = false;
	FSceneLightingSettings Lighting;
	FSceneRenderStats Stats;
	// Raised just before use, so the first frame drawn is number 1 and calls refused for a bad
	// size use up no number.
	uint64 FrameNumber = 0;

	FSceneMeshCache Meshes;
	FSceneFrame Frame;
	FSceneMeshDrawer Drawer;
	FSceneShadowPass Shadows;
	FSceneOutlinePass Outline;
	FSceneBloomPass Bloom;
	FSceneCompositePass Composite;
	FSceneRedrawRegion Redraw;
	// Linear HDR colour and depth of the opaque and translucent passes, at the view's size.
	FRenderTarget SceneTarget;

	FRenderPassTimer PassTimer = FRenderPassTimer(NumScenePasses);
	// Gathering is timed with a CPU clock of its own instead of a pass scope; ResolvePassTimes
	// copies it into the statistics.
	double GatherMilliseconds = 0.0;

	bool Initialize();
	void Release();
	bool EnsureSceneTarget(FIntPoint Size);
	bool Draw(UWorld* World, const FMinimalViewInfo& Camera, FIntPoint ViewportSize, GLuint Framebuffer);
	void Gather(UWorld* World);
	void RestoreCanvasState(GLuint Framebuffer, FIntPoint ViewportSize) const;
	// Says once on stderr why a frame could not be drawn.
	void ReportError();
	bool bErrorReported = false;
};

void FSceneRendererState::ReportError()
{
	if (!bErrorReported)
	{
		bErrorReported = true;
		std::fprintf(stderr, "Vantorel: the scene renderer cannot draw: %s\n", Error.ToUTF8().c_str());
	}
}

// Stops at the first pass that fails, leaving that pass's message in Error. Passes that did start
// keep their resources until Release, which the destructor calls whether or not the start
// succeeded.
bool FSceneRendererState::Initialize()
{
	if (!Drawer.Initialize(Error) || !Shadows.Initialize(Error) || !Outline.Initialize(Error) || !Bloom.Initialize(Error)
		|| !Composite.Initialize(Error))
	{
		return false;
	}
	// GL holds an error until it is read, so this one check covers all the calls made above.
	if (glGetError() != GL_NO_ERROR)
	{
		Error = TEXT("GL reported an error while the scene renderer started");
		return false;
	}
	return true;
}

void FSceneRendererState::Release()
{
	Meshes.Release();
	Drawer.Release();
	Shadows.Release();
	Outline.Release();
	Bloom.Release();
	Composite.Release();
	SceneTarget.Release();
	PassTimer.Release();
}

bool FSceneRendererState::EnsureSceneTarget(FIntPoint Size)
{
	if (Size == SceneTarget.Size)
	{
		return true;
	}
	// A new size: every target sized to the view goes, and is made again as its pass needs it.
	Redraw.Invalidate();
	Outline.ReleaseTarget();
	Bloom.ReleaseTargets();
	Composite.ReleaseTarget();
	// Half-float colour keeps values above 1, which the bright pass and the tonemap depend on.
	if (!SceneTarget.Create(Size, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true))
	{
		SceneTarget.Release();
		Error = TEXT("the scene's render target is incomplete");
		return false;
	}
	return true;
}

// Fills the frame from the world and records the mesh cache's numbers. The upload count is reset
// first and read after GatherScene, so it covers this frame alone.
void FSceneRendererState::Gather(UWorld* World)
{
	const auto Start = std::chrono::steady_clock::now();
	Meshes.CollectStale();
	Meshes.ResetUploadCount();
	Stats.VisiblePrimitives = GatherScene(World, Meshes, Frame);
	Stats.MeshUploads = Meshes.GetUploadCount();
	Stats.CachedMeshes = Meshes.GetNumMeshes();
	Stats.CachedComponents = Meshes.GetNumComponents();
	GatherMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

void FSceneRendererState::RestoreCanvasState(GLuint Framebuffer, FIntPoint ViewportSize) const
{
	// Counts down so that texture unit 0 is the active one when the loop ends.
	for (int32 Unit = 3; Unit >= 0; --Unit)
	{
		glActiveTexture(GL_TEXTURE0 + Unit);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	glBindVertexArray(0);
	glUseProgram(0);
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glViewport(0, 0, ViewportSize.X, ViewportSize.Y);
	// GL ignores depth clears while the depth mask is off, so it is turned back on for whoever
	// draws next.
	glDepthMask(GL_TRUE);
}

// Returns false before drawing anything when the size is empty or the scene target can't be made.
// A failed composite is reported, and the GL state is still restored afterwards.
bool FSceneRendererState::Draw(UWorld* World, const FMinimalViewInfo& Camera, FIntPoint ViewportSize, GLuint Framebuffer)
{
	Stats = FSceneRenderStats();
	// The size test comes first, so a zero-sized viewport never reaches target creation or throws
	// away the existing targets.
	if (ViewportSize.X <= 0 || ViewportSize.Y <= 0 || !EnsureSceneTarget(ViewportSize))
	{
		return false;
	}
	Frame.Reset(++FrameNumber, FSceneView::FromCamera(Camera, ViewportSize));
	const FScenePostSettings Post = FScenePostSettings::Resolve(Camera, Lighting);
	Drawer.BeginFrame();

	Gather(World);
	{
		FRenderPassScope Pass(PassTimer, static_cast<int32>(EScenePass::Shadows));
		// Must come before Redraw.Update, since the shadow map's fit is part of what decides
		// whether everything is redrawn.
		Stats.ShadowDraws = Shadows.Render(Frame, Lighting, Drawer);
	}
	// A change reaches as far as bloom carries it, else as far as the outline does.
	const int32 OutputGrowth = Post.BloomIntensity > 0.f ? FSceneBloomPass::Reach : static_cast<int32>(Post.GetOutlinePixels(ViewportSize.Y)) + 4;
	// Bloom and composite work on the grown OutputRects, because a changed pixel also alters its
	// surroundings. With bloom off and an outline of 3.6 pixels, the growth is 3 + 4 = 7, so a 100
	// x 50 change becomes 114 x 64 before any clipping or merging.
	Redraw.Update(Frame, Lighting, Post.GetKey(), OutputGrowth);
	Stats.RedrawRects = Frame.RedrawRects.Num();
	Stats.RedrawFraction = GetRedrawFraction(Frame);
	{
		FRenderPassScope Pass(PassTimer, static_cast<int32>(EScenePass::Opaque));
		Stats.MainPassDraws += RenderOpaquePass(Frame, SceneTarget, Lighting, Drawer, Stats.InstancedDraws);
	}
	{
		FRenderPassScope Pass(PassTimer, static_cast<int32>(EScenePass::Translucency));
		Stats.TranslucentDraws = RenderTranslucentPass(Frame, SceneTarget, Lighting, Drawer, Stats.InstancedDraws);
		// Translucent draws count in both figures: 40 opaque and 5 translucent give 45 main-pass
		// draws.
		Stats.MainPassDraws += Stats.TranslucentDraws;
	}
	FSceneCompositePass::FInputs Inputs;
	{
		FRenderPassScope Pass(PassTimer, static_cast<int32>(EScenePass::Outline));
		Stats.bOutlineDrawn = Outline.Render(Frame, Post, Drawer, Inputs.OutlineRect, Stats.CustomDepthDraws);
	}
	// The same condition chose OutputGrowth above, so keep the two in step; bloom drawn with only
	// the outline's growth would leave old glow around a change.
	if (Post.BloomIntensity > 0.f)
	{
		FRenderPassScope Pass(PassTimer, static_cast<int32>(EScenePass::Bloom));
		Bloom.Render(SceneTarget, Frame.OutputRects);
	}
	{
		FRenderPassScope Pass(PassTimer, static_cast<int32>(EScenePass::Composite));
		Inputs.SceneColor = SceneTarget.Color;
		Inputs.BloomSmall = Bloom.GetSmallTexture();
		Inputs.BloomLarge = Bloom.GetLargeTexture();
		// The mask is passed on only if the outline pass drew this frame; otherwise 0 stands for
		// no mask.
		Inputs.Mask = Stats.bOutlineDrawn ? Outline.GetMaskTexture() : 0;
		if (!Composite.Render(Inputs, Post, Frame.OutputRects, Framebuffer, ViewportSize, Error))
		{
			ReportError();
		}
	}
	RestoreCanvasState(Framebuffer, ViewportSize);
	return true;
}

// --- FSceneRenderer ------------------------------------------------------------------------------

FSceneRenderer::FSceneRenderer() : State(std::make_unique<FSceneRendererState>())
{
	State->bReady = State->Initialize();
	if (!State->bReady)
	{
		std::fprintf(stderr, "Vantorel: the scene renderer could not start: %s\n", State->Error.ToUTF8().c_str());
	}
}

// Frees the GL objects explicitly, while the state that owns them still exists.
FSceneRenderer::~FSceneRenderer()
{
	State->Release();
}

bool FSceneRenderer::IsReady() const
{
	return State->bReady;
}

const FString& FSceneRenderer::GetError() const
{
	return State->Error;
}

bool FSceneRenderer::Render(UGameEngine& Engine, FIntPoint ViewportSize)
{
	return RenderWorldFromPlayer(Engine.GetWorld(), ViewportSize);
}

// Takes the view cached by the first player's camera manager. Returns false if there is no world,
// controller or camera manager.
bool FSceneRenderer::RenderWorldFromPlayer(UWorld* World, FIntPoint ViewportSize)
{
	APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
	if (!Controller || !Controller->PlayerCameraManager)
	{
		return false;
	}
	// Framebuffer 0 is the context's default framebuffer.
	return RenderWorld(World, Controller->PlayerCameraManager->GetCameraCacheView(), ViewportSize, 0);
}

bool FSceneRenderer::RenderWorld(UWorld* World, const FMinimalViewInfo& View, FIntPoint ViewportSize, uint32 Framebuffer)
{
	return State->bReady && State->Draw(World, View, ViewportSize, Framebuffer);
}

// The reference can be written to, and changes apply from the next frame. No InvalidateView is
// needed, as Redraw.Update compares the lighting itself.
FSceneLightingSettings& FSceneRenderer::GetLightingSettings()
{
	return State->Lighting;
}

const FSceneRenderStats& FSceneRenderer::GetLastFrameStats() const
{
	return State->Stats;
}

// Invalidates the redraw region too, so the next frame is drawn whole instead of being compared
// with one made from the released meshes.
void FSceneRenderer::ReleaseMeshData()
{
	State->Meshes.Release();
	State->Redraw.Invalidate();
}

// For changes that the section, lighting and post keys can't see, such as output pixels
// overwritten by other code; a frame with no detected change has nothing to redraw.
void FSceneRenderer::InvalidateView()
{
	State->Redraw.Invalidate();
}

void FSceneRenderer::SetPassTiming(ERenderPassTiming Mode)
{
	State->PassTimer.SetMode(Mode);
}

ERenderPassTiming FSceneRenderer::GetPassTiming() const
{
	return State->PassTimer.GetMode();
}

// Call it after drawing: each Draw starts with fresh statistics, which would wipe the times
// written here.
void FSceneRenderer::ResolvePassTimes()
{
	TArray<double> Milliseconds;
	TArray<double> CpuMilliseconds;
	State->PassTimer.Resolve(Milliseconds, &CpuMilliseconds);
	for (int32 Pass = 0; Pass < NumScenePasses; ++Pass)
	{
		State->Stats.PassMilliseconds[Pass] = Milliseconds[Pass];
		State->Stats.PassCpuMilliseconds[Pass] = CpuMilliseconds[Pass];
	}
	const int32 Gather = static_cast<int32>(EScenePass::Gather);
	// Set after the loop, because no timer scope covers gathering and the loop's value for it has
	// to be replaced.
	State->Stats.PassMilliseconds[Gather] = State->Stats.PassCpuMilliseconds[Gather] = State->GatherMilliseconds;
}
