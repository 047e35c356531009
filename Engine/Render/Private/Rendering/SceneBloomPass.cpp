/*
 * Makes the bloom images from the scene in a chain: bright parts to half size, down to a quarter
 * and blurred, then that result down to an eighth and blurred again. Render makes sure of the
 * targets, sets the GL state the steps share, and passes the same view-pixel rectangles to each
 * step with that step's scale. Run turns them into scissor boxes on the target. Since the targets
 * keep their images, texels outside the boxes stay as an earlier frame left them.
 */
#include "SceneBloomPass.h"

#include "SceneShaders.h"

#include <algorithm>

bool FSceneBloomPass::Initialize(FString& OutError)
{
	if (!BrightPass.Create(SceneShaders::BrightPassFragment, OutError) || !Downsample.Create(SceneShaders::DownsampleFragment, OutError)
		|| !BlurProgram.Create(SceneShaders::BlurFragment, OutError))
	{
		return false;
	}
	for (const FPostProgram* Program : {&BrightPass, &Downsample, &BlurProgram})
	{
		glUseProgram(Program->Id);
		glUniform1i(Program->Location("uSource"), 0);
	}
	glUseProgram(BrightPass.Id);
	// Set once, as the threshold is fixed. Uniforms are stored in the program and outlast
	// glUseProgram(0).
	glUniform1f(BrightPass.Location("uThreshold"), 1.f);
	glUseProgram(0);
	DownsampleTexel = Downsample.Location("uSourceTexel");
	BlurStep = BlurProgram.Location("uStep");
	Triangle.Create();
	return true;
}

void FSceneBloomPass::Release()
{
	BrightPass.Release();
	Downsample.Release();
	BlurProgram.Release();
	Triangle.Release();
	ReleaseTargets();
}

void FSceneBloomPass::ReleaseTargets()
{
	for (FRenderTarget* Target : {&Half, &QuarterDown, &QuarterAcross, &QuarterBlur, &EighthDown, &EighthAcross, &EighthBlur})
	{
		Target->Release();
	}
	ViewSize = FIntPoint(0, 0);
}

bool FSceneBloomPass::EnsureTargets(FIntPoint Size)
{
	if (Size == ViewSize && Half.IsCreated())
	{
		return true;
	}
	ReleaseTargets();
	// Sizes round up so that the last column and row are covered: a width of 1001 gives 501, 251
	// and 126.
	const FIntPoint HalfSize((Size.X + 1) / 2, (Size.Y + 1) / 2);
	const FIntPoint QuarterSize((Size.X + 3) / 4, (Size.Y + 3) / 4);
	const FIntPoint EighthSize((Size.X + 7) / 8, (Size.Y + 7) / 8);
	bool bOk = Half.Create(HalfSize, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
	for (FRenderTarget* Target : {&QuarterDown, &QuarterAcross, &QuarterBlur})
	{
		// Create stands before bOk so that it still runs after a failure; ReleaseTargets then
		// frees the whole set.
		bOk = Target->Create(QuarterSize, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false) && bOk;
	}
	for (FRenderTarget* Target : {&EighthDown, &EighthAcross, &EighthBlur})
	{
		bOk = Target->Create(EighthSize, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false) && bOk;
	}
	if (!bOk)
	{
		ReleaseTargets();
		return false;
	}
	ViewSize = Size;
	// Makes the next Render cover the whole view, whatever rectangles it is given.
	bTargetsFresh = true;
	return true;
}

void FSceneBloomPass::Run(const FPostProgram& Program, const FRenderTarget& Source, const FRenderTarget& Target, const TArray<FPixelRect>& Rects, int32 Scale) const
{
	glBindTexture(GL_TEXTURE_2D, Source.Color);
	for (const FPixelRect& Rect : Rects)
	{
		// The rectangle at this step's scale, with a texel to spare each way.
		const int32 MinX = std::max(Rect.Min.X / Scale - 1, 0);
		const int32 MinY = std::max(Rect.Min.Y / Scale - 1, 0);
		// Max rounds up before the spare texel: at Scale 4 a Max.X of 203 gives 206 / 4 + 1 = 52,
		// while a Min.X of 101 gives 25 - 1 = 24.
		const int32 MaxX = std::min((Rect.Max.X + Scale - 1) / Scale + 1, Target.Size.X);
		const int32 MaxY = std::min((Rect.Max.Y + Scale - 1) / Scale + 1, Target.Size.Y);
		if (MinX >= MaxX || MinY >= MaxY)
		{
			continue;
		}
		// The triangle spans the whole target, so the scissor box alone limits the work. It takes
		// effect only because Render has enabled the test.
		glScissor(MinX, MinY, MaxX - MinX, MaxY - MinY);
		Triangle.Draw(Program, Target.Framebuffer, Target.Size);
	}
}

void FSceneBloomPass::Blur(const FRenderTarget& Source, const FRenderTarget& Across, const FRenderTarget& Target, const TArray<FPixelRect>& Rects, int32 Scale) const
{
	glUseProgram(BlurProgram.Id);
	glUniform2f(BlurStep, 1.f / Source.Size.X, 0.f);
	Run(BlurProgram, Source, Across, Rects, Scale);
	glUseProgram(BlurProgram.Id);
	// Across is as tall as Source, so one texel down is the same step in both.
	glUniform2f(BlurStep, 0.f, 1.f / Source.Size.Y);
	Run(BlurProgram, Across, Target, Rects, Scale);
}

bool FSceneBloomPass::Render(const FRenderTarget& Scene, const TArray<FPixelRect>& InRects)
{
	// Comes before the scissor test is enabled, because creating a target clears it and glClear
	// obeys the scissor.
	if (!EnsureTargets(Scene.Size))
	{
		return false;
	}
	// New targets hold nothing yet: all of them.
	const TArray<FPixelRect> Whole = {FPixelRect{FIntPoint(0, 0), Scene.Size}};
	const TArray<FPixelRect>& Rects = bTargetsFresh ? Whole : InRects;
	bTargetsFresh = false;
	if (Rects.IsEmpty())
	{
		return true;
	}
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glEnable(GL_SCISSOR_TEST);
	glActiveTexture(GL_TEXTURE0);
	// The scale is that of the target against the view, not against the source, hence 2, 4 and 8
	// along the chain.
	Run(BrightPass, Scene, Half, Rects, 2);
	glUseProgram(Downsample.Id);
	glUniform2f(DownsampleTexel, 1.f / Half.Size.X, 1.f / Half.Size.Y);
	Run(Downsample, Half, QuarterDown, Rects, 4);
	Blur(QuarterDown, QuarterAcross, QuarterBlur, Rects, 4);
	glUseProgram(Downsample.Id);
	glUniform2f(DownsampleTexel, 1.f / QuarterBlur.Size.X, 1.f / QuarterBlur.Size.Y);
	// Reads the blurred quarter, so the eighth's blur adds to the quarter's and spreads wider.
	Run(Downsample, QuarterBlur, EighthDown, Rects, 8);
	Blur(EighthDown, EighthAcross, EighthBlur, Rects, 8);
	glDisable(GL_SCISSOR_TEST);
	return true;
}
