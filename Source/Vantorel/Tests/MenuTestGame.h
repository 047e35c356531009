#pragma once

// Shared by the menu tests: the shipped game running on its real map, headless or in an offscreen
// window that real SDL events are pushed through, with its own save folder and, when asked, a
// content folder holding only some of the levels or no logo.

#include "PlatformWindow.h"

#include "Blueprint/WidgetTree.h"
#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/HorizontalBox.h"
#include "Components/TextBlock.h"
#include "EchoBoard.h"
#include "EchoButton.h"
#include "EchoFigure.h"
#include "EchoGameMode.h"
#include "EchoIsoCamera.h"
#include "EchoLevelAsset.h"
#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/AssetImport.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/PlayerInput.h"
#include "HAL/IConsoleManager.h"
#include "ShippedContent.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectArray.h"
#include "VantorelSaveGame.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace MenuTest
{
namespace fs = std::filesystem;

constexpr float FrameTime = 1.f / 60.f;

// A fresh folder under the temporary directory, removed with the object.
class FTempFolder
{
public:
	explicit FTempFolder(const std::string& Prefix)
	{
		std::string Template = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
		if (::mkdtemp(Template.data()))
		{
			Path = Template;
		}
	}
	~FTempFolder()
	{
		std::error_code Ignored;
		if (!Path.empty())
		{
			fs::remove_all(Path, Ignored);
		}
	}
	FTempFolder(const FTempFolder&) = delete;
	FTempFolder& operator=(const FTempFolder&) = delete;

	fs::path Path;
};

// "/Game/" on a copy of the shipped content with only levels 1 to LevelCount and, unless bLogo,
// no logo texture. The folders are links to the shipped ones.
class FTrimmedContentScope
{
public:
	FTrimmedContentScope(int32 LevelCount, bool bLogo) : Folder("vantorel-menu-content"), Previous(GetContentDir())
	{
		RegisterEngineBuiltinAssets();
		const fs::path Shipped = ShippedContentPath() / "Vantorel";
		const fs::path Root = Folder.Path / "Vantorel";
		fs::create_directories(Root / "Levels");
		for (const fs::directory_entry& Entry : fs::directory_iterator(Shipped))
		{
			const std::string Name = Entry.path().filename().string();
			if (Name == "Levels" || (Name == "UI" && !bLogo))
			{
				continue;
			}
			fs::create_directory_symlink(Entry.path(), Root / Name);
		}
		for (int32 Number = 1; Number <= LevelCount; ++Number)
		{
			char Name[32];
			std::snprintf(Name, sizeof(Name), "DA_Level_%02d.json", Number);
			fs::create_symlink(Shipped / "Levels" / Name, Root / "Levels" / Name);
		}
		SetContentDir(FString::FromUTF8(Folder.Path.string()));
		ResetLevelCountForTests();
	}
	~FTrimmedContentScope()
	{
		SetContentDir(Previous);
		ResetLevelCountForTests();
		CollectGarbage();
	}
	FTrimmedContentScope(const FTrimmedContentScope&) = delete;
	FTrimmedContentScope& operator=(const FTrimmedContentScope&) = delete;

	// The folder "/Game/" maps onto.
	const fs::path& GetPath() const { return Folder.Path; }

private:
	FTempFolder Folder;
	FString Previous;
};

// Sets echo.TouchUI for the life of the scope.
class FTouchUIScope
{
public:
	explicit FTouchUIScope(bool bOn) { Set(bOn); }
	~FTouchUIScope() { Set(false); }
	FTouchUIScope(const FTouchUIScope&) = delete;
	FTouchUIScope& operator=(const FTouchUIScope&) = delete;

	static void Set(bool bOn)
	{
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(TEXT("echo.TouchUI"));
		ASSERT_NE(Variable, nullptr) << "echo.TouchUI is registered";
		Variable->Set(bOn ? 1 : 0);
	}
};

struct FMenuGameOptions
{
	// Show the title at start (the game's default).
	bool bShowTitle = true;
	FIntPoint ViewportSize = FIntPoint(1280, 720);
	// An offscreen window whose events reach the game (clicks, screenshots).
	bool bWindow = false;
	// Levels in the content folder; -1 for the shipped content as it is.
	int32 LevelCount = -1;
	bool bLogo = true;
	// echo.TouchUI while the game starts (and until the game goes).
	bool bTouchUI = false;
	// Fills the save slot before the game starts.
	std::function<void(UVantorelSaveGame&)> SaveSetup;
};

// The options of a game that starts straight in play.
inline FMenuGameOptions InPlay()
{
	FMenuGameOptions Options;
	Options.bShowTitle = false;
	return Options;
}

// What the player input held in the middle of a frame, just after the platform events.
struct FPointerProbe
{
	bool bLeftDown = false;
	bool bLeftJustPressed = false;
};

// The game on its real map, the first frame run (the first screen shown).
class FMenuGame
{
public:
	explicit FMenuGame(const FMenuGameOptions& InOptions = FMenuGameOptions()) : Options(InOptions), SaveFolder("vantorel-menu-save")
	{
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		if (Options.bWindow)
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 1);
			FPlatformWindowSettings Settings;
			Settings.Size = Options.ViewportSize;
			FString Error;
			if (!Window.Open(Settings, Error))
			{
				SkipReason = "no GL context on this machine: " + Error.ToUTF8();
				return;
			}
		}
		if (Options.LevelCount >= 0 || !Options.bLogo)
		{
			Trimmed.emplace(Options.LevelCount >= 0 ? Options.LevelCount : 12, Options.bLogo);
		}
		else
		{
			Shipped.emplace();
		}
		ResetLevelCountForTests();
		setenv("VANTOREL_SAVE_DIR", SaveFolder.Path.string().c_str(), 1);
		TouchUI.emplace(Options.bTouchUI);
		// The map names these classes; naming them here links them into the test.
		AEchoGameMode::StaticClass();
		AEchoBoard::StaticClass();
		AEchoIsoCamera::StaticClass();
		if (Options.SaveSetup)
		{
			UVantorelSaveGame* Save = NewObject<UVantorelSaveGame>();
			Options.SaveSetup(*Save);
			EXPECT_TRUE(SaveToSlot(Save));
			Save->MarkAsGarbage();
		}

		Engine = NewObject<UGameEngine>();
		const FIntPoint Size = Window.IsOpen() ? Window.GetDrawableSize() : Options.ViewportSize;
		bStarted = Engine->Start(FString(TEXT("/Game/Vantorel/Maps/Main.Main")), Size);
		EXPECT_TRUE(bStarted);
		Controller = Cast<AEchoPlayerController>(Engine->GetFirstPlayerController());
		if (Controller)
		{
			Controller->bShowTitle = Options.bShowTitle;
			Input = Controller->PlayerInput.Get();
			Echo = GetEchoSubsystem(Controller);
			Menu = Controller->GetMenu();
		}
		if (Window.IsOpen())
		{
			Engine->BeginFrameHooks.Add([this](UGameEngine& Frame, float)
			{
				Window.PumpEvents(Frame);
				if (Controller)
				{
					Probe.bLeftDown = Probe.bLeftDown || Controller->IsInputKeyDown(EKeys::LeftMouseButton);
					Probe.bLeftJustPressed = Probe.bLeftJustPressed || Controller->WasInputKeyJustPressed(EKeys::LeftMouseButton);
				}
			});
		}
		// The first frame binds the subsystem and shows the first screen; the second lays it out.
		Frames(2);
	}
	~FMenuGame()
	{
		if (Engine)
		{
			Engine->BeginFrameHooks.Empty();
			Engine->EndFrameHooks.Empty();
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			CollectGarbage();
		}
		unsetenv("VANTOREL_SAVE_DIR");
		TouchUI.reset();
		Trimmed.reset();
		Shipped.reset();
		ResetLevelCountForTests();
		Window.Close();
	}
	FMenuGame(const FMenuGame&) = delete;
	FMenuGame& operator=(const FMenuGame&) = delete;

	// Empty when the game runs; else why it cannot (the test should skip).
	const std::string& GetSkipReason() const { return SkipReason; }
	bool IsRunning() const { return bStarted && Controller && Input && Echo && Menu; }

	void Frames(int32 Count, float DeltaSeconds = FrameTime)
	{
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Engine->Tick(DeltaSeconds);
		}
	}
	void Tap(const FKey& Key)
	{
		Input->InputKey(Key, IE_Pressed);
		Frames(1);
		Input->InputKey(Key, IE_Released);
		Frames(1);
	}
	// A tap, then frames until the move cooldown has surely ended.
	void Step(const FKey& Key)
	{
		Tap(Key);
		Frames(8);
	}
	static FKey LetterKey(TCHAR Letter)
	{
		switch (Letter)
		{
		case 'U':
			return EKeys::Up;
		case 'D':
			return EKeys::Down;
		case 'L':
			return EKeys::Left;
		case 'R':
			return EKeys::Right;
		default:
			return EKeys::SpaceBar;
		}
	}
	// The level's stored solution, key by key; the win panel comes after its delay.
	void PlaySolution()
	{
		const UEchoLevelAsset* Asset = Echo->GetLevelAsset();
		ASSERT_NE(Asset, nullptr);
		for (int32 Loop = 0; Loop < Asset->Def.Solution.Num(); ++Loop)
		{
			for (const TCHAR Letter : Asset->Def.Solution[Loop])
			{
				Step(LetterKey(Letter));
			}
			if (Loop + 1 < Asset->Def.Solution.Num())
			{
				Step(EKeys::R);
			}
		}
	}

	// --- Real SDL events through the window ------------------------------------------------

	static void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1); }
	static void PushMotion(int32 X, int32 Y)
	{
		SDL_Event Event = {};
		Event.type = SDL_MOUSEMOTION;
		Event.motion.x = X;
		Event.motion.y = Y;
		Push(Event);
	}
	static void PushButton(bool bDown, int32 X, int32 Y)
	{
		SDL_Event Event = {};
		Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		Event.button.button = SDL_BUTTON_LEFT;
		Event.button.x = X;
		Event.button.y = Y;
		Push(Event);
	}
	static void PushKey(SDL_Scancode Scancode, bool bDown)
	{
		SDL_Event Event = {};
		Event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
		Event.key.keysym.scancode = Scancode;
		Push(Event);
	}
	// A key pressed for a frame and released, then time for the move to end.
	void PressKey(SDL_Scancode Scancode)
	{
		PushKey(Scancode, true);
		Frames(1);
		PushKey(Scancode, false);
		Frames(9);
	}

	// The centre of a widget where the last layout put it, in window pixels.
	static FVector2D CentreOf(const UWidget* Widget)
	{
		const FGeometry& Geometry = Widget->GetCachedGeometry();
		return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
	}

	// Moves the mouse onto a point, presses the left button there and releases it a frame later,
	// as a player clicks; then a frame for the screen to settle. The probe tells whether the
	// player input saw the left button meanwhile.
	void ClickAt(const FVector2D& Point)
	{
		const int32 X = static_cast<int32>(std::floor(Point.X));
		const int32 Y = static_cast<int32>(std::floor(Point.Y));
		PushMotion(X, Y);
		Frames(1);
		Probe = FPointerProbe();
		PushButton(true, X, Y);
		Frames(1);
		PushButton(false, X, Y);
		Frames(2);
	}
	// Clicks the centre of a widget that is on screen now.
	void Click(const UWidget* Widget)
	{
		ASSERT_NE(Widget, nullptr);
		ASSERT_GT(Widget->GetCachedGeometry().GetLocalSize().X, 0.0) << "the widget is laid out on screen";
		ClickAt(CentreOf(Widget));
	}

	FMenuGameOptions Options;
	FPlatformWindow Window;
	std::string SkipReason;
	std::optional<FShippedContentScope> Shipped;
	std::optional<FTrimmedContentScope> Trimmed;
	std::optional<FTouchUIScope> TouchUI;
	FTempFolder SaveFolder;
	UGameEngine* Engine = nullptr;
	AEchoPlayerController* Controller = nullptr;
	UPlayerInput* Input = nullptr;
	UEchoSubsystem* Echo = nullptr;
	UEchoMenuWidget* Menu = nullptr;
	FPointerProbe Probe;
	bool bStarted = false;
};

