/*
 * Turns a map path into a JSON file below the content directory and builds the actors it describes
 * in a given world. Loading runs in three passes: every entry is checked and spawned deferred,
 * then properties are imported, and only then is spawning finished. The order lets a property
 * refer to an actor listed later in the file. Problems in the path, the file or an entry are
 * reported and end the load with false.
 */
#include "Engine/MapLoader.h"

#include "Engine/World.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/PropertyJson.h"

#include <fstream>
#include <sstream>

namespace
{
using FJson = nlohmann::ordered_json;

// "/Game/Vantorel/Maps/Main.Main" -> <content>/Vantorel/Maps/Main.json
bool MapFileFor(const FString& MapPath, FString& OutFile)
{
	const FString Prefix(TEXT("/Game/"));
	if (!MapPath.StartsWith(Prefix, ESearchCase::CaseSensitive))
	{
		return false;
	}
	FString Package = MapPath.RightChop(Prefix.Len());
	int32 Dot = INDEX_NONE;
	if (Package.FindChar(u'.', Dot))
	{
		Package = Package.Left(Dot);
	}
	// The package becomes part of a file name, so parent steps, backslashes and a leading slash
	// are refused, as is an empty package such as the one left by "/Game/.Main".
	if (Package.IsEmpty() || Package.Contains(FString(TEXT(".."))) || Package.Contains(FString(TEXT("\\"))) || Package.StartsWith(FString(TEXT("/"))))
	{
		return false;
	}
	OutFile = GetContentDir() / Package + TEXT(".json");
	return true;
}

bool ReadVector(const FJson& Actor, const char* Key, FVector& Out, FString& OutError)
{
	// An absent key counts as success and leaves Out untouched, so the caller must put the default
	// there first.
	if (!Actor.contains(Key))
	{
		return true;
	}
	const FJson& Value = Actor[Key];
	if (!Value.is_array() || Value.size() != 3 || !Value[0].is_number() || !Value[1].is_number() || !Value[2].is_number())
	{
		OutError = FString::Printf(TEXT("\"%s\" must be an array of three numbers"), Key);
		return false;
	}
	Out = FVector(Value[0].get<double>(), Value[1].get<double>(), Value[2].get<double>());
	return true;
}

// Carries one spawned actor from the first pass to the later ones. Properties points into the
// parsed JSON document and is valid only while that document lives unchanged; null means the entry
// had none.
struct FPlacedActor
{
	AActor* Actor = nullptr;
	FTransform Transform;
	const FJson* Properties = nullptr;
	FString Name;
};
} // namespace

