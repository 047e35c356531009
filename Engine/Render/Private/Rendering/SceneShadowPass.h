#pragma once

#include "SceneFrame.h"

class FSceneMeshDrawer;
struct FSceneLightingSettings;

// Shadows: a square depth map of the sun, fitted around the opaque casters. The map keeps what
// still casters drew: each frame it is restored from a cache where moving casters drew the
// frame before, and they draw again. The cache holds the still casters only and is drawn anew
// when one of them changes, comes to rest or goes.
class FSceneShadowPass
{
public:
	bool Initialize(FString& OutError);
	void Release();

	// Draws the map and fills Frame.Shadow (disabled when nothing casts). Returns the draws made.
	int32 Render(FSceneFrame& Frame, const FSceneLightingSettings& Lighting, FSceneMeshDrawer& Drawer);

	// Texels on a side of the maps held (0 when none).
	int32 GetMapSize() const { return MapSize; }

private:
	bool EnsureMaps(int32 Size);
	void ReleaseMaps();
	// Fits the light's view around the casters; false when the fit (and so the cache) changed.
	bool Fit(const FBox& Casters, const FVector& Forward);
	void DrawCasters(const FSceneFrame& Frame, FSceneMeshDrawer& Drawer, bool bStill, int32& InOutDraws);
	void CopyFromCache(const FPixelRect& Rect) const;

	FMeshProgram Program;
	GLuint MapFramebuffer = 0;
	GLuint MapTexture = 0;
	GLuint CacheFramebuffer = 0;
	GLuint CacheTexture = 0;
	int32 MapSize = 0;
	bool bCacheValid = false;
	// The box the light's view is fitted around, and the sun it was fitted for.
	FBox FitBox = FBox(ForceInit);
	FVector FitSun = FVector::ZeroVector;
	FGLMatrix LightViewProjection;
	// The larger half-size of the light's view, in world units.
	double FitHalfExtent = 1.0;
	// Sorted shape keys: of the casters in the cache, of every caster this frame and the frame before.
	TArray<uint64> CachedKeys;
	TArray<uint64> Keys;
	TArray<uint64> LastKeys;
	// Texels moving casters drew, to restore from the cache on the next frame.
	bool bDirty = false;
	FPixelRect Dirty;
};
