// Construction, the input actions and key map, and start-up and shut-down.

#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "EnhancedInputComponent.h"
#include "EnhancedInputSubsystems.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "InputAction.h"
#include "InputMappingContext.h"
#include "Sound/SoundBase.h"
#include "UObject/PropertyJson.h"
#include "VantorelSaveGame.h"

IMPLEMENT_CLASS(AEchoPlayerController)
{
	Class.Property(TEXT("WinPanelDelay"), &AEchoPlayerController::WinPanelDelay)
		.Property(TEXT("bShowTitle"), &AEchoPlayerController::bShowTitle);
}

AEchoPlayerController::AEchoPlayerController()
{
	bShowMouseCursor = true;
}

TArray<UInputAction*> AEchoPlayerController::GetInputActions() const
{
	return {IA_Up.Get(), IA_Down.Get(), IA_Left.Get(), IA_Right.Get(), IA_Wait.Get(), IA_Rewind.Get(), IA_Undo.Get(), IA_Restart.Get(), IA_Zoom.Get(),
		IA_Confirm.Get(), IA_Back.Get(), IA_Levels.Get(), IA_Watch.Get(), IA_Mute.Get()};
}

void AEchoPlayerController::CreateInputAssets()
{
	if (Mapping)
	{
		return;
	}

	auto MakeAction = [this](TObjectPtr<UInputAction>& Action, const TCHAR* Name, EInputActionValueType ValueType)
	{
		Action = NewObject<UInputAction>(this, FName(Name));
		Action->ValueType = ValueType;
	};
	MakeAction(IA_Up, TEXT("IA_EchoUp"), EInputActionValueType::Boolean);
	MakeAction(IA_Down, TEXT("IA_EchoDown"), EInputActionValueType::Boolean);
	MakeAction(IA_Left, TEXT("IA_EchoLeft"), EInputActionValueType::Boolean);
	MakeAction(IA_Right, TEXT("IA_EchoRight"), EInputActionValueType::Boolean);
	MakeAction(IA_Wait, TEXT("IA_EchoWait"), EInputActionValueType::Boolean);
	MakeAction(IA_Rewind, TEXT("IA_EchoRewind"), EInputActionValueType::Boolean);
	MakeAction(IA_Undo, TEXT("IA_EchoUndo"), EInputActionValueType::Boolean);
	MakeAction(IA_Restart, TEXT("IA_EchoRestart"), EInputActionValueType::Boolean);
	MakeAction(IA_Confirm, TEXT("IA_EchoConfirm"), EInputActionValueType::Boolean);
	MakeAction(IA_Back, TEXT("IA_EchoBack"), EInputActionValueType::Boolean);
	MakeAction(IA_Levels, TEXT("IA_EchoLevels"), EInputActionValueType::Boolean);
	MakeAction(IA_Watch, TEXT("IA_EchoWatch"), EInputActionValueType::Boolean);
	MakeAction(IA_Mute, TEXT("IA_EchoMute"), EInputActionValueType::Boolean);
	MakeAction(IA_Zoom, TEXT("IA_EchoZoom"), EInputActionValueType::Axis1D);

	Mapping = NewObject<UInputMappingContext>(this, FName(TEXT("IMC_Echo")));

	const TPair<UInputAction*, TArray<FKey>> KeyMap[] = {
		{IA_Up, {EKeys::Up, EKeys::W, EKeys::Gamepad_DPad_Up}},
		{IA_Down, {EKeys::Down, EKeys::S, EKeys::Gamepad_DPad_Down}},
		{IA_Left, {EKeys::Left, EKeys::A, EKeys::Gamepad_DPad_Left}},
		{IA_Right, {EKeys::Right, EKeys::D, EKeys::Gamepad_DPad_Right}},
		{IA_Wait, {EKeys::SpaceBar, EKeys::Period, EKeys::Gamepad_FaceButton_Bottom}},
		{IA_Rewind, {EKeys::R, EKeys::Gamepad_FaceButton_Top}},
		{IA_Undo, {EKeys::Z, EKeys::BackSpace, EKeys::Gamepad_FaceButton_Right}},
		{IA_Restart, {EKeys::X, EKeys::Gamepad_Special_Left}},
		{IA_Confirm, {EKeys::Enter, EKeys::Gamepad_Special_Right}},
		{IA_Back, {EKeys::Escape}},
		{IA_Levels, {EKeys::L, EKeys::Gamepad_RightShoulder}},
		{IA_Watch, {EKeys::H, EKeys::Gamepad_FaceButton_Left}},
		{IA_Mute, {EKeys::M}},
		{IA_Zoom, {EKeys::MouseWheelAxis}},
	};
	for (const TPair<UInputAction*, TArray<FKey>>& Row : KeyMap)
	{
		for (const FKey& Key : Row.Value)
		{
			Mapping->MapKey(Row.Key, Key);
		}
	}
}

