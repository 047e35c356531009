#pragma once

#include "CoreMinimal.h"
#include "Sound/SoundBase.h"

// A sound held as 16-bit PCM samples, interleaved by channel (left, right for stereo).
class USoundWave : public USoundBase
{
	DECLARE_CLASS(USoundWave, USoundBase)

public:
	// Replaces the samples (a whole number of frames); false, with nothing changed, for a
	// channel count other than 1 or 2, a rate of 0 or a partial frame.
	bool SetPCMData(TArray<int16> InSamples, int32 InNumChannels, int32 InSampleRate);

	const TArray<int16>& GetPCMData() const { return Samples; }
	int32 GetNumChannels() const { return NumChannels; }
	int32 GetSampleRate() const { return SampleRate; }
	// Samples per channel.
	int32 GetNumFrames() const { return NumChannels > 0 ? Samples.Num() / NumChannels : 0; }

private:
	TArray<int16> Samples;
	int32 NumChannels = 0;
	int32 SampleRate = 0;
};
