#include <epoxy/gl.h>

#include "PlatformWindow.h"

#include "Engine/GameEngine.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <cstring>

FPlatformWindow::~FPlatformWindow()
{
	Close();
}

bool FPlatformWindow::Open(const FPlatformWindowSettings& Settings, FString& OutError)
{
	Close();
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		OutError = FString::Printf(TEXT("SDL video did not start: %s"), *FString::FromUTF8(SDL_GetError()));
		return false;
	}
	bVideoStarted = true;

	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

	Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
	if (Settings.bFullscreen)
	{
		Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
	}
	const int Width = Settings.Size.X > 0 ? Settings.Size.X : 1280;
	const int Height = Settings.Size.Y > 0 ? Settings.Size.Y : 720;
	Window = SDL_CreateWindow("Vantorel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
	if (!Window)
	{
		OutError = FString::Printf(TEXT("the window could not be made: %s"), *FString::FromUTF8(SDL_GetError()));
		Close();
		return false;
	}
	Context = SDL_GL_CreateContext(Window);
	if (!Context)
	{
		OutError = FString::Printf(TEXT("no OpenGL 3.3 core context: %s"), *FString::FromUTF8(SDL_GetError()));
		Close();
		return false;
	}
	if (SDL_GL_MakeCurrent(Window, static_cast<SDL_GLContext>(Context)) != 0)
	{
		OutError = FString::Printf(TEXT("the OpenGL context could not be made current: %s"), *FString::FromUTF8(SDL_GetError()));
		Close();
		return false;
	}
	if (epoxy_gl_version() < 33)
	{
		OutError = FString::Printf(TEXT("OpenGL 3.3 is needed, the context has %d.%d"), epoxy_gl_version() / 10, epoxy_gl_version() % 10);
		Close();
		return false;
	}
	// Adaptive vsync first, then plain vsync; no vsync is fine too.
	if (SDL_GL_SetSwapInterval(-1) != 0)
	{
		SDL_GL_SetSwapInterval(1);
	}
	Input = FPlatformInputState();
	Input.bHasFocus = (SDL_GetWindowFlags(Window) & SDL_WINDOW_INPUT_FOCUS) != 0;
	return true;
}

void FPlatformWindow::Close()
{
	if (Context)
	{
		SDL_GL_MakeCurrent(Window, nullptr);
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(Context));
		Context = nullptr;
	}
	if (Window)
	{
		SDL_DestroyWindow(Window);
		Window = nullptr;
	}
	if (bVideoStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		bVideoStarted = false;
	}
}

FIntPoint FPlatformWindow::GetDrawableSize() const
{
	if (!Window)
	{
		return FIntPoint(0, 0);
	}
	int Width = 0;
	int Height = 0;
	SDL_GL_GetDrawableSize(Window, &Width, &Height);
	return FIntPoint(Width, Height);
}

void FPlatformWindow::PumpEvents(UGameEngine& Engine)
{
	Input.WheelDelta = FVector2D(0.0, 0.0);
	SDL_Event Event;
	while (SDL_PollEvent(&Event))
	{
		HandleEvent(Event, Engine);
	}
}

