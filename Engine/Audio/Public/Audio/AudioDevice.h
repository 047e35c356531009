#pragma once

#include "Audio/AudioMixer.h"
#include "CoreMinimal.h"

#include <cstdint>
#include <mutex>
#include <vector>

class USoundWave;

// The process-wide audio output: an SDL device (48 kHz or the device's rate, stereo float) whose
// callback mixes every active voice. When SDL audio cannot start or no device opens, it says so
// once (EngineReport) and stays silent: plays are accepted and dropped.
// Voices are started from the game thread; the callback only mixes and ends them, under a lock
// held for one buffer at most, and never allocates.
class FAudioDevice
{
public:
	static constexpr int32 MaxVoices = 32;
	static constexpr int32 PreferredSampleRate = 48000;

	// The device, started on first use.
	static FAudioDevice& Get();
	// Starts the device if it is not running yet; true when it makes sound.
	static bool Initialize();
	static bool IsInitialized();
	// Closes the device and SDL audio; the next Get() starts afresh (and reads the SDL
	// environment again).
	static void Shutdown();

	~FAudioDevice();
	FAudioDevice(const FAudioDevice&) = delete;
	FAudioDevice& operator=(const FAudioDevice&) = delete;

	bool IsSilent() const { return DeviceId == 0; }
	// Output frames per second; 0 when silent.
	int32 GetSampleRate() const { return SampleRate; }

	// Starts the wave from StartTime seconds; false when silent, the wave is null or empty, the
	// start lies past its end, or every voice is busy.
	bool PlaySound(const USoundWave* Wave, float Volume, float Pitch, float StartTime);
	int32 GetNumActiveVoices() const;
	// Ends every voice at once.
	void StopAll();

private:
	FAudioDevice();
	void Open();
	static void MixCallback(void* UserData, uint8_t* Stream, int Length);

	uint32 DeviceId = 0;
	int32 SampleRate = 0;

	// Taken by the callback for one buffer and by the game thread to start or stop voices.
	mutable std::mutex MixMutex;
	FMixerSource Sources[MaxVoices];
	// Sample storage per voice; written only by the game thread while the voice is inactive.
	std::vector<int16> VoiceSamples[MaxVoices];
	// Serialises callers of PlaySound.
	std::mutex PlayMutex;
};
