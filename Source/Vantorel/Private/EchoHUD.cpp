/*
 * Draws the play overlay onto the canvas every frame. DrawHUD first stores the canvas offset and
 * size for GetViewRect, then draws the flash, and on the title and select screens stops there.
 * Otherwise it draws the status panel, whose returned row height and text column place the echo
 * slots, then the turn pips, the banner, the touch controls and the compass. All of them read the
 * run and level from the subsystem and scale their sizes by the same factor S.
 */
#include "EchoHUD.h"

#include "EchoFigure.h"
#include "EchoLevelAsset.h"
#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "EchoTouchLayout.h"

#include "Engine/Canvas.h"
#include "Engine/CanvasTypes.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"

IMPLEMENT_CLASS(AEchoHUD)
{
}

namespace
{
FLinearColor Hex(const TCHAR* Text, float Alpha)
{
	FLinearColor Color = HexToLinearColor(Text);
	Color.A = Alpha;
	return Color;
}

FLinearColor WithAlpha(FLinearColor Color, float Alpha)
{
	Color.A = Alpha;
	return Color;
}

// The right edge of the menu's hamburger button in viewport pixels; 0 while it is hidden, not
// laid out yet, or there is no menu.
float GetHamburgerCorner(const AEchoPlayerController* Controller)
{
	const UEchoMenuWidget* Menu = Controller ? Controller->GetMenu() : nullptr;
	return Menu ? Menu->GetHamburgerCorner() : 0.f;
}
} // namespace

FLinearColor AccentColor()
{
	return HexToLinearColor(TEXT("7fe3ff"));
}

FLinearColor DangerColor()
{
	return HexToLinearColor(TEXT("ff5d7a"));
}

FLinearColor MutedColor()
{
	return HexToLinearColor(TEXT("8ea6c4"));
}

FLinearColor TextColor()
{
	return HexToLinearColor(TEXT("eef6ff"));
}

AEchoPlayerController* AEchoHUD::GetEchoController() const
{
	return Cast<AEchoPlayerController>(PlayerOwner.Get());
}

// Returns the rectangle stored by the last DrawHUD that had a canvas. A size that is not positive,
// NaN included, gives false and leaves both outputs untouched.
bool AEchoHUD::GetViewRect(FVector2D& OutOrigin, FVector2D& OutSize) const
{
	if (!(ViewSize.X > 0.0) || !(ViewSize.Y > 0.0))
	{
		return false;
	}
	OutOrigin = ViewOrigin;
	OutSize = ViewSize;
	return true;
}

void AEchoHUD::DrawPanel(float X, float Y, float W, float H, float Alpha)
{
	if (!Canvas)
	{
		return;
	}
	FCanvasTileItem Tile(FVector2D(X, Y), FVector2D(W, H), Hex(TEXT("0d1526"), Alpha));
	Tile.BlendMode = SE_BLEND_Translucent;
	Canvas->DrawItem(Tile);
}

void AEchoHUD::DrawHUD()
{
	AHUD::DrawHUD();
	if (!Canvas || !GEngine)
	{
		return;
	}
	if (const FCanvas* Underlying = Canvas->Canvas)
	{
		const TArray<FCanvas::FTransformEntry>& Stack = Underlying->GetTransformStack();
		if (Stack.Num() > 0)
		{
			// The stack entries are cumulative, so multiplying by the inverse of the bottom one
			// leaves just the offset pushed since. With a single entry the product is the identity
			// and the origin becomes (0, 0).
			const FMatrix Relative = Stack.Last().GetMatrix() * Stack[0].GetMatrix().Inverse();
			ViewOrigin = FVector2D(Relative.M[3][0], Relative.M[3][1]);
		}
	}
	// Stored before the ready check below, so GetViewRect can answer while the subsystem is still
	// loading.
	ViewSize = FVector2D(Canvas->ClipX, Canvas->ClipY);

	UWorld* World = GetWorld();
	UEchoSubsystem* Subsystem = World ? World->GetSubsystem<UEchoSubsystem>() : nullptr;
	if (!Subsystem || !Subsystem->bReady)
	{
		return;
	}
	AEchoPlayerController* Controller = GetEchoController();
	if (Controller)
	{
		const FLinearColor Flash = Controller->GetFlashColor();
		// Drawn before everything else, so the panels lie over the flash, and before the screen
		// check, so it also shows on the title and select screens.
		if (Flash.A > 0.001f)
		{
			FCanvasTileItem Tile(FVector2D(0.0, 0.0), FVector2D(Canvas->ClipX, Canvas->ClipY), Flash);
			Tile.BlendMode = SE_BLEND_Translucent;
			Canvas->DrawItem(Tile);
		}
		if (Controller->GetScreen() == EEchoScreen::Title || Controller->GetScreen() == EEchoScreen::Select)
		{
			return;
		}
	}
	// Sizes are designed for a height of 1080 and only grow: 2160 gives 2, while 720 stays at 1 to
	// keep the text readable.
	const float S = FMath::Max(Canvas->ClipY / 1080.f, 1.f);
	// The panel with its two text lines, the pips, then the panel's echoes row.
	float TextX = 0.f;
	// Must run before DrawEchoSlots, which needs both the returned Y and TextX.
	const float EchoesY = DrawStatusPanel(*Subsystem, Controller, S, TextX);
	DrawTurnPips(*Subsystem, S);
	DrawEchoSlots(*Subsystem, TextX, EchoesY, S);
	DrawBanner(*Subsystem, S);
	if (UseTouchUI())
	{
		DrawTouchButtons(S);
	}
	const FEchoTouchLayout Layout = ComputeTouchLayout(Canvas->ClipX, Canvas->ClipY);
	DrawCompass(static_cast<float>(Layout.CompassCenter.X), static_cast<float>(Layout.CompassCenter.Y), Layout.CompassRadius, S);
}