// --- Finding widgets in the tree -------------------------------------------------------------------

// The text of a text block, as UTF-8.
inline std::string TextOf(const UWidget* Widget)
{
	const UTextBlock* Text = Cast<UTextBlock>(Widget);
	return Text ? Text->GetText().ToString().ToUTF8() : std::string("<not a text>");
}

// The widget inside the three rings of a glow (the widget itself when it is no glow). A ring is a
// border drawing only its outline.
inline UWidget* Unglow(UWidget* Widget)
{
	for (int32 Ring = 0; Ring < 3; ++Ring)
	{
		UBorder* Border = Cast<UBorder>(Widget);
		if (!Border || Border->GetBrush().DrawAs != ESlateBrushDrawType::RoundedBox || Border->GetBrush().TintColor.GetSpecifiedColor().A != 0.f)
		{
			return Widget;
		}
		Widget = Border->GetContent();
	}
	return Widget;
}

// Every widget under Root (Root first) for which Predicate holds.
template <class T>
TArray<T*> FindAll(UWidget* Root, const std::function<bool(T*)>& Predicate = nullptr)
{
	TArray<T*> Found;
	UWidgetTree::ForWidgetAndChildren(Root, [&Found, &Predicate](UWidget* Widget)
	{
		if (T* Typed = Cast<T>(Widget); Typed && (!Predicate || Predicate(Typed)))
		{
			Found.Add(Typed);
		}
	});
	return Found;
}

