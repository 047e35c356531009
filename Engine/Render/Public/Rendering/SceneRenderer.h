#pragma once

#include "Camera/CameraTypes.h"
#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector.h"
#include "Rendering/RenderPassTimer.h"

#include <memory>

class UGameEngine;
class UWorld;
struct FSceneRendererState;

// How the scene is lit and finished. Colours are linear.
struct FSceneLightingSettings
{
	// Unit direction from the scene towards the sun (engine space).
	FVector SunDirection = FVector(-0.45, 0.30, 0.84).GetSafeNormal();
	FLinearColor SunColor = FLinearColor(0.80f, 0.78f, 0.74f);
	// Ambient light on faces turned up (sky) and down (ground), blended by the normal.
	FLinearColor SkyColor = FLinearColor(0.30f, 0.33f, 0.40f);
	FLinearColor GroundColor = FLinearColor(0.10f, 0.10f, 0.12f);
	// What shows where nothing is drawn.
	FLinearColor BackgroundColor = FLinearColor(0.02f, 0.03f, 0.05f);
	// Square depth map of the sun (16-bit depth), fitted around the casters. What still casters
	// drew is kept from frame to frame; only moving casters draw again.
	int32 ShadowMapSize = 2048;
	// Used when the view's settings do not override them.
	float DefaultBloomIntensity = 0.675f;
	float DefaultVignetteIntensity = 0.4f;
};

// The passes of a frame, in the order they run.
enum class EScenePass : uint8
{
	// Components to draw, their meshes brought up to date, sorted (CPU work).
	Gather,
	Shadows,
	Opaque,
	Translucency,
	// The custom-depth silhouettes.
	Outline,
	Bloom,
	Composite,
	Num
};
constexpr int32 NumScenePasses = static_cast<int32>(EScenePass::Num);

// A short lower-case name of a pass ("gather", "shadows", ...).
const char* GetScenePassName(EScenePass Pass);

// What the last frame drew.
struct FSceneRenderStats
{
	// Primitive components that passed the visibility checks.
	int32 VisiblePrimitives = 0;
	// Draw calls of the opaque and translucent passes (one per mesh section; an instanced
	// component's section is one call for all its instances).
	int32 MainPassDraws = 0;
	int32 TranslucentDraws = 0;
	int32 InstancedDraws = 0;
	// Draws into the shadow map (0 when nothing that casts moved).
	int32 ShadowDraws = 0;
	int32 CustomDepthDraws = 0;
	bool bOutlineDrawn = false;
	// What the main passes drew again: the scene keeps the last frame's image and redraws only
	// where something changed (all of it after a change of view, lighting or size).
	int32 RedrawRects = 0;
	// The fraction of the view in those rectangles (0 when nothing changed, 1 for all of it).
	float RedrawFraction = 0.f;
	// Vertex data sent to GL this frame (first uploads and re-uploads after a change).
	int32 MeshUploads = 0;
	// GL data held: shared static meshes and per-component copies (instances, bent, skinned
	// and dynamic meshes).
	int32 CachedMeshes = 0;
	int32 CachedComponents = 0;
	// Milliseconds of each pass, while pass timing is on (see FSceneRenderer::SetPassTiming), and
	// the CPU time of the whole process in each (timing with a finish only).
	double PassMilliseconds[NumScenePasses] = {};
	double PassCpuMilliseconds[NumScenePasses] = {};
};

// Draws a world with OpenGL 3.3 core, one pass after another (EScenePass): gathering, a shadow
// map from the sun, an opaque lit pass into a linear HDR target, translucent and additive
// surfaces back to front, custom-depth silhouettes for the outline, bloom (a bright pass at half
// size, blurred at a quarter and an eighth), then the composite: exposure, tonemap, outline and
// sRGB output into the current framebuffer. The HDR target keeps its image from frame to frame:
// the opaque and translucent passes draw only where something changed since the last frame.
//
// Make it and destroy it with the GL context current. Mesh data is uploaded once per mesh (or
// per component for instanced, bent, skinned and dynamic meshes) and sent again only when it
// changes; the data of meshes and components that no longer exist is freed on the next frame.
class FSceneRenderer
{
public:
	FSceneRenderer();
	~FSceneRenderer();
	FSceneRenderer(const FSceneRenderer&) = delete;
	FSceneRenderer& operator=(const FSceneRenderer&) = delete;

	// False when the shaders or render targets could not be made; GetError says why.
	bool IsReady() const;
	const FString& GetError() const;

	// Each returns true when it filled the whole viewport of the target (nothing else needs to
	// clear it first), false when it drew nothing.
	// The engine's world from its first player's camera, into framebuffer 0.
	bool Render(UGameEngine& Engine, FIntPoint ViewportSize);
	// The world from its first player controller's camera manager; nothing without one.
	bool RenderWorldFromPlayer(UWorld* World, FIntPoint ViewportSize);
	// The world from a given view; Framebuffer 0 is the window.
	bool RenderWorld(UWorld* World, const FMinimalViewInfo& View, FIntPoint ViewportSize, uint32 Framebuffer = 0);

	FSceneLightingSettings& GetLightingSettings();
	const FSceneRenderStats& GetLastFrameStats() const;

	// Frees every GL object kept for meshes and components (the next frame uploads anew).
	void ReleaseMeshData();
	// The next frame draws the whole view, whatever changed.
	void InvalidateView();

	// Times each pass from the next frame on (Off by default). The gather pass is CPU work and is
	// always timed by the CPU clock.
	void SetPassTiming(ERenderPassTiming Mode);
	ERenderPassTiming GetPassTiming() const;
	// Waits for the GPU work of the last frame and puts its pass times into the last frame's stats.
	void ResolvePassTimes();

private:
	std::unique_ptr<FSceneRendererState> State;
};