float AEchoHUD::DrawStatusPanel(const UEchoSubsystem& Subsystem, const AEchoPlayerController* Controller, float S, float& OutTextX)
{
	const UEchoLevelAsset* Asset = Subsystem.GetLevelAsset();
	const FEchoRun& Run = Subsystem.Run;
	const FEchoLevel& Level = Subsystem.Level;

	// Beside the hamburger button when it shows, else 12s from the edge.
	float PanelX = 12.f * S;
	if (const float Corner = GetHamburgerCorner(Controller); Corner > 0.f)
	{
		// The corner is in viewport pixels while drawing is in canvas units, so the canvas offset
		// comes off. Corner 80, origin 10 and S 1 put the panel at 84.
		PanelX = Corner - static_cast<float>(ViewOrigin.X) + 14.f * S;
	}
	const float TextX = PanelX + 12.f * S;
	OutTextX = TextX;

	// At S 1 a canvas 1280 wide gives a panel of 537.6, and one 1920 wide hits the cap of 720.
	DrawPanel(PanelX, 12.f * S, FMath::Min(0.42f * Canvas->ClipX, 720.f * S), 98.f * S, 0.55f);
	// A wide faint strip under a narrow bright one makes the left edge look lit.
	DrawRect(WithAlpha(AccentColor(), 0.18f), PanelX, 12.f * S, 6.f * S, 98.f * S);
	DrawRect(WithAlpha(AccentColor(), 0.85f), PanelX, 12.f * S, 2.f * S, 98.f * S);

	float Y = 24.f * S;
	if (Asset)
	{
		DrawText(FString::Printf(TEXT("Level %d  \u00B7  %s"), Asset->LevelNumber, *Asset->Def.Name.ToString()), TextColor(), TextX, Y,
			UEngine::GetLargeFont(), S);
		// Without a level asset the title line is skipped and the rows below move up: at S 1 the
		// function returns 88 with a title and 54 without.
		Y += 34.f * S;
	}
	FString LoopLine = FString::Printf(TEXT("Loop %d      %d turns left"), Run.Loop, FMath::Max(0, Level.LoopTicks - Run.Tick));
	FLinearColor LoopColor = AccentColor();
	if (Subsystem.bWatching)
	{
		LoopLine = FString(TEXT("WATCHING THE SOLUTION      ")) + LoopLine;
		LoopColor = Hex(TEXT("ffd479"), 1.f);
	}
	DrawText(LoopLine, LoopColor, TextX, Y, UEngine::GetMediumFont(), S);
	return Y + 30.f * S;
}