bool LoadMap(UWorld* World, const FString& MapPath, FMapDescription& OutDescription)
{
	FString File;
	if (!World || !MapFileFor(MapPath, File))
	{
		EngineReport(FString::Printf(TEXT("Map %s: not a map path under /Game/"), *MapPath));
		return false;
	}
	std::ifstream Stream(File.ToUTF8(), std::ios::binary);
	if (!Stream)
	{
		EngineReport(FString::Printf(TEXT("Map %s: cannot open %s"), *MapPath, *File));
		return false;
	}
	std::stringstream Buffer;
	Buffer << Stream.rdbuf();
	// The last argument turns exceptions off, so malformed text gives a discarded value, which is
	// tested below.
	const FJson Map = FJson::parse(Buffer.str(), nullptr, false);
	auto Fail = [&](const FString& Why) {
		EngineReport(FString::Printf(TEXT("Map %s: %s"), *File, *Why));
		return false;
	};
	if (Map.is_discarded() || !Map.is_object())
	{
		return Fail(FString(TEXT("not a JSON object")));
	}
	if (Map.contains("GameMode"))
	{
		if (!Map["GameMode"].is_string())
		{
			return Fail(FString(TEXT("\"GameMode\" must be a class name")));
		}
		// This is written before the actors are looked at, so OutDescription may have changed even
		// when the load returns false.
		OutDescription.GameModeClass = FString::FromUTF8(Map["GameMode"].get<std::string>());
	}
	// A map without an actor list is valid and simply spawns nothing.
	if (!Map.contains("Actors"))
	{
		return true;
	}
	if (!Map["Actors"].is_array())
	{
		return Fail(FString(TEXT("\"Actors\" must be an array")));
	}

	// Construct everything first so properties can refer to any actor of the map.
	TArray<FPlacedActor> Placed;
	for (size_t Index = 0; Index < Map["Actors"].size(); ++Index)
	{
		const FJson& Entry = Map["Actors"][Index];
		const FString Where = FString::Printf(TEXT("actor %d"), static_cast<int32>(Index));
		if (!Entry.is_object() || !Entry.contains("Class") || !Entry["Class"].is_string())
		{
			return Fail(Where + TEXT(": needs a \"Class\""));
		}
		const FString ClassName = FString::FromUTF8(Entry["Class"].get<std::string>());
		UClass* Class = UClass::FindClass(ClassName);
		if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->IsAbstract())
		{
			return Fail(Where + FString::Printf(TEXT(": \"%s\" is not an actor class"), *ClassName));
		}
		FVector Location = FVector::ZeroVector;
		FVector RotationValues = FVector::ZeroVector;
		// Scale defaults to one while the other two default to zero, so an entry with only a class
		// is placed unscaled at the origin.
		FVector Scale = FVector::OneVector;
		FString Error;
		if (!ReadVector(Entry, "Location", Location, Error) || !ReadVector(Entry, "Rotation", RotationValues, Error) || !ReadVector(Entry, "Scale", Scale, Error))
		{
			return Fail(Where + TEXT(": ") + Error);
		}
		FPlacedActor Actor;
		if (Entry.contains("Name"))
		{
			if (!Entry["Name"].is_string())
			{
				return Fail(Where + TEXT(": \"Name\" must be a string"));
			}
			Actor.Name = FString::FromUTF8(Entry["Name"].get<std::string>());
		}
		Actor.Transform = FTransform(FRotator(RotationValues.X, RotationValues.Y, RotationValues.Z), Location, Scale);
		// Deferred spawning gives an object that others can already point to, while its completion
		// waits for FinishSpawning in the last pass.
		Actor.Actor = World->SpawnActorDeferred<AActor>(Class, Actor.Transform);
		if (!Actor.Actor)
		{
			return Fail(Where + TEXT(": could not be spawned"));
		}
		if (Entry.contains("Properties"))
		{
			Actor.Properties = &Entry["Properties"];
		}
		Placed.Add(Actor);
	}

	FPropertyImportContext Context;
	Context.SourceName = File;
	// Actors of this map are tried before assets. The match is case-sensitive and must also fit
	// the expected class; with duplicate names, the first fitting actor in file order wins.
	// Unnamed actors are skipped, so no reference can reach them by this route.
	Context.ResolveObject = [&Placed](const FString& Reference, UClass* Expected) -> UObject* {
		for (const FPlacedActor& Actor : Placed)
		{
			if (!Actor.Name.IsEmpty() && Actor.Name.Equals(Reference, ESearchCase::CaseSensitive) && Actor.Actor->IsA(Expected))
			{
				return Actor.Actor;
			}
		}
		// Quiet: a missing asset is reported once, as this map's error.
		return StaticLoadObject(Expected, nullptr, *Reference, nullptr, LOAD_NoWarn | LOAD_Quiet);
	};
	for (const FPlacedActor& Actor : Placed)
	{
		// The first actor whose import fails ends the load, after the errors gathered in the
		// context are reported under its map name or, failing that, its object name.
		if (Actor.Properties && !ImportObjectProperties(Actor.Actor, *Actor.Properties, Context))
		{
			for (const FString& Error : Context.Errors)
			{
				EngineReport(FString::Printf(TEXT("Map %s: %s: %s"), *File, Actor.Name.IsEmpty() ? *Actor.Actor->GetName() : *Actor.Name, *Error));
			}
			return false;
		}
	}
	// This needs its own loop: finishing inside the import loop would complete early actors while
	// later ones still lacked their properties.
	for (const FPlacedActor& Actor : Placed)
	{
		Actor.Actor->FinishSpawning(Actor.Transform);
	}
	return true;
}
