/*
 * Composites the scene into a kept image and copies that to the output. Render first picks the
 * programs for the effects in use, then makes the image if the size changed, redraws the given
 * rectangles, and draws the outline variant where it applies. The copy happens even with no
 * rectangles, since the output framebuffer is not relied on to hold the last view. Programs are
 * built through GetVariant and kept until Release.
 */
#include "SceneCompositePass.h"

#include "ScenePostSettings.h"
#include "SceneShaders.h"

#include <algorithm>
#include <string>

bool FSceneCompositePass::Initialize(FString& OutError)
{
	Triangle.Create();
	// The plain variant now, so a shader that does not build shows at start.
	return GetVariant(0, OutError) != nullptr;
}

void FSceneCompositePass::Release()
{
	for (FPostProgram& Program : Variants)
	{
		Program.Release();
	}
	Triangle.Release();
}

const FPostProgram* FSceneCompositePass::GetVariant(int32 Flags, FString& OutError)
{
	// Flags indexes the array directly, so it must stay within 0 to 7. Bloom with outline is 1 + 4
	// = 5, which adds those two defines.
	FPostProgram& Program = Variants[Flags];
	if (Program.Id)
	{
		return &Program;
	}
	std::string Defines;
	Defines += (Flags & WithBloom) ? "#define COMPOSITE_BLOOM 1\n" : "";
	Defines += (Flags & WithVignette) ? "#define COMPOSITE_VIGNETTE 1\n" : "";
	Defines += (Flags & WithOutline) ? "#define COMPOSITE_OUTLINE 1\n" : "";
	if (!Program.Create(SceneShaders::CompositeFragment, OutError, Defines.c_str()))
	{
		return nullptr;
	}
	// Sampler units are stored in the program, so they are set once. Their numbers must match the
	// order of the Textures array in Render.
	glUseProgram(Program.Id);
	glUniform1i(Program.Location("uScene"), 0);
	glUniform1i(Program.Location("uBloomSmall"), 1);
	glUniform1i(Program.Location("uBloomLarge"), 2);
	glUniform1i(Program.Location("uMask"), 3);
	return &Program;
}

// Leaves Program in use, which the outline uniforms set in Render rely on. GL ignores a location
// of -1, so one list can serve variants that do not use every uniform.
void FSceneCompositePass::SetUniforms(const FPostProgram& Program, const FScenePostSettings& Post, FIntPoint Size) const
{
	glUseProgram(Program.Id);
	glUniform1f(Program.Location("uBloomIntensity"), Post.BloomIntensity);
	glUniform1f(Program.Location("uExposure"), Post.Exposure);
	glUniform1f(Program.Location("uVignette"), Post.Vignette);
	glUniform1f(Program.Location("uAspect"), static_cast<float>(Size.X) / static_cast<float>(Size.Y));
}

bool FSceneCompositePass::Render(const FInputs& Inputs, const FScenePostSettings& Post, const TArray<FPixelRect>& InRects, GLuint Framebuffer,
	FIntPoint Size, FString& OutError)
{
	const int32 Flags = (Post.BloomIntensity > 0.f ? WithBloom : 0) | (Post.Vignette > 0.f ? WithVignette : 0);
	const FPostProgram* Plain = GetVariant(Flags, OutError);
	const FPostProgram* Outlined = Inputs.OutlineRect.IsEmpty() ? nullptr : GetVariant(Flags | WithOutline, OutError);
	// A null Outlined is a failure only when an outline was asked for.
	if (!Plain || (!Outlined && !Inputs.OutlineRect.IsEmpty()))
	{
		return false;
	}
	TArray<FPixelRect> Rects = InRects;
	// Also true after ReleaseTarget, which sets the size to (0, 0). The new image is blank, so the
	// caller's rectangles give way to the whole view.
	if (Finished.Size != Size)
	{
		if (!Finished.Create(Size, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false))
		{
			Finished.Release();
			OutError = TEXT("the composite's target is incomplete");
			return false;
		}
		Rects = {FPixelRect{FIntPoint(0, 0), Size}};
	}
	if (!Rects.IsEmpty())
	{
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		glDisable(GL_BLEND);
		glFrontFace(GL_CCW);
		const GLuint Textures[4] = {Inputs.SceneColor, Inputs.BloomSmall, Inputs.BloomLarge, Inputs.Mask};
		for (int32 Unit = 0; Unit < 4; ++Unit)
		{
			glActiveTexture(GL_TEXTURE0 + Unit);
			glBindTexture(GL_TEXTURE_2D, Textures[Unit]);
		}
		glEnable(GL_SCISSOR_TEST);
		SetUniforms(*Plain, Post, Size);
		for (const FPixelRect& Rect : Rects)
		{
			glScissor(Rect.Min.X, Rect.Min.Y, Rect.Max.X - Rect.Min.X, Rect.Max.Y - Rect.Min.Y);
			Triangle.Draw(*Plain, Finished.Framebuffer, Size);
		}
		// Blending is off, so these pixels replace the plain ones; the outline variant composites
		// the scene again along with its outline.
		if (Outlined)
		{
			SetUniforms(*Outlined, Post, Size);
			const FLinearColor& Color = Post.Outline.Color;
			// An opacity of 0.8 with a weight of 1.5 would be 1.2 and is held at 1.
			const float Alpha = std::clamp(Post.Outline.Opacity * Post.OutlineWeight, 0.f, 1.f);
			glUniform4f(Outlined->Location("uOutlineColor"), Color.R, Color.G, Color.B, Alpha);
			const float Pixels = Post.GetOutlinePixels(Size.Y);
			// From pixels to a fraction of the view: 2 pixels in a 1000 by 500 view give (0.002,
			// 0.004).
			glUniform2f(Outlined->Location("uOutlineStep"), Pixels / Size.X, Pixels / Size.Y);
			const FPixelRect& Outline = Inputs.OutlineRect;
			for (const FPixelRect& Rect : Rects)
			{
				const FPixelRect Both{FIntPoint(std::max(Rect.Min.X, Outline.Min.X), std::max(Rect.Min.Y, Outline.Min.Y)),
					FIntPoint(std::min(Rect.Max.X, Outline.Max.X), std::min(Rect.Max.Y, Outline.Max.Y))};
				// Rectangles that miss each other give a negative extent, which glScissor rejects
				// as an error.
				if (!Both.IsEmpty())
				{
					glScissor(Both.Min.X, Both.Min.Y, Both.Max.X - Both.Min.X, Both.Max.Y - Both.Min.Y);
					Triangle.Draw(*Outlined, Finished.Framebuffer, Size);
				}
			}
		}
		// Must be off before the copy, because glBlitFramebuffer obeys the scissor and would copy
		// just the last box.
		glDisable(GL_SCISSOR_TEST);
	}
	// The finished view to the output, as it is.
	glBindFramebuffer(GL_READ_FRAMEBUFFER, Finished.Framebuffer);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Framebuffer);
	glBlitFramebuffer(0, 0, Size.X, Size.Y, 0, 0, Size.X, Size.Y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	// Read and draw were bound apart; this leaves both on the output.
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	return true;
}
