/*
 * Opens an SDL output and feeds it from a fixed set of voices, held behind one lazily created
 * process-wide instance. PlaySound fills a free slot in Sources with a private copy of the
 * samples, and SDL's audio thread later calls MixCallback, which passes the whole array to
 * MixSources. MixMutex guards that array between the two sides, while GDeviceMutex guards only the
 * creation and removal of the instance. A reference from Get() therefore must not be used after
 * Shutdown().
 */
#include "Audio/AudioDevice.h"

#include "Misc/EngineReport.h"
#include "Sound/SoundWave.h"

#include <SDL.h>

#include <cmath>
#include <memory>

namespace
{
std::mutex GDeviceMutex;
std::unique_ptr<FAudioDevice> GDevice;
constexpr int BufferFrames = 512;
}

FAudioDevice::FAudioDevice() = default;

FAudioDevice::~FAudioDevice()
{
	// DeviceId is set only when Open succeeds, and Open undoes its own SDL start on failure, so
	// each successful start is matched by one quit.
	if (DeviceId != 0)
	{
		// Waits for a running callback to finish.
		SDL_CloseAudioDevice(DeviceId);
		DeviceId = 0;
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	}
}

FAudioDevice& FAudioDevice::Get()
{
	std::lock_guard<std::mutex> Lock(GDeviceMutex);
	if (!GDevice)
	{
		GDevice.reset(new FAudioDevice());
		// The instance stays in place even if Open fails, so later calls return the same silent
		// device without another attempt or report until Shutdown clears it.
		GDevice->Open();
	}
	return *GDevice;
}

bool FAudioDevice::Initialize()
{
	return !Get().IsSilent();
}

bool FAudioDevice::IsInitialized()
{
	std::lock_guard<std::mutex> Lock(GDeviceMutex);
	return GDevice != nullptr;
}

void FAudioDevice::Shutdown()
{
	std::unique_ptr<FAudioDevice> Device;
	{
		std::lock_guard<std::mutex> Lock(GDeviceMutex);
		// Ownership moves out under the lock and the device is destroyed after it is released, so
		// closing, which can wait for the callback, does not hold up other users of GDeviceMutex.
		Device = std::move(GDevice);
	}
	Device.reset();
}

void FAudioDevice::Open()
{
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
	{
		EngineReport(FString::Printf(TEXT("Audio is off (no sound will play): %s"), *FString::FromUTF8(SDL_GetError())));
		return;
	}
	SDL_AudioSpec Wanted;
	SDL_zero(Wanted);
	Wanted.freq = PreferredSampleRate;
	Wanted.format = AUDIO_F32SYS;
	Wanted.channels = 2;
	Wanted.samples = BufferFrames;
	Wanted.callback = &FAudioDevice::MixCallback;
	Wanted.userdata = this;
	SDL_AudioSpec Obtained;
	SDL_zero(Obtained);
	// Only the rate may differ; SDL converts format and channels to what the device takes.
	const SDL_AudioDeviceID Opened = SDL_OpenAudioDevice(nullptr, 0, &Wanted, &Obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
	if (Opened == 0 || Obtained.freq <= 0)
	{
		EngineReport(FString::Printf(TEXT("Audio is off (no sound will play): no output device: %s"), *FString::FromUTF8(SDL_GetError())));
		if (Opened != 0)
		{
			SDL_CloseAudioDevice(Opened);
		}
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return;
	}
	DeviceId = Opened;
	SampleRate = Obtained.freq;
	// SDL opens devices paused. Unpausing comes last, so DeviceId and SampleRate are set before
	// playback starts.
	SDL_PauseAudioDevice(DeviceId, 0);
}

void FAudioDevice::MixCallback(void* UserData, uint8_t* Stream, int Length)
{
	FAudioDevice* Device = static_cast<FAudioDevice*>(UserData);
	// Length is in bytes and a stereo float frame takes 8, so a 4096-byte buffer holds 512 frames.
	const int32 NumFrames = Length / static_cast<int>(sizeof(float) * 2);
	std::lock_guard<std::mutex> Lock(Device->MixMutex);
	MixSources(Device->Sources, MaxVoices, reinterpret_cast<float*>(Stream), NumFrames);
}

bool FAudioDevice::PlaySound(const USoundWave* Wave, float Volume, float Pitch, float StartTime)
{
	if (IsSilent() || !Wave || Wave->GetNumFrames() <= 0 || Wave->GetSampleRate() <= 0)
	{
		return false;
	}
	const int32 NumFrames = Wave->GetNumFrames();
	// Negative, NaN and infinite start times fall back to the beginning; 0.5 s of a 48000 Hz wave
	// gives frame 24000.
	const double StartFrame = std::isfinite(StartTime) && StartTime > 0.f ? static_cast<double>(StartTime) * Wave->GetSampleRate() : 0.0;
	if (StartFrame >= static_cast<double>(NumFrames))
	{
		return false;
	}

	// Held until the function returns, so two callers cannot choose the same free slot between the
	// search and the final store.
	std::lock_guard<std::mutex> PlayLock(PlayMutex);
	int32 Slot = -1;
	{
		std::lock_guard<std::mutex> Lock(MixMutex);
		for (int32 Index = 0; Index < MaxVoices; ++Index)
		{
			if (!Sources[Index].bActive)
			{
				Slot = Index;
				break;
			}
		}
	}
	if (Slot < 0)
	{
		return false;
	}
	// The callback skips inactive voices and only the game thread starts them, so the slot
	// stays free while its samples are copied outside the lock.
	const TArray<int16>& Pcm = Wave->GetPCMData();
	// The voice reads from this copy, so playback does not depend on the wave's own buffer after
	// the call.
	VoiceSamples[Slot].assign(Pcm.GetData(), Pcm.GetData() + Pcm.Num());

	FMixerSource Source;
	Source.Samples = VoiceSamples[Slot].data();
	Source.NumFrames = NumFrames;
	Source.NumChannels = Wave->GetNumChannels();
	Source.Position = StartFrame;
	Source.Step = GetMixerStep(Wave->GetSampleRate(), SampleRate, Pitch);
	Source.Volume = std::isfinite(Volume) && Volume > 0.f ? Volume : 0.f;
	Source.bActive = true;

	// The finished source is stored under the lock in one step, so the callback cannot see it half
	// filled.
	std::lock_guard<std::mutex> Lock(MixMutex);
	Sources[Slot] = Source;
	return true;
}

int32 FAudioDevice::GetNumActiveVoices() const
{
	std::lock_guard<std::mutex> Lock(MixMutex);
	int32 Count = 0;
	for (const FMixerSource& Source : Sources)
	{
		Count += Source.bActive ? 1 : 0;
	}
	return Count;
}

void FAudioDevice::StopAll()
{
	std::lock_guard<std::mutex> Lock(MixMutex);
	for (FMixerSource& Source : Sources)
	{
		Source.bActive = false;
	}
}
