// The screens the card holds: the title, the level select, and the win and end screens. Each is a
// snapshot of the save and the last win, built whole when the menu switches to it.

#include "Blueprint/WidgetTree.h"
#include "Components/TextBlock.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "EchoButton.h"
#include "EchoLevelAsset.h"
#include "EchoMenuStyle.h"
#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "VantorelSaveGame.h"

using namespace EchoMenuStyle;

namespace
{
// "s" unless the count is exactly one: "1 loop", "2 loops". Turns are always plural.
const TCHAR* LoopPlural(int32 Loops)
{
	return Loops == 1 ? TEXT("") : TEXT("s");
}

// Appends a text to the card's column, stretched across it, with its padding.
void AddToPanel(UVerticalBox* Panel, UWidget* Widget, const FMargin& Padding)
{
	UVerticalBoxSlot* Slot = Panel->AddChildToVerticalBox(Widget);
	Slot->SetHorizontalAlignment(HAlign_Fill);
	Slot->SetPadding(Padding);
}

UEchoSubsystem* GetOwnerSubsystem(const TWeakObjectPtr<AEchoPlayerController>& Owner)
{
	const AEchoPlayerController* Controller = Owner.Get();
	return Controller ? GetEchoSubsystem(Controller) : nullptr;
}
} // namespace

void UEchoMenuWidget::BuildTitleScreen()
{
	if (!Panel)
	{
		return;
	}
	bool bContinue = false;
	UEchoSubsystem* Echo = GetOwnerSubsystem(Owner);
	if (const UVantorelSaveGame* Save = Echo ? Echo->GetSave() : nullptr)
	{
		bContinue = Save->UnlockedLevel > 1 || Save->Best.Num() > 0;
	}

	MakeLogo(Panel, 640.f, 10.f);
	AddToPanel(Panel, MakeText(FString(TEXT("LIVE, DIE, REPEAT, ESCAPE.")), 20, Accent(), Bold(), 0), FMargin(0.f, 0.f, 0.f, 8.f));
	MakeButtonRow(Panel,
		{
			{FString(bContinue ? TEXT("Continue") : TEXT("Begin")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.BeginOrContinue(); })},
			{FString(TEXT("Quit")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.QuitToDesktop(); })},
		});
	AddToPanel(Panel, MakeText(FString(TEXT("\u00A9 2026 Vantorel Studio")), 13, Hex(TEXT("8ea6c4"), 0.6f), Regular(), 0), FMargin(0.f));
}

void UEchoMenuWidget::BuildSelectScreen()
{
	if (!Panel)
	{
		return;
	}
	UEchoSubsystem* Echo = GetOwnerSubsystem(Owner);
	const UVantorelSaveGame* Save = Echo ? Echo->GetSave() : nullptr;

	MakeGlowTitle(Panel, FString(TEXT("LEVELS")), 40, Hex(TEXT("eef6ff"), 1.f), 160, 22.f);

	UUniformGridPanel* Grid = WidgetTree->ConstructWidget<UUniformGridPanel>();
	Grid->SetSlotPadding(FMargin(9.f, 9.f, 9.f, 9.f));
	Grid->SetMinDesiredSlotWidth(190.f);
	Grid->SetMinDesiredSlotHeight(112.f);

	const int32 Count = GetLevelCount();
	const int32 Current = Echo ? Echo->GetLevelNumber() : 0;
	const FLinearColor White = Hex(TEXT("eef6ff"), 1.f);
	const FLinearColor Dimmed = Hex(TEXT("2a3a55"), 1.f);
	const FLinearColor Solved = Hex(TEXT("5ff0c8"), 1.f);
	for (int32 Number = 1; Number <= Count; ++Number)
	{
		const UEchoLevelAsset* Asset = LoadLevelAsset(Number);
		const bool bLocked = !(Save && Number >= 1 && Number <= Save->UnlockedLevel);
		const FEchoBest* Best = Save ? Save->Best.Find(Number) : nullptr;

		UVerticalBox* Box = WidgetTree->ConstructWidget<UVerticalBox>();
		const FLinearColor NumberColor = bLocked ? Dimmed : (Best ? Solved : White);
		Box->AddChildToVerticalBox(MakeText(FString::FromInt(Number), 30, NumberColor, Bold(), 0))->SetPadding(FMargin(0.f));
		FString Name = TEXT("Locked");
		if (!bLocked)
		{
			Name = Asset ? Asset->Def.Name.ToString() : FString(TEXT("?"));
		}
		Box->AddChildToVerticalBox(MakeText(Name, 15, bLocked ? Dimmed : White, Regular(), 0))->SetPadding(FMargin(0.f, 0.f, 0.f, 2.f));
		const FString BestLine = Best ? FString::Printf(TEXT("%d loop%s, %d turns"), Best->Loops, LoopPlural(Best->Loops), Best->Moves) : FString(TEXT(" "));
		Box->AddChildToVerticalBox(MakeText(BestLine, 12, Hex(TEXT("8ea6c4"), 1.f), Regular(), 0))->SetPadding(FMargin(0.f));

		// The current level keeps the blue accent even when solved.
		const FLinearColor TileAccent = Best && Number != Current ? Solved : Accent();
		UEchoButton* Tile = MakeStyledButton(
			Box, MakeOwnerAction([Number](AEchoPlayerController& Controller) { Controller.StartLevel(Number); }), TileAccent, 18.f, FMargin(14.f, 12.f, 14.f, 12.f));
		Tile->SetIsEnabled(!bLocked);
		UWidget* Placed = Number == Current ? AddGlow(WidgetTree, Tile, 18.f, Accent(), 1.4f) : Tile;
		UUniformGridSlot* Slot = Grid->AddChildToUniformGrid(Placed, (Number - 1) / 5, (Number - 1) % 5);
		Slot->SetHorizontalAlignment(HAlign_Fill);
		Slot->SetVerticalAlignment(VAlign_Fill);
	}
	UVerticalBoxSlot* GridSlot = Panel->AddChildToVerticalBox(Grid);
	GridSlot->SetHorizontalAlignment(HAlign_Center);
	GridSlot->SetPadding(FMargin(0.f, 0.f, 0.f, 8.f));

	MakeButtonRow(Panel, {{FString(TEXT("Back")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.BackFromLevels(); })}});
}

