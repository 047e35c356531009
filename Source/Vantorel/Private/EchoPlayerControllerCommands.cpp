// Commands and screen flow: every key, touch control and menu button ends here.

#include "EchoIsoCamera.h"
#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/World.h"
#include "InputActionValue.h"
#include "Kismet/KismetSystemLibrary.h"
#include "VantorelSaveGame.h"

bool AEchoPlayerController::StopWatchingIfActive()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (Echo && Echo->bWatching)
	{
		Echo->StopWatching();
		return true;
	}
	return false;
}

UEchoSubsystem* AEchoPlayerController::GetSubsystemForPlay()
{
	if (Screen != EEchoScreen::None || StopWatchingIfActive())
	{
		return nullptr;
	}
	return GetEchoSubsystem(this);
}

void AEchoPlayerController::SetScreen(EEchoScreen NewScreen)
{
	Screen = NewScreen;
	// Any screen change cancels a pending win panel.
	if (const UWorld* World = GetWorld())
	{
		FTimerManager& Timers = World->GetTimerManager();
		if (Timers.TimerExists(WinTimer))
		{
			Timers.ClearTimer(WinTimer);
		}
	}
	WinTimer.Invalidate();
	if (Menu)
	{
		Menu->SetScreen(NewScreen);
	}
}

void AEchoPlayerController::RequestMove(EEchoAction Action)
{
	if (UEchoSubsystem* Echo = GetSubsystemForPlay())
	{
		Echo->RequestStep(Action);
	}
}

void AEchoPlayerController::OnMoveUp()
{
	RequestMove(EEchoAction::Up);
}

void AEchoPlayerController::OnMoveDown()
{
	RequestMove(EEchoAction::Down);
}

void AEchoPlayerController::OnMoveLeft()
{
	RequestMove(EEchoAction::Left);
}

void AEchoPlayerController::OnMoveRight()
{
	RequestMove(EEchoAction::Right);
}

void AEchoPlayerController::OnWait()
{
	switch (Screen)
	{
	case EEchoScreen::None:
		RequestMove(EEchoAction::Wait);
		break;
	case EEchoScreen::Title:
	case EEchoScreen::Win:
		OnConfirm();
		break;
	case EEchoScreen::Select:
	case EEchoScreen::End:
		break;
	}
}

void AEchoPlayerController::OnRewind()
{
	if (UEchoSubsystem* Echo = GetSubsystemForPlay())
	{
		Echo->Rewind();
	}
}

void AEchoPlayerController::OnUndo()
{
	if (Screen == EEchoScreen::Win || Screen == EEchoScreen::End)
	{
		Replay();
		return;
	}
	if (UEchoSubsystem* Echo = GetSubsystemForPlay())
	{
		Echo->Undo();
	}
}

void AEchoPlayerController::OnRestart()
{
	if (Screen == EEchoScreen::Win || Screen == EEchoScreen::End)
	{
		Replay();
		return;
	}
	if (UEchoSubsystem* Echo = GetSubsystemForPlay())
	{
		Echo->Restart();
	}
}

void AEchoPlayerController::OnConfirm()
{
	if (StopWatchingIfActive())
	{
		return;
	}
	if (Screen == EEchoScreen::Title)
	{
		BeginOrContinue();
	}
	else if (Screen == EEchoScreen::Win)
	{
		GoToNextLevel();
	}
}

void AEchoPlayerController::OnBack()
{
	if (Screen == EEchoScreen::Select)
	{
		SetScreen(PrevScreen);
		return;
	}
	StopWatchingIfActive();
}

void AEchoPlayerController::OnLevels()
{
	if (Screen == EEchoScreen::Select)
	{
		SetScreen(PrevScreen);
		return;
	}
	OpenLevels();
}

void AEchoPlayerController::OnWatch()
{
	if (Screen == EEchoScreen::Title || Screen == EEchoScreen::Select || Screen == EEchoScreen::End)
	{
		return;
	}
	WatchFromMenu();
}

void AEchoPlayerController::ToggleMute()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	UVantorelSaveGame* Save = Echo ? Echo->GetSave() : nullptr;
	if (!Save)
	{
		return;
	}
	Save->bMuted = !Save->bMuted;
	if (Echo->bSaveToDisk)
	{
		SaveToSlot(Save);
	}
	if (Menu)
	{
		Menu->Refresh();
	}
}

void AEchoPlayerController::OnZoom(const FInputActionValue& Value)
{
	if (Screen != EEchoScreen::None)
	{
		return;
	}
	if (AEchoIsoCamera* Camera = Cast<AEchoIsoCamera>(GetViewTarget()))
	{
		Camera->ZoomBy(Value.Get<float>());
	}
}

void AEchoPlayerController::OpenLevels()
{
	if (UEchoSubsystem* Echo = GetEchoSubsystem(this))
	{
		Echo->StopWatching();
	}
	if (Screen != EEchoScreen::Select)
	{
		PrevScreen = Screen;
	}
	SetScreen(EEchoScreen::Select);
}

void AEchoPlayerController::BackFromLevels()
{
	SetScreen(PrevScreen);
}

void AEchoPlayerController::StartLevel(int32 LevelNumber)
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (!Echo)
	{
		return;
	}
	if (const UVantorelSaveGame* Save = Echo->GetSave())
	{
		if (LevelNumber < 1 || LevelNumber > Save->UnlockedLevel)
		{
			return;
		}
	}
	if (Echo->LoadLevel(LevelNumber))
	{
		SetScreen(EEchoScreen::None);
	}
}

void AEchoPlayerController::BeginOrContinue()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (!Echo)
	{
		return;
	}
	const UVantorelSaveGame* Save = Echo->GetSave();
	const int32 Unlocked = Save ? Save->UnlockedLevel : 1;
	const int32 Count = FMath::Max(1, GetLevelCount());
	StartLevel(FMath::Max(1, FMath::Min(Unlocked, Count)));
}

void AEchoPlayerController::GoToNextLevel()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (!Echo)
	{
		return;
	}
	const int32 Next = Echo->GetLevelNumber() + 1;
	if (Next > GetLevelCount())
	{
		SetScreen(EEchoScreen::End);
	}
	else
	{
		StartLevel(Next);
	}
}

void AEchoPlayerController::Replay()
{
	if (UEchoSubsystem* Echo = GetEchoSubsystem(this))
	{
		Echo->Restart();
	}
	SetScreen(EEchoScreen::None);
}

void AEchoPlayerController::RestartFromMenu()
{
	if (UEchoSubsystem* Echo = GetSubsystemForPlay())
	{
		Echo->Restart();
	}
}

void AEchoPlayerController::UndoFromMenu()
{
	if (UEchoSubsystem* Echo = GetSubsystemForPlay())
	{
		Echo->Undo();
	}
}

void AEchoPlayerController::WatchFromMenu()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (!Echo)
	{
		return;
	}
	if (Echo->bWatching)
	{
		Echo->StopWatching();
	}
	else if ((Screen == EEchoScreen::None || Screen == EEchoScreen::Win) && Echo->StartWatching())
	{
		SetScreen(EEchoScreen::None);
	}
}

void AEchoPlayerController::QuitToDesktop()
{
	UKismetSystemLibrary::QuitGame(this, this, EQuitPreference::Quit, false);
}
