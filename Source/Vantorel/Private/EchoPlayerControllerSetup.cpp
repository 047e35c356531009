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

#include <algorithm>
#include <functional>

IMPLEMENT_CLASS(AEchoPlayerController)
{
	Class.Property(TEXT("WinPanelDelay"), &AEchoPlayerController::WinPanelDelay)
		.Property(TEXT("bShowTitle"), &AEchoPlayerController::bShowTitle);
}

AEchoPlayerController::AEchoPlayerController()
{
	bShowMouseCursor = true;
}

struct AEchoPlayerController::FInputActionRow
{
	const TCHAR* Name;
	TObjectPtr<UInputAction> AEchoPlayerController::*Member;
	EInputActionValueType ValueType;
	// In mapping order.
	TArray<FKey> Keys;
	ETriggerEvent Event;
	// A press handler, or (Axis1D) a handler of the action value.
	void (AEchoPlayerController::*OnPressed)();
	void (AEchoPlayerController::*OnValue)(const FInputActionValue&);
};

// The actions in the order they are made, mapped and bound; made on first use, after the keys.
const TArray<AEchoPlayerController::FInputActionRow>& AEchoPlayerController::GetInputActionTable()
{
	using ThisClass = AEchoPlayerController;
	constexpr EInputActionValueType Boolean = EInputActionValueType::Boolean;
	constexpr ETriggerEvent Started = ETriggerEvent::Started;
	static const TArray<FInputActionRow> Table = {
		{TEXT("IA_EchoUp"), &ThisClass::IA_Up, Boolean, {EKeys::Up, EKeys::W, EKeys::Gamepad_DPad_Up}, Started, &ThisClass::OnMoveUp, nullptr},
		{TEXT("IA_EchoDown"), &ThisClass::IA_Down, Boolean, {EKeys::Down, EKeys::S, EKeys::Gamepad_DPad_Down}, Started, &ThisClass::OnMoveDown, nullptr},
		{TEXT("IA_EchoLeft"), &ThisClass::IA_Left, Boolean, {EKeys::Left, EKeys::A, EKeys::Gamepad_DPad_Left}, Started, &ThisClass::OnMoveLeft, nullptr},
		{TEXT("IA_EchoRight"), &ThisClass::IA_Right, Boolean, {EKeys::Right, EKeys::D, EKeys::Gamepad_DPad_Right}, Started, &ThisClass::OnMoveRight, nullptr},
		{TEXT("IA_EchoWait"), &ThisClass::IA_Wait, Boolean, {EKeys::SpaceBar, EKeys::Period, EKeys::Gamepad_FaceButton_Bottom}, Started, &ThisClass::OnWait, nullptr},
		{TEXT("IA_EchoRewind"), &ThisClass::IA_Rewind, Boolean, {EKeys::R, EKeys::Gamepad_FaceButton_Top}, Started, &ThisClass::OnRewind, nullptr},
		{TEXT("IA_EchoUndo"), &ThisClass::IA_Undo, Boolean, {EKeys::Z, EKeys::BackSpace, EKeys::Gamepad_FaceButton_Right}, Started, &ThisClass::OnUndo, nullptr},
		{TEXT("IA_EchoRestart"), &ThisClass::IA_Restart, Boolean, {EKeys::X, EKeys::Gamepad_Special_Left}, Started, &ThisClass::OnRestart, nullptr},
		{TEXT("IA_EchoConfirm"), &ThisClass::IA_Confirm, Boolean, {EKeys::Enter, EKeys::Gamepad_Special_Right}, Started, &ThisClass::OnConfirm, nullptr},
		{TEXT("IA_EchoBack"), &ThisClass::IA_Back, Boolean, {EKeys::Escape}, Started, &ThisClass::OnBack, nullptr},
		{TEXT("IA_EchoLevels"), &ThisClass::IA_Levels, Boolean, {EKeys::L, EKeys::Gamepad_RightShoulder}, Started, &ThisClass::OnLevels, nullptr},
		{TEXT("IA_EchoWatch"), &ThisClass::IA_Watch, Boolean, {EKeys::H, EKeys::Gamepad_FaceButton_Left}, Started, &ThisClass::OnWatch, nullptr},
		{TEXT("IA_EchoMute"), &ThisClass::IA_Mute, Boolean, {EKeys::M}, Started, &ThisClass::ToggleMute, nullptr},
		{TEXT("IA_EchoZoom"), &ThisClass::IA_Zoom, EInputActionValueType::Axis1D, {EKeys::MouseWheelAxis}, ETriggerEvent::Triggered, nullptr, &ThisClass::OnZoom},
	};
	return Table;
}

TArray<UInputAction*> AEchoPlayerController::GetInputActions() const
{
	// Members of one access level lie in declaration order, so their addresses give it.
	TArray<const TObjectPtr<UInputAction>*> Members;
	for (const FInputActionRow& Row : GetInputActionTable())
	{
		Members.Add(&(this->*Row.Member));
	}
	std::sort(Members.begin(), Members.end(), std::less<const TObjectPtr<UInputAction>*>());
	TArray<UInputAction*> Actions;
	for (const TObjectPtr<UInputAction>* Member : Members)
	{
		Actions.Add(Member->Get());
	}
	return Actions;
}

void AEchoPlayerController::CreateInputAssets()
{
	if (Mapping)
	{
		return;
	}
	for (const FInputActionRow& Row : GetInputActionTable())
	{
		UInputAction* Action = NewObject<UInputAction>(this, FName(Row.Name));
		Action->ValueType = Row.ValueType;
		this->*Row.Member = Action;
	}
	Mapping = NewObject<UInputMappingContext>(this, FName(TEXT("IMC_Echo")));
	for (const FInputActionRow& Row : GetInputActionTable())
	{
		for (const FKey& Key : Row.Keys)
		{
			Mapping->MapKey(this->*Row.Member, Key);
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
	for (const FInputActionRow& Row : GetInputActionTable())
	{
		if (Row.OnValue)
		{
			Input->BindAction(this->*Row.Member, Row.Event, this, Row.OnValue);
		}
		else
		{
			Input->BindAction(this->*Row.Member, Row.Event, this, Row.OnPressed);
		}
	}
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