void FPlatformWindow::HandleEvent(const SDL_Event& Event, UGameEngine& Engine)
{
	switch (Event.type)
	{
	case SDL_QUIT:
		Engine.RequestQuit();
		break;
	case SDL_WINDOWEVENT:
		switch (Event.window.event)
		{
		case SDL_WINDOWEVENT_CLOSE:
			Engine.RequestQuit();
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
		case SDL_WINDOWEVENT_RESIZED:
		{
			// The window size is in screen units; the viewport follows the back buffer.
			const FIntPoint NewSize = GetDrawableSize();
			if (NewSize.X > 0 && NewSize.Y > 0 && NewSize != Engine.GetViewport().GetSizeXY())
			{
				Engine.GetViewport().Resize(NewSize);
			}
			break;
		}
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			Input.bHasFocus = true;
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			// Keys released while away never send their key-up.
			Input.bHasFocus = false;
			std::memset(Input.bKeyDown, 0, sizeof(Input.bKeyDown));
			Input.MouseButtons = 0;
			break;
		default:
			break;
		}
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		if (Event.key.keysym.scancode >= 0 && Event.key.keysym.scancode < FPlatformInputState::NumKeys)
		{
			Input.bKeyDown[Event.key.keysym.scancode] = Event.type == SDL_KEYDOWN;
		}
		break;
	case SDL_MOUSEMOTION:
		Input.MousePosition = FVector2D(Event.motion.x, Event.motion.y);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		Input.MousePosition = FVector2D(Event.button.x, Event.button.y);
		if (Event.button.button >= 1 && Event.button.button <= 32)
		{
			const uint32 Bit = 1u << (Event.button.button - 1);
			Input.MouseButtons = Event.type == SDL_MOUSEBUTTONDOWN ? (Input.MouseButtons | Bit) : (Input.MouseButtons & ~Bit);
		}
		break;
	case SDL_MOUSEWHEEL:
	{
		const float Sign = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
		Input.WheelDelta.X += Sign * Event.wheel.preciseX;
		Input.WheelDelta.Y += Sign * Event.wheel.preciseY;
		break;
	}
	default:
		break;
	}
}

void FPlatformWindow::Clear(const FLinearColor& LinearColor)
{
	if (!Context)
	{
		return;
	}
	// The back buffer holds sRGB-encoded values, so the colour is encoded before it is written.
	const FColor Encoded = LinearColor.ToFColorSRGB();
	const FIntPoint Size = GetDrawableSize();
	glViewport(0, 0, Size.X, Size.Y);
	glClearColor(Encoded.R / 255.f, Encoded.G / 255.f, Encoded.B / 255.f, Encoded.A / 255.f);
	glClearDepth(1.0);
	glClearStencil(0);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool FPlatformWindow::ReadBackBuffer(TArray<uint8>& OutPixels, FIntPoint& OutSize) const
{
	OutSize = GetDrawableSize();
	if (!Context || OutSize.X <= 0 || OutSize.Y <= 0)
	{
		return false;
	}
	const int32 RowBytes = OutSize.X * 4;
	TArray<uint8> BottomUp;
	BottomUp.SetNum(RowBytes * OutSize.Y);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, OutSize.X, OutSize.Y, GL_RGBA, GL_UNSIGNED_BYTE, BottomUp.GetData());
	if (glGetError() != GL_NO_ERROR)
	{
		return false;
	}
	// GL's first row is the bottom one. What is shown is opaque, whatever alpha the buffer keeps.
	OutPixels.SetNum(RowBytes * OutSize.Y);
	for (int32 Row = 0; Row < OutSize.Y; ++Row)
	{
		uint8* Out = OutPixels.GetData() + Row * RowBytes;
		std::memcpy(Out, BottomUp.GetData() + (OutSize.Y - 1 - Row) * RowBytes, RowBytes);
		for (int32 X = 0; X < OutSize.X; ++X)
		{
			Out[X * 4 + 3] = 255;
		}
	}
	return true;
}

void FPlatformWindow::Swap()
{
	if (Window && Context)
	{
		SDL_GL_SwapWindow(Window);
	}
}

bool WritePNG(const FString& Path, FIntPoint Size, const TArray<uint8>& Pixels)
{
	if (Size.X <= 0 || Size.Y <= 0 || Pixels.Num() != Size.X * Size.Y * 4)
	{
		return false;
	}
	return stbi_write_png(Path.ToUTF8().c_str(), Size.X, Size.Y, 4, Pixels.GetData(), Size.X * 4) != 0;
}

FLinearColor GetWindowClearColor()
{
	return FLinearColor(0.02f, 0.03f, 0.05f, 1.f);
}
