#pragma once

#include "CoreMinimal.h"

class UWorld;

// A map is a JSON file under Content/ naming the game mode and the actors to place:
//   {
//     "GameMode": "AEchoGameMode",
//     "Actors": [
//       { "Class": "AEchoIsoCamera", "Name": "Camera", "Location": [0, 0, 0], "Rotation": [0, 0, 0],
//         "Properties": { "Pitch": -45 } },
//       { "Class": "AEchoBoard", "Name": "Board",
//         "Properties": { "Level": "/Game/Vantorel/Levels/DA_Level_01.DA_Level_01", "Camera": "Camera" } }
//     ]
//   }
// "Location", "Rotation" (pitch, yaw, roll) and "Scale" are optional. An object reference in the
// properties names another actor of the map or an asset path; the asset is loaded quietly, so a
// missing one is reported once, as this map's error. Every actor is constructed first,
// then the properties are set, then each finishes spawning in file order (OnConstruction);
// BeginPlay comes when the world begins play.
struct FMapDescription
{
	FString GameModeClass;
};

// Places the map's actors in World. False, with the file and reason on stderr, when the file is
// missing or malformed; actors placed before an error stay.
bool LoadMap(UWorld* World, const FString& MapPath, FMapDescription& OutDescription);