void UEchoMenuWidget::BuildWinScreen(bool bAllDone)
{
	UEchoSubsystem* Echo = GetOwnerSubsystem(Owner);
	if (!Panel || !Echo)
	{
		return;
	}
	const FEchoWinInfo& Win = Echo->WinInfo;
	const UVantorelSaveGame* Save = Echo->GetSave();
	// The win is already recorded: a new best shows as the stored one.
	const FEchoBest* Best = Save ? Save->Best.Find(Win.LevelNumber) : nullptr;
	const FLinearColor White = Hex(TEXT("eef6ff"), 1.f);
	const FLinearColor Muted = Hex(TEXT("8ea6c4"), 1.f);
	const FLinearColor Solved = Hex(TEXT("5ff0c8"), 1.f);

	if (bAllDone)
	{
		MakeGlowTitle(Panel, FString(TEXT("ALL LOOPS CLOSED")), 46, Solved, 120, 10.f);
		AddToPanel(Panel, MakeText(FString(TEXT("You finished every level. Thank you for playing Vantorel.")), 20, White, Italic(), 0),
			FMargin(0.f, 0.f, 0.f, 14.f));
	}
	else
	{
		MakeGlowTitle(Panel, FString(TEXT("LOOP CLOSED")), 50, Solved, 160, 14.f);
	}
	const FMargin LinePadding(0.f, 0.f, 0.f, 8.f);
	AddToPanel(Panel, MakeText(FString::Printf(TEXT("Solved in %d loop%s, %d turns"), Win.Loops, LoopPlural(Win.Loops), Win.Moves), 22, White, Regular(), 0),
		LinePadding);
	if (Win.bNewBest && !Win.bWatched)
	{
		AddToPanel(Panel, MakeText(FString(TEXT("New best!")), 20, Hex(TEXT("ffd479"), 1.f), Bold(), 0), LinePadding);
	}
	if (Best)
	{
		AddToPanel(Panel, MakeText(FString::Printf(TEXT("Best: %d loop%s, %d turns"), Best->Loops, LoopPlural(Best->Loops), Best->Moves), 17, Muted, Regular(), 0),
			LinePadding);
	}
	if (Win.bWatched)
	{
		AddToPanel(Panel, MakeText(FString(TEXT("Solution shown: solve it yourself to set a best.")), 16, Muted, Italic(), 0), LinePadding);
	}

	const FButtonSpec Levels{FString(TEXT("Levels")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.OpenLevels(); })};
	const FButtonSpec Replay{FString(TEXT("Replay")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.Replay(); })};
	if (bAllDone)
	{
		MakeButtonRow(Panel, {Levels, Replay});
	}
	else
	{
		const FButtonSpec Next{FString(TEXT("Next level")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.GoToNextLevel(); })};
		MakeButtonRow(Panel, {Next, Replay, Levels});
	}
}
