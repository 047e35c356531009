#pragma once

#include "SceneFrame.h"

struct FScenePostSettings;

// The composite: the scene's linear colour with its bloom, exposure and vignette, tonemapped and
// encoded to sRGB; then the outline variant over the rectangle the silhouettes' outline can
// reach. It draws into an image of its own that keeps the finished view, redone only over the
// frame's output rectangles, and copies it to the output each frame. Software GL runs every
// branch of a shader, so each combination of bloom, vignette and outline is a program of its
// own, linked when first drawn.
class FSceneCompositePass
{
public:
	bool Initialize(FString& OutError);
	void Release();

	struct FInputs
	{
		GLuint SceneColor = 0;
		GLuint BloomSmall = 0;
		GLuint BloomLarge = 0;
		GLuint Mask = 0;
		// Empty: no outline.
		FPixelRect OutlineRect;
	};
	// Composites over Rects (all of it when its image is new) and copies the view to Framebuffer.
	// False, with the reason in OutError, when a program does not link or the image cannot be made.
	bool Render(const FInputs& Inputs, const FScenePostSettings& Post, const TArray<FPixelRect>& Rects, GLuint Framebuffer, FIntPoint Size,
		FString& OutError);
	// Frees the image (a view of another size makes it anew).
	void ReleaseTarget() { Finished.Release(); }

private:
	static constexpr int32 WithBloom = 1;
	static constexpr int32 WithVignette = 2;
	static constexpr int32 WithOutline = 4;
	static constexpr int32 NumVariants = 8;

	// The program of a combination of the With flags; null when it does not link.
	const FPostProgram* GetVariant(int32 Flags, FString& OutError);
	void SetUniforms(const FPostProgram& Program, const FScenePostSettings& Post, FIntPoint Size) const;

	FPostProgram Variants[NumVariants];
	FFullscreenTriangle Triangle;
	// The finished view, sRGB-encoded.
	FRenderTarget Finished;
};
