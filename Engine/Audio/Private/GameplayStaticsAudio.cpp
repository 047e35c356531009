#include "Audio/AudioDevice.h"
#include "Audio/SoundPlaybackLog.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Sound/SoundWave.h"
#include "UObject/Class.h"

void UGameplayStatics::PlaySound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier, float PitchMultiplier, float StartTime, USoundConcurrency* /*ConcurrencySettings*/, const AActor* /*OwningActor*/, bool /*bIsUISound*/)
{
	if (!Sound)
	{
		return;
	}
	const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	FSoundPlaybackLog::Record(Sound->GetName(), World ? World->GetRealTimeSeconds() : 0.0);

	// The device keeps running while the game is paused, so every 2D sound plays as a UI sound.
	if (const USoundWave* Wave = Cast<USoundWave>(Sound))
	{
		FAudioDevice::Get().PlaySound(Wave, Sound->Volume * VolumeMultiplier, Sound->Pitch * PitchMultiplier, StartTime);
	}
}
