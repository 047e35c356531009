#pragma once

#include "SceneFrame.h"

// Bloom: the parts of the scene brighter than 1 at half size, blurred at a quarter and at an
// eighth of the view. Every step has a target of its own that keeps its image, so a frame redoes
// only the output rectangles, each step over that area at its own scale. The targets are made at
// the view's size on first use.
class FSceneBloomPass
{
public:
	bool Initialize(FString& OutError);
	void Release();

	// From the scene's linear colour over Rects (view pixels; all of it when the targets are new);
	// false when its targets cannot be made.
	bool Render(const FRenderTarget& Scene, const TArray<FPixelRect>& Rects);

	// The blurred quarter and eighth, filtered for sampling at any size.
	GLuint GetSmallTexture() const { return QuarterBlur.Color; }
	GLuint GetLargeTexture() const { return EighthBlur.Color; }
	// Frees the targets (a view of another size makes them anew).
	void ReleaseTargets();

	// How far from a changed scene pixel bloom can carry the change, in view pixels.
	static constexpr int32 Reach = 96;

private:
	bool EnsureTargets(FIntPoint ViewSize);
	// Program from Source into Target over Rects, scaled down by Scale from view pixels.
	void Run(const FPostProgram& Program, const FRenderTarget& Source, const FRenderTarget& Target, const TArray<FPixelRect>& Rects, int32 Scale) const;
	void Blur(const FRenderTarget& Source, const FRenderTarget& Across, const FRenderTarget& Target, const TArray<FPixelRect>& Rects, int32 Scale) const;

	FPostProgram BrightPass;
	FPostProgram Downsample;
	FPostProgram BlurProgram;
	GLint DownsampleTexel = -1;
	GLint BlurStep = -1;
	FFullscreenTriangle Triangle;
	FIntPoint ViewSize = FIntPoint(0, 0);
	bool bTargetsFresh = false;
	FRenderTarget Half;
	FRenderTarget QuarterDown;
	FRenderTarget QuarterAcross;
	FRenderTarget QuarterBlur;
	FRenderTarget EighthDown;
	FRenderTarget EighthAcross;
	FRenderTarget EighthBlur;
};
