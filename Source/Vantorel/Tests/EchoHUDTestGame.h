#pragma once

// Shared by the HUD and pointer tests: the shipped game on its real map, headless or in an
// offscreen window that real SDL finger, mouse and key events are pushed through, with its own
// save folder, echo.TouchUI set for its life, and the HUD's draw calls recorded every frame as the
// renderer would draw them.

#include <epoxy/gl.h>

#include "PlatformWindow.h"

#include "Blueprint/WidgetTree.h"
#include "Canvas/CanvasRenderer.h"
#include "Components/TextBlock.h"
#include "EchoBoard.h"
#include "EchoButton.h"
#include "EchoFigure.h"
#include "EchoGameMode.h"
#include "EchoHUD.h"
#include "EchoIsoCamera.h"
#include "EchoLevelAsset.h"
#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoSubsystem.h"
#include "Engine/Canvas.h"
#include "Engine/CanvasTypes.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/PlayerInput.h"
#include "HAL/IConsoleManager.h"
#include "Rendering/SceneRenderer.h"
#include "ShippedContent.h"
#include "Slate/ViewportWidgets.h"
#include "UObject/UObjectArray.h"
#include "VantorelSaveGame.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace HUDTest
{
namespace fs = std::filesystem;

constexpr float FrameTime = 1.f / 60.f;

// The linear colour of sRGB hex text with its alpha replaced, as the HUD makes its colours.
inline FLinearColor Hex(const TCHAR* Text, float Alpha)
{
	FLinearColor Color = HexToLinearColor(Text);
	Color.A = Alpha;
	return Color;
}

inline ::testing::AssertionResult ColorIs(const FLinearColor& Actual, const FLinearColor& Expected)
{
	if (Actual.Equals(Expected, 1e-5f))
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << Actual << " expected " << Expected;
}

inline ::testing::AssertionResult PointNear(const FVector2D& Actual, const FVector2D& Expected, double Tolerance = 1e-3)
{
	if (FVector2D::Distance(Actual, Expected) <= Tolerance)
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "(" << Actual.X << ", " << Actual.Y << ") expected (" << Expected.X << ", " << Expected.Y << ")";
}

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

// Sets echo.TouchUI; the scope puts 0 back.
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

struct FHUDGameOptions
{
	bool bShowTitle = false;
	FIntPoint ViewportSize = FIntPoint(1280, 720);
	// An offscreen window whose SDL events reach the game.
	bool bWindow = false;
	// With the window: the frames DrawFrame asks for are drawn (scene, HUD, widgets) as the
	// launcher draws them, for screenshots.
	bool bRender = false;
	bool bTouchUI = false;
	// Above 0: the save unlocks levels up to this one before the game starts.
	int32 UnlockedLevel = 0;
};

// The game on its real map after its first two frames (the first screen shown and laid out).
class FHUDGame
{
public:
	explicit FHUDGame(const FHUDGameOptions& InOptions = FHUDGameOptions()) : Options(InOptions), SaveFolder("vantorel-hud-save")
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
		Content.emplace();
		ResetLevelCountForTests();
		setenv("VANTOREL_SAVE_DIR", SaveFolder.Path.string().c_str(), 1);
		TouchUI.emplace(Options.bTouchUI);
		// The map names these classes; naming them here links them into the test.
		AEchoGameMode::StaticClass();
		AEchoBoard::StaticClass();
		AEchoIsoCamera::StaticClass();
		if (Options.UnlockedLevel > 0)
		{
			UVantorelSaveGame* Save = NewObject<UVantorelSaveGame>();
			Save->UnlockedLevel = Options.UnlockedLevel;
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
			HUD = Cast<AEchoHUD>(Controller->GetHUD());
		}
		if (Window.IsOpen())
		{
			Engine->BeginFrameHooks.Add([this](UGameEngine& Frame, float) { Window.PumpEvents(Frame); });
			Engine->EndFrameHooks.Add([this](UGameEngine& Frame, float)
			{
				const FIntPoint DrawSize = Window.GetDrawableSize();
				if (!Options.bRender || !bDrawThisFrame)
				{
					// The HUD's part of the frame without GL: its draw calls and view rectangle.
					RecordHUDCanvas(Frame, DrawSize, LastCanvas);
					return;
				}
				if (!SceneRenderer)
				{
					SceneRenderer = std::make_unique<FSceneRenderer>();
				}
				if (!SceneRenderer->IsReady() || !SceneRenderer->Render(Frame, DrawSize))
				{
					Window.Clear(GetWindowClearColor());
				}
				RenderHUDCanvas(Frame, DrawSize);
				RenderViewportWidgets(Frame, DrawSize);
				LastCanvas = GetLastHUDCanvas();
				bDrawThisFrame = false;
			});
		}
		Frames(2);
	}
	~FHUDGame()
	{
		if (Engine)
		{
			Engine->BeginFrameHooks.Empty();
			Engine->EndFrameHooks.Empty();
			Engine->Shutdown();
			Engine->MarkAsGarbage();
			CollectGarbage();
		}
		// The GL objects of this window's context go with it.
		SceneRenderer.reset();
		if (Options.bRender && Window.IsOpen())
		{
			ReleaseHUDCanvasRenderer();
		}
		unsetenv("VANTOREL_SAVE_DIR");
		TouchUI.reset();
		Content.reset();
		ResetLevelCountForTests();
		Window.Close();
	}
	FHUDGame(const FHUDGame&) = delete;
	FHUDGame& operator=(const FHUDGame&) = delete;

	// Empty when the game runs; else why it cannot (the test should skip).
	const std::string& GetSkipReason() const { return SkipReason; }
	bool IsRunning() const { return bStarted && Controller && Input && Echo && HUD; }

	void Frames(int32 Count, float DeltaSeconds = FrameTime)
	{
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Engine->Tick(DeltaSeconds);
		}
	}
	// Frames covering Seconds of game time.
	void Seconds(float Duration, float DeltaSeconds = FrameTime) { Frames(static_cast<int32>(std::lround(Duration / DeltaSeconds)), DeltaSeconds); }

	// One HUD frame of a view of Size, recorded headless.
	const FCanvas& Record(FIntPoint Size)
	{
		EXPECT_TRUE(RecordHUDCanvas(*Engine, Size, LastCanvas));
		return LastCanvas;
	}
	// The draw calls of the last frame the window recorded (or of the last Record).
	const TArray<FCanvasDrawCommand>& Commands() const { return LastCanvas.GetCommands(); }

	AEchoIsoCamera* Camera() const { return Cast<AEchoIsoCamera>(Controller->GetViewTarget()); }
	FEchoTouchLayout Layout() const { return Controller->GetTouchLayout(); }
	int32 ActionCount() const { return Echo->Run.Actions.Num(); }
	EEchoAction LastAction() const { return Echo->Run.Actions.Num() > 0 ? Echo->Run.Actions.Last() : EEchoAction::Wait; }

	// --- Real SDL events through the window -------------------------------------------------

	static void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1); }
	// A finger event at a point in window pixels (SDL carries it as a fraction of the window).
	void PushFinger(Uint32 Type, SDL_FingerID Finger, const FVector2D& Pixel) const
	{
		const FIntPoint Size = Window.GetDrawableSize();
		SDL_Event Event = {};
		Event.type = Type;
		Event.tfinger.touchId = 3;
		Event.tfinger.fingerId = Finger;
		Event.tfinger.x = static_cast<float>(Pixel.X / Size.X);
		Event.tfinger.y = static_cast<float>(Pixel.Y / Size.Y);
		Push(Event);
	}
	// Each of these pushes one event and runs one frame.
	void FingerDown(SDL_FingerID Finger, const FVector2D& Pixel)
	{
		PushFinger(SDL_FINGERDOWN, Finger, Pixel);
		Frames(1);
	}
	void FingerMove(SDL_FingerID Finger, const FVector2D& Pixel)
	{
		PushFinger(SDL_FINGERMOTION, Finger, Pixel);
		Frames(1);
	}
	void FingerUp(SDL_FingerID Finger, const FVector2D& Pixel)
	{
		PushFinger(SDL_FINGERUP, Finger, Pixel);
		Frames(1);
	}
	static void PushMotion(const FVector2D& Pixel)
	{
		SDL_Event Event = {};
		Event.type = SDL_MOUSEMOTION;
		Event.motion.x = static_cast<int32>(std::lround(Pixel.X));
		Event.motion.y = static_cast<int32>(std::lround(Pixel.Y));
		Push(Event);
	}
	static void PushButton(uint8 Button, bool bDown, const FVector2D& Pixel)
	{
		SDL_Event Event = {};
		Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
		Event.button.button = Button;
		Event.button.x = static_cast<int32>(std::lround(Pixel.X));
		Event.button.y = static_cast<int32>(std::lround(Pixel.Y));
		Push(Event);
	}
	// The mouse moves there and the button goes down or up, then one frame.
	void MouseDown(const FVector2D& Pixel, uint8 Button = SDL_BUTTON_LEFT)
	{
		PushMotion(Pixel);
		PushButton(Button, true, Pixel);
		Frames(1);
	}
	void MouseMove(const FVector2D& Pixel)
	{
		PushMotion(Pixel);
		Frames(1);
	}
	void MouseUp(const FVector2D& Pixel, uint8 Button = SDL_BUTTON_LEFT)
	{
		PushMotion(Pixel);
		PushButton(Button, false, Pixel);
		Frames(1);
	}
	// A key down for a frame and up for the next.
	void PressKey(SDL_Scancode Scancode)
	{
		SDL_Event Event = {};
		Event.type = SDL_KEYDOWN;
		Event.key.keysym.scancode = Scancode;
		Push(Event);
		Frames(1);
		Event.type = SDL_KEYUP;
		Push(Event);
		Frames(1);
	}

	// Runs one frame drawn as the player sees it (bRender) and reads it back; saved as
	// HUDShots/<Name>.png beside the test binary.
	bool Capture(const std::string& Name, TArray<uint8>& OutPixels, FIntPoint& OutSize)
	{
		bDrawThisFrame = true;
		Frames(1);
		if (!Window.ReadBackBuffer(OutPixels, OutSize))
		{
			return false;
		}
		std::error_code NoExe;
		const fs::path Exe = fs::read_symlink("/proc/self/exe", NoExe);
		const fs::path Folder = (NoExe ? fs::current_path() : Exe.parent_path()) / "HUDShots";
		fs::create_directories(Folder);
		return WritePNG(FString::FromUTF8((Folder / (Name + ".png")).string()), OutSize, OutPixels);
	}

	FHUDGameOptions Options;
	FPlatformWindow Window;
	std::string SkipReason;
	std::optional<FShippedContentScope> Content;
	std::optional<FTouchUIScope> TouchUI;
	FTempFolder SaveFolder;
	std::unique_ptr<FSceneRenderer> SceneRenderer;
	UGameEngine* Engine = nullptr;
	AEchoPlayerController* Controller = nullptr;
	UPlayerInput* Input = nullptr;
	UEchoSubsystem* Echo = nullptr;
	AEchoHUD* HUD = nullptr;
	FCanvas LastCanvas;
	bool bStarted = false;
	bool bDrawThisFrame = false;
};

// The kit button under the menu whose label reads Label, or null.
inline UEchoButton* FindMenuButton(UEchoMenuWidget* Menu, const FString& Label)
{
	UEchoButton* Found = nullptr;
	if (!Menu || !Menu->WidgetTree)
	{
		return nullptr;
	}
	UWidgetTree::ForWidgetAndChildren(Menu->WidgetTree->RootWidget, [&Found, &Label](UWidget* Widget)
	{
		UEchoButton* Button = Cast<UEchoButton>(Widget);
		const UTextBlock* Text = Button ? Cast<UTextBlock>(Button->GetContent()) : nullptr;
		if (Text && Text->GetText().ToString() == Label && Button->GetCachedGeometry().GetLocalSize().X > 0.0)
		{
			Found = Button;
		}
	});
	return Found;
}

// The centre of a widget where the last layout put it, in window pixels.
inline FVector2D CentreOf(const UWidget* Widget)
{
	const FGeometry& Geometry = Widget->GetCachedGeometry();
	return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
}
} // namespace HUDTest