void AEchoPlayerController::SetupInputComponent()
{
	Super::SetupInputComponent();
	CreateInputAssets();

	UEnhancedInputComponent* Input = Cast<UEnhancedInputComponent>(InputComponent.Get());
	if (!Input)
	{
		return;
	}
	Input->BindAction(IA_Up, ETriggerEvent::Started, this, &AEchoPlayerController::OnMoveUp);
	Input->BindAction(IA_Down, ETriggerEvent::Started, this, &AEchoPlayerController::OnMoveDown);
	Input->BindAction(IA_Left, ETriggerEvent::Started, this, &AEchoPlayerController::OnMoveLeft);
	Input->BindAction(IA_Right, ETriggerEvent::Started, this, &AEchoPlayerController::OnMoveRight);
	Input->BindAction(IA_Wait, ETriggerEvent::Started, this, &AEchoPlayerController::OnWait);
	Input->BindAction(IA_Rewind, ETriggerEvent::Started, this, &AEchoPlayerController::OnRewind);
	Input->BindAction(IA_Undo, ETriggerEvent::Started, this, &AEchoPlayerController::OnUndo);
	Input->BindAction(IA_Restart, ETriggerEvent::Started, this, &AEchoPlayerController::OnRestart);
	Input->BindAction(IA_Confirm, ETriggerEvent::Started, this, &AEchoPlayerController::OnConfirm);
	Input->BindAction(IA_Back, ETriggerEvent::Started, this, &AEchoPlayerController::OnBack);
	Input->BindAction(IA_Levels, ETriggerEvent::Started, this, &AEchoPlayerController::OnLevels);
	Input->BindAction(IA_Watch, ETriggerEvent::Started, this, &AEchoPlayerController::OnWatch);
	Input->BindAction(IA_Mute, ETriggerEvent::Started, this, &AEchoPlayerController::ToggleMute);
	Input->BindAction(IA_Zoom, ETriggerEvent::Triggered, this, &AEchoPlayerController::OnZoom);
}

void AEchoPlayerController::BeginPlay()
{
	Super::BeginPlay();
	CreateInputAssets();

	if (UEnhancedInputLocalPlayerSubsystem* InputSubsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetLocalPlayer()))
	{
		InputSubsystem->AddMappingContext(Mapping, 0, FModifyContextOptions());
	}
	if (!IsLocalController())
	{
		return;
	}
	// Pointers go to the menus first; keys always reach the game.
	FInputModeGameAndUI InputMode;
	InputMode.SetWidgetToFocus(nullptr);
	InputMode.SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock);
	InputMode.SetHideCursorDuringCapture(false);
	SetInputMode(InputMode);
	LoadSounds();
	UUserWidget* Widget = CreateWidget<UEchoMenuWidget>(this, UEchoMenuWidget::StaticClass());
	if (UEchoMenuWidget* MenuWidget = Cast<UEchoMenuWidget>(Widget))
	{
		Menu = MenuWidget;
		// The owner first: the tree is built inside AddToViewport and reads the game through it.
		MenuWidget->Owner = this;
		MenuWidget->AddToViewport(10);
	}
	if (GetWorld())
	{
		GetWorldTimerManager().SetTimerForNextTick(this, &AEchoPlayerController::OnFirstTick);
	}
}

void AEchoPlayerController::OnFirstTick()
{
	UEchoSubsystem* Echo = GetEchoSubsystem(this);
	if (!Echo)
	{
		return;
	}
	if (!bBoundToSubsystem)
	{
		Echo->OnTick.AddDynamic(this, &AEchoPlayerController::HandleTick);
		Echo->OnCue.AddDynamic(this, &AEchoPlayerController::HandleCue);
		Echo->OnStateChanged.AddDynamic(this, &AEchoPlayerController::HandleStateChanged);
		bBoundToSubsystem = true;
	}
	if (!bShowTitle)
	{
		SetScreen(EEchoScreen::None);
		return;
	}
	// The title shows the level the player would continue with.
	if (const UVantorelSaveGame* Save = Echo->GetSave())
	{
		const int32 Level = FMath::Max(1, FMath::Min(Save->UnlockedLevel, FMath::Max(1, GetLevelCount())));
		if (Level != Echo->GetLevelNumber())
		{
			Echo->LoadLevel(Level);
		}
	}
	SetScreen(EEchoScreen::Title);
}

void AEchoPlayerController::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (UEchoSubsystem* Echo = GetEchoSubsystem(this))
	{
		Echo->OnTick.RemoveDynamic(this, &AEchoPlayerController::HandleTick);
		Echo->OnCue.RemoveDynamic(this, &AEchoPlayerController::HandleCue);
		Echo->OnStateChanged.RemoveDynamic(this, &AEchoPlayerController::HandleStateChanged);
	}
	Super::EndPlay(EndPlayReason);
}

