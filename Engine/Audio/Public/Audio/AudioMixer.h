#pragma once

#include "CoreMinimal.h"

// One playing sound as the mixer sees it: 16-bit PCM frames (1 or 2 channels, interleaved), a
// read position in source frames and the source frames to advance per output frame.
struct FMixerSource
{
	const int16* Samples = nullptr;
	int32 NumFrames = 0;
	int32 NumChannels = 1;
	double Position = 0.0;
	double Step = 1.0;
	float Volume = 1.0f;
	bool bActive = false;
};

// Overwrites Out (NumFrames stereo frames, interleaved, in [-1, 1]) with the sum of every active
// source: linear interpolation between source frames, mono sent to both channels, each scaled by
// its volume, the sum clipped to range. Advances the positions and clears bActive on the sources
// that reach their end. Never allocates.
void MixSources(FMixerSource* Sources, int32 NumSources, float* Out, int32 NumFrames);

// Source frames to advance per output frame for a source rate, an output rate and a pitch.
double GetMixerStep(int32 SourceRate, int32 OutputRate, float Pitch);
