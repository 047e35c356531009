// Sounds, screen flashes and the win panel.

#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Sound/SoundBase.h"
#include "UObject/AssetLoading.h"
#include "VantorelSaveGame.h"

namespace
{
const FLinearColor DeathFlashColor(1.0f, 0.33f, 0.44f, 0.45f);
const FLinearColor RewindFlashColor(0.6f, 0.7f, 1.0f, 0.25f);
} // namespace

bool IsMuted(const UObject* WorldContextObject)
{
	const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	UEchoSubsystem* Echo = UWorld::GetSubsystem<UEchoSubsystem>(World);
	const UVantorelSaveGame* Save = Echo ? Echo->GetSave() : nullptr;
	return Save && Save->bMuted;
}

const TArray<FName>& AEchoPlayerController::GetSoundNames()
{
	static const TArray<FName> Names = {FName(TEXT("Move")), FName(TEXT("Bump")), FName(TEXT("DoorOpen")), FName(TEXT("DoorClose")),
		FName(TEXT("EchoDie")), FName(TEXT("Die")), FName(TEXT("Win")), FName(TEXT("Rewind")), FName(TEXT("Undo"))};
	return Names;
}

void AEchoPlayerController::LoadSounds()
{
	for (const FName& Name : GetSoundNames())
	{
		const FString NameText = Name.ToString();
		const FString Path = FString::Printf(TEXT("/Game/Vantorel/Audio/SW_%s.SW_%s"), *NameText, *NameText);
		UObject* Loaded = StaticLoadObject(USoundBase::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet, nullptr, true, nullptr);
		if (USoundBase* Sound = Cast<USoundBase>(Loaded))
		{
			Sounds.Add(Name, Sound);
		}
	}
}

USoundBase* AEchoPlayerController::FindSound(FName SoundName) const
{
	const TObjectPtr<USoundBase>* Found = Sounds.Find(SoundName);
	return Found ? Found->Get() : nullptr;
}

void AEchoPlayerController::PlayCue(FName SoundName)
{
	if (IsMuted(this) || Sounds.IsEmpty())
	{
		return;
	}
	if (USoundBase* Sound = FindSound(SoundName))
	{
		UGameplayStatics::PlaySound2D(this, Sound, 1.f, 1.f, 0.f, nullptr, nullptr, true);
	}
}

void AEchoPlayerController::Flash(const FLinearColor& Color)
{
	FlashColor = Color;
	if (const UWorld* World = GetWorld())
	{
		FlashStart = World->GetRealTimeSeconds();
	}
}

FLinearColor AEchoPlayerController::GetFlashColor() const
{
	const UWorld* World = GetWorld();
	const double Elapsed = World ? World->GetRealTimeSeconds() - FlashStart : 100.0;
	const float Fade = FMath::Max(FMath::Min(1.f - 2.5f * static_cast<float>(Elapsed), 1.f), 0.f);
	return FLinearColor(FlashColor.R, FlashColor.G, FlashColor.B, FlashColor.A * Fade);
}

void AEchoPlayerController::HandleTick(const TArray<EEchoEvent>& Events)
{
	// One sound per kind of event, in the order each kind first occurs.
	TSet<EEchoEvent> Handled;
	for (const EEchoEvent Event : Events)
	{
		if (Handled.Contains(Event))
		{
			continue;
		}
		Handled.Add(Event);
		switch (Event)
		{
		case EEchoEvent::Move:
			PlayCue(FName(TEXT("Move")));
			break;
		case EEchoEvent::Bump:
			PlayCue(FName(TEXT("Bump")));
			break;
		case EEchoEvent::DoorOpen:
			PlayCue(FName(TEXT("DoorOpen")));
			break;
		case EEchoEvent::DoorClose:
			PlayCue(FName(TEXT("DoorClose")));
			break;
		case EEchoEvent::EchoDie:
			PlayCue(FName(TEXT("EchoDie")));
			break;
		case EEchoEvent::Die:
			PlayCue(FName(TEXT("Die")));
			Flash(DeathFlashColor);
			break;
		case EEchoEvent::Win:
			PlayCue(FName(TEXT("Win")));
			break;
		case EEchoEvent::Timeout:
			break;
		}
	}
}

void AEchoPlayerController::HandleCue(EEchoCue Cue)
{
	switch (Cue)
	{
	case EEchoCue::Rewind:
		PlayCue(FName(TEXT("Rewind")));
		Flash(RewindFlashColor);
		break;
	case EEchoCue::Undo:
		PlayCue(FName(TEXT("Undo")));
		break;
	case EEchoCue::Restart:
		break;
	case EEchoCue::Won:
		if (GetWorld())
		{
			GetWorldTimerManager().SetTimer(WinTimer, this, &AEchoPlayerController::OnWinPanelDelay, FMath::Max(WinPanelDelay, 0.01f), false);
		}
		break;
	}
}

void AEchoPlayerController::HandleStateChanged()
{
	// Only the menu's Mute and Watch labels follow the state.
	if (Menu)
	{
		Menu->Refresh();
	}
}

void AEchoPlayerController::OnWinPanelDelay()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (!Echo || Echo->Run.Status != EEchoStatus::Won || Screen != EEchoScreen::None)
	{
		return;
	}
	if (Echo->WinInfo.bWatched)
	{
		// A watched win only restarts the level, and says so.
		Replay();
		if (Menu)
		{
			Menu->ShowToast(FString(TEXT("That was the solution. Now solve it yourself.")));
		}
		return;
	}
	SetScreen(Echo->GetLevelNumber() < GetLevelCount() ? EEchoScreen::Win : EEchoScreen::End);
}
