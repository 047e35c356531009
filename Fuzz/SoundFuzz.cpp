// The WAV sound reader: the input is a .wav file.
//
// Every input gives a sound of whole 16-bit frames, one or two channels at a usable rate, its
// duration agreeing with them, or null and a reason.
//
// Run: SoundFuzz -max_total_time=60 <scratch dir> Fuzz/Seeds/SoundFuzz
#include "FuzzSupport.h"

#include "Engine/AssetImport.h"
#include "Sound/SoundWave.h"
#include "UObject/Package.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FuzzSupport::KeepLiveObjects();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FString Error;
	USoundWave* Sound = ImportWavFromMemory(Data, static_cast<int64>(Size), GetTransientPackage(), NAME_None, Error);
	FUZZ_CHECK(Sound ? Error.IsEmpty() : !Error.IsEmpty());
	FuzzSupport::SayWhy(Error);
	if (Sound)
	{
		const int32 Channels = Sound->GetNumChannels();
		FUZZ_CHECK(Channels == 1 || Channels == 2);
		FUZZ_CHECK(Sound->GetSampleRate() > 0);
		FUZZ_CHECK(Sound->GetPCMData().Num() % Channels == 0);
		FUZZ_CHECK(static_cast<int64>(Sound->GetPCMData().Num()) * 2 <= static_cast<int64>(Size));
		const double Expected = static_cast<double>(Sound->GetNumFrames()) / Sound->GetSampleRate();
		FUZZ_CHECK(std::isfinite(Sound->GetDuration()) && std::fabs(Sound->GetDuration() - Expected) <= 1e-3 + Expected * 1e-6);
	}
	FuzzSupport::ForgetEverything();
	return 0;
}
