/*
 * Turns a set of PCM sources into one interleaved stereo float buffer. MixSources clears the
 * buffer, retires sources with unusable fields, lets MixOne add each remaining one, and clips only
 * after all have been summed. Position carries over between calls, so a sound continues where the
 * last buffer stopped. There is no locking here, so the caller must keep the sources from changing
 * during a mix.
 */
#include "Audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float SampleScale = 1.0f / 32768.0f;
// Keeps the step above zero for a zero or negative pitch; otherwise the source would never advance
// to its end.
constexpr float MinPitch = 0.01f;

float ReadSample(const FMixerSource& Source, int32 Frame, int32 Channel)
{
	return static_cast<float>(Source.Samples[Frame * Source.NumChannels + Channel]) * SampleScale;
}

void MixOne(FMixerSource& Source, float* Out, int32 NumFrames)
{
	const int32 LastFrame = Source.NumFrames - 1;
	const bool bStereo = Source.NumChannels == 2;
	for (int32 Index = 0; Index < NumFrames; ++Index)
	{
		// Checked before each read, so Frame stays inside the samples even when a large step jumps
		// past the end.
		if (Source.Position >= static_cast<double>(Source.NumFrames))
		{
			Source.bActive = false;
			return;
		}
		const int32 Frame = static_cast<int32>(Source.Position);
		// The last frame has no successor and blends with itself: with 4 frames and Position 3.5,
		// both Frame and Next are 3.
		const int32 Next = std::min(Frame + 1, LastFrame);
		const float Alpha = static_cast<float>(Source.Position - static_cast<double>(Frame));

		const float Left = ReadSample(Source, Frame, 0) + (ReadSample(Source, Next, 0) - ReadSample(Source, Frame, 0)) * Alpha;
		float Right = Left;
		if (bStereo)
		{
			Right = ReadSample(Source, Frame, 1) + (ReadSample(Source, Next, 1) - ReadSample(Source, Frame, 1)) * Alpha;
		}
		Out[Index * 2] += Left * Source.Volume;
		Out[Index * 2 + 1] += Right * Source.Volume;
		Source.Position += Source.Step;
	}
	// Catches a source that ends exactly with the buffer, so it does not count as active until the
	// next mix.
	if (Source.Position >= static_cast<double>(Source.NumFrames))
	{
		Source.bActive = false;
	}
}
}

void MixSources(FMixerSource* Sources, int32 NumSources, float* Out, int32 NumFrames)
{
	if (!Out || NumFrames <= 0)
	{
		return;
	}
	std::fill(Out, Out + NumFrames * 2, 0.0f);
	for (int32 Index = 0; Index < NumSources; ++Index)
	{
		FMixerSource& Source = Sources[Index];
		if (!Source.bActive)
		{
			continue;
		}
		// Writing the step test as a negated comparison also rejects NaN.
		if (!Source.Samples || Source.NumFrames <= 0 || (Source.NumChannels != 1 && Source.NumChannels != 2) || !(Source.Step > 0.0) || Source.Position < 0.0)
		{
			Source.bActive = false;
			continue;
		}
		MixOne(Source, Out, NumFrames);
	}
	for (int32 Index = 0; Index < NumFrames * 2; ++Index)
	{
		// NaN volumes end up as silence rather than noise.
		const float Value = Out[Index];
		Out[Index] = std::isnan(Value) ? 0.0f : std::clamp(Value, -1.0f, 1.0f);
	}
}

double GetMixerStep(int32 SourceRate, int32 OutputRate, float Pitch)
{
	if (SourceRate <= 0 || OutputRate <= 0)
	{
		return 0.0;
	}
	const float SafePitch = std::isfinite(Pitch) ? std::max(Pitch, MinPitch) : 1.0f;
	// A 24000 Hz source on a 48000 Hz output at pitch 1 advances 0.5 frames per output frame.
	return static_cast<double>(SourceRate) / static_cast<double>(OutputRate) * static_cast<double>(SafePitch);
}