void AEchoHUD::DrawEchoSlots(const UEchoSubsystem& Subsystem, float TextX, float Y, float S)
{
	const FEchoRun& Run = Subsystem.Run;
	const FEchoLevel& Level = Subsystem.Level;
	if (Level.MaxEchoes == 0)
	{
		DrawText(TEXT("No echoes in this level"), MutedColor(), TextX, Y, UEngine::GetSmallFont(), S);
		return;
	}
	DrawText(TEXT("Echoes"), MutedColor(), TextX, Y + 2.f * S, UEngine::GetSmallFont(), S);
	const float Side = 20.f * S;
	for (int32 Index = 0; Index < Level.MaxEchoes; ++Index)
	{
		// Leaves 60 for the label, then 28 per slot: a square of 20 and a gap of 8. Slot 2 at S 1
		// starts at TextX + 116.
		const float X = TextX + 60.f * S + Index * 28.f * S;
		if (Index < Run.Echoes.Num())
		{
			// An entry without a value still takes its slot, dimmed to 35 % and struck through, so
			// later echoes keep their place and colour.
			const bool bDead = !Run.Echoes[Index].IsSet();
			FLinearColor Color = GetEchoColor(Index);
			if (bDead)
			{
				Color = FLinearColor(Color.R * 0.35f, Color.G * 0.35f, Color.B * 0.35f, Color.A * 0.35f);
			}
			DrawRect(Color, X, Y, Side, Side);
			if (bDead)
			{
				DrawLine(X, Y, X + Side, Y + Side, Hex(TEXT("ff5d7a"), 1.f), 2.f * S);
			}
			continue;
		}
		// Slots with no recorded entry yet are hollow squares.
		const FLinearColor Empty = Hex(TEXT("7fe3ff"), 0.3f);
		const float Thickness = 1.5f * S;
		DrawLine(X, Y, X + Side, Y, Empty, Thickness);
		DrawLine(X, Y + Side, X + Side, Y + Side, Empty, Thickness);
		DrawLine(X, Y, X, Y + Side, Empty, Thickness);
		DrawLine(X + Side, Y, X + Side, Y + Side, Empty, Thickness);
	}
}

void AEchoHUD::DrawTurnPips(const UEchoSubsystem& Subsystem, float S)
{
	const int32 Count = Subsystem.Level.LoopTicks;
	if (Count <= 0)
	{
		return;
	}
	const int32 Current = Subsystem.Run.Tick;
	const FEchoTouchLayout Layout = ComputeTouchLayout(Canvas->ClipX, Canvas->ClipY);
	const float Pitch = 17.f * S;
	// Centres the row on the anchor. The last pip has no gap after it, hence the 3 taken off: 10
	// pips at S 1 are 167 wide and start 83.5 left of the anchor.
	const float FirstX = static_cast<float>(Layout.Anchor.X) - (Count * Pitch - 3.f * S) / 2.f;
	const float Top = static_cast<float>(Layout.Anchor.Y);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const float X = FirstX + Index * Pitch;
		FLinearColor Color = Index < Current ? Hex(TEXT("7fe3ff"), 0.45f) : (Index == Current ? Hex(TEXT("7fe3ff"), 1.f) : Hex(TEXT("2a3a55"), 0.9f));
		// The last three turns still to play are red.
		if (Index >= Count - 3 && Index >= Current)
		{
			// Overrides the colour chosen above. With 10 turns and the current index 8, pips 8 and
			// 9 are red while pip 7 keeps its played colour.
			Color = Hex(TEXT("ff5d7a"), Index == Current ? 1.f : 0.3f);
		}
		if (Index == Current)
		{
			// The halo reaches 3 beyond the pip on each side, 14 + 6 = 20. It comes after the
			// override, so it turns red with the pip.
			DrawRect(WithAlpha(Color, 0.25f), X - 3.f * S, Top - 3.f * S, 20.f * S, 20.f * S);
		}
		DrawRect(Color, X, Top, 14.f * S, 14.f * S);
	}
}

void AEchoHUD::DrawBanner(const UEchoSubsystem& Subsystem, float S)
{
	const TCHAR* Text = nullptr;
	FLinearColor Color;
	switch (Subsystem.Run.Status)
	{
	case EEchoStatus::Won:
		Text = TEXT("Loop closed!");
		Color = Hex(TEXT("5ff0c8"), 1.f);
		break;
	case EEchoStatus::Dead:
		Text = TEXT("You died. That run is lost. Rewinding...");
		Color = DangerColor();
		break;
	case EEchoStatus::Timeout:
		Text = TEXT("Time's up. Your run becomes an echo...");
		Color = Hex(TEXT("ffb35c"), 1.f);
		break;
	// While the run is in play nothing is drawn, and any status added later ends here too, so Text
	// is set whenever the code below runs.
	case EEchoStatus::Play:
	default:
		return;
	}
	float W = 0.f;
	float H = 0.f;
	// Measured with the same font and scale as the DrawText below; a change to one alone would put
	// the banner off centre.
	GetTextSize(Text, W, H, UEngine::GetLargeFont(), 1.2f * S);
	const float X = (Canvas->ClipX - W) / 2.f;
	const float Y = 0.12f * Canvas->ClipY;
	DrawPanel(X - 26.f * S, Y - 10.f * S, W + 52.f * S, H + 20.f * S, 0.7f);
	DrawRect(WithAlpha(Color, 0.8f), X - 26.f * S, Y + H + 10.f * S - 2.f * S, W + 52.f * S, 2.f * S);
	DrawText(Text, Color, X, Y, UEngine::GetLargeFont(), 1.2f * S);
}
