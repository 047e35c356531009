/*
 * Registers the sound classes with their volume and pitch properties, and stores PCM samples with
 * the duration worked out from them.
 */
#include "Sound/SoundWave.h"

#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(USoundBase)
{
	Class.Property(TEXT("Volume"), &USoundBase::Volume).Property(TEXT("Pitch"), &USoundBase::Pitch);
}

IMPLEMENT_CLASS(USoundWave)
{
}

bool USoundWave::SetPCMData(TArray<int16> InSamples, int32 InNumChannels, int32 InSampleRate)
{
	// The channel test comes first, so the remainder never divides by zero. A refusal leaves the
	// old sound untouched.
	if ((InNumChannels != 1 && InNumChannels != 2) || InSampleRate <= 0 || InSamples.Num() % InNumChannels != 0)
	{
		return false;
	}
	Samples = std::move(InSamples);
	NumChannels = InNumChannels;
	SampleRate = InSampleRate;
	Duration = static_cast<float>(static_cast<double>(GetNumFrames()) / static_cast<double>(SampleRate));
	return true;
}