// The kit button under Root whose label reads Label; null when there is none or several.
inline UEchoButton* FindButton(UWidget* Root, const char* Label)
{
	const TArray<UEchoButton*> Buttons = FindAll<UEchoButton>(Root, [Label](UEchoButton* Button) { return TextOf(Button->GetContent()) == Label; });
	return Buttons.Num() == 1 ? Buttons[0] : nullptr;
}

// Drawn on screen: visible itself and up every parent.
inline bool IsShown(const UWidget* Widget)
{
	for (; Widget; Widget = Widget->GetLayoutParent())
	{
		if (!Widget->IsVisible())
		{
			return false;
		}
	}
	return true;
}

inline ::testing::AssertionResult ColorNear(const FLinearColor& Actual, const FLinearColor& Expected, float Tolerance = 1e-4f)
{
	if (Actual.Equals(Expected, Tolerance))
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Actual << " expected " << Expected;
}

// The linear colour of sRGB hex text with its alpha replaced.
inline FLinearColor Hex(const TCHAR* Text, float Alpha)
{
	FLinearColor Color = HexToLinearColor(Text);
	Color.A = Alpha;
	return Color;
}
// The engine's rounded-box brush with these settings.
inline ::testing::AssertionResult IsRoundedBox(const FSlateBrush& Brush, const FLinearColor& Fill, float Radius, const FLinearColor& Outline, float Width)
{
	if (Brush.DrawAs != ESlateBrushDrawType::RoundedBox)
	{
		return ::testing::AssertionFailure() << "not a rounded box";
	}
	if (Brush.ImageSize != FVector2D(0.0, 0.0) || Brush.GetResourceObject())
	{
		return ::testing::AssertionFailure() << "an image size or a resource";
	}
	const FSlateBrushOutlineSettings& O = Brush.OutlineSettings;
	if (O.RoundingType != ESlateBrushRoundingType::FixedRadius || O.CornerRadii != FVector4(Radius, Radius, Radius, Radius))
	{
		return ::testing::AssertionFailure() << "corners " << O.CornerRadii.X << ", " << O.CornerRadii.Y << ", " << O.CornerRadii.Z << ", "
											 << O.CornerRadii.W << " expected " << Radius;
	}
	if (!Brush.TintColor.GetSpecifiedColor().Equals(Fill, 1e-5f))
	{
		return ::testing::AssertionFailure() << "fill " << Brush.TintColor.GetSpecifiedColor() << " expected " << Fill;
	}
	if (!O.Color.GetSpecifiedColor().Equals(Outline, 1e-5f) || O.Width != Width)
	{
		return ::testing::AssertionFailure() << "outline " << O.Color.GetSpecifiedColor() << " width " << O.Width << " expected " << Outline << " width "
											 << Width;
	}
	return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult IsText(const UWidget* Widget, const char* Text, int32 Size, const FLinearColor& Color, const char* Typeface, int32 Spacing)
{
	const UTextBlock* Block = Cast<UTextBlock>(Widget);
	if (!Block)
	{
		return ::testing::AssertionFailure() << "not a text block";
	}
	const FSlateFontInfo Font = Block->GetFont();
	if (TextOf(Block) != Text || Font.Size != static_cast<float>(Size) || Font.TypefaceFontName != FName(Typeface) || Font.LetterSpacing != Spacing)
	{
		return ::testing::AssertionFailure() << "\"" << TextOf(Block) << "\" at " << Font.Size << " " << Font.TypefaceFontName.ToString().ToUTF8() << " spacing "
											 << Font.LetterSpacing;
	}
	if (!Block->GetColorAndOpacity().GetSpecifiedColor().Equals(Color, 1e-5f))
	{
		return ::testing::AssertionFailure() << "colour " << Block->GetColorAndOpacity().GetSpecifiedColor() << " expected " << Color;
	}
	return ::testing::AssertionSuccess();
}
} // namespace MenuTest
