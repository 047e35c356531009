#pragma once

#include "CoreMinimal.h"
#include "Engine/CanvasTypes.h"
#include "Math/IntPoint.h"

#include <memory>

class AHUD;
class FFontCache;
class UGameEngine;
class UTexture2D;

// Draws the HUD of the first player controller over the current GL framebuffer: sets the HUD's
// Canvas, calls PostRender (which calls DrawHUD), clears Canvas and draws what was recorded.
// Expects a current GL context; call after the scene and before present. Uses the renderer of
// GetHUDCanvasRenderer.
void RenderHUDCanvas(UGameEngine& Engine, FIntPoint ViewportSize);

// The headless half of RenderHUDCanvas: records the HUD's draw calls for a view of ViewportSize
// into OutCanvas, without GL. False (and OutCanvas empty) when there is no controller or HUD.
bool RecordHUDCanvas(UGameEngine& Engine, FIntPoint ViewportSize, FCanvas& OutCanvas);
bool RecordHUDCanvas(AHUD& HUD, FIntPoint ViewportSize, FCanvas& OutCanvas);

// The draw list RenderHUDCanvas recorded last (empty before the first call).
const FCanvas& GetLastHUDCanvas();

// Draws canvas draw lists with OpenGL 3.3 core into the bound draw framebuffer, alpha-blended on
// the gamma-encoded target. Owns GL objects of the context current when it first draws: make it
// and release it (Release or the destructor) while that context is current. Each image texture is
// uploaded once (RGBA8, mipmapped, linear, clamped), again when its pixel serial changes, and
// freed by the first Draw after its object has been collected. Rounded boxes are drawn by a second
// program, one quad each, their coverage worked out per pixel from their distance to the edge.
class FCanvasRenderer
{
public:
	FCanvasRenderer();
	~FCanvasRenderer();
	FCanvasRenderer(const FCanvasRenderer&) = delete;
	FCanvasRenderer& operator=(const FCanvasRenderer&) = delete;

	// Draws Canvas over a view of ViewSize pixels, each clipped batch through the scissor test.
	// Leaves blending, depth test, culling and the scissor test off, and no program, vertex array
	// or texture bound.
	void Draw(const FCanvas& Canvas, FIntPoint ViewSize);
	// Frees the GL objects; the next Draw makes them again.
	void Release();

	// The GL texture holding the atlas of Cache, uploaded or brought up to date (the cache's dirty
	// rect re-uploaded and cleared). 0 without GL objects.
	uint32 GetAtlasTexture(FFontCache& Cache);
	// The GL texture holding Texture, uploaded or brought up to date. 0 without GL objects or for a
	// texture that cannot be drawn.
	uint32 GetImageTexture(const UTexture2D& Texture);
	// How many image uploads the renderer holds.
	int32 GetImageTextureCount() const;

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};

// The renderer RenderHUDCanvas draws with. ReleaseHUDCanvasRenderer frees its GL objects; call it
// before the context goes away.
FCanvasRenderer& GetHUDCanvasRenderer();
void ReleaseHUDCanvasRenderer();
