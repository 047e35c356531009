#!/usr/bin/env python3
"""Writes the seed corpus of each file-reader fuzzer under Fuzz/Seeds/<target>/.

The seeds are the shipped files under Content/ where they are small, cut-down copies of the
shipped image and sounds, and a few small files written here for what no shipped file shows
(a save game, a skinned mesh, a .gltf with an external buffer, other PNG kinds).

Standard library only; the output is byte-for-byte the same on every run.
Usage: python3 Fuzz/generate_seeds.py
"""

import base64
import json
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "Content", "Vantorel")
SEEDS = os.path.join(ROOT, "Fuzz", "Seeds")


def target(name):
	folder = os.path.join(SEEDS, name)
	shutil.rmtree(folder, ignore_errors=True)
	os.makedirs(folder)
	return folder


def write(folder, name, data):
	if isinstance(data, str):
		data = data.encode("utf-8")
	with open(os.path.join(folder, name), "wb") as out:
		out.write(data)


def copy(folder, relative):
	shutil.copyfile(os.path.join(CONTENT, relative), os.path.join(folder, os.path.basename(relative)))


# Save games: the game's class with every field, a save of every property kind, damaged ones.
def save_games():
	folder = target("SaveGameFuzz")

	def save(cls, properties):
		return json.dumps({"Format": "SaveGame", "Version": 1, "Class": cls, "Properties": properties}, indent="\t") + "\n"

	game = save("UVantorelSaveGame", {"UnlockedLevel": 12, "Best": {"1": {"Loops": 1, "Moves": 7}, "6": {"Loops": 2, "Moves": 19}}, "bMuted": True})
	write(folder, "game.sav", game)
	write(folder, "game-fresh.sav", save("UVantorelSaveGame", {"UnlockedLevel": 1, "Best": {}, "bMuted": False}))
	write(folder, "game-cut-short.sav", game[: len(game) // 2])
	write(folder, "game-level-as-text.sav", save("UVantorelSaveGame", {"UnlockedLevel": "four"}))
	write(folder, "every-kind.sav", save("UFuzzEverySave", {
		"bFlag": True, "Int8": -128, "UInt8": 255, "Int16": -32768, "UInt16": 65535, "Int32": -7, "UInt32": 4000000000,
		"Int64": -9000000000000, "UInt64": 18000000000000000000, "Float": 1.5, "Double": -2.25e100, "Letter": "z",
		"Text": "caf\u00e9", "Label": "Level 1", "Key": "Name_3", "Model": "Ghost", "Cue": 2, "Numbers": [1, 2, 3],
		"Rows": [["#S#", "E"], []], "Tags": ["a", "b"], "Maybe": None, "ByName": {"x": 1, "y": 2},
		"Best": {"3": {"Loops": 1, "Moves": 2}}, "ByLetter": {"a": "AB"}, "ByModel": {"Lit": 0.5, "Glow": 2},
		"Small": {"7": True}, "Vector": [1, 2, 3], "Vector2D": [0.5, -0.5], "Rotator": [0, 90, 0], "Color": [1, 0.5, 0.25, 1],
		"Cell": [3, -4], "Inner": {"Count": 2, "Names": ["n"], "Where": [1, 1, 1]}, "Inners": [{"Count": 1}, {"Where": None}],
		"Material": "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial", "Anything": None, "SaveClass": "UVantorelSaveGame",
	}))
	# What fuzzing found: numbers a value cannot hold (read as an infinity, then written as null).
	write(folder, "found-float-too-big.sav", save("UFuzzEverySave", {"Float": 1e39}))
	write(folder, "found-colour-too-big.sav", save("UFuzzEverySave", {"Color": [1e39, 0, 0, 1]}))
	write(folder, "found-cell-too-big.sav", save("UFuzzEverySave", {"Cell": [10000000000, 0]}))
	write(folder, "found-enum-number.sav", save("UFuzzEverySave", {"Model": 200}))


# Levels and materials: the shipped files as they are.
def levels():
	folder = target("LevelAssetFuzz")
	for number in (1, 6, 12):
		copy(folder, "Levels/DA_Level_%02d.json" % number)


def materials():
	folder = target("MaterialFuzz")
	for name in sorted(os.listdir(os.path.join(CONTENT, "Graybox"))):
		if name.endswith(".json"):
			copy(folder, "Graybox/" + name)
	write(folder, "found-shading-model-number.json", '{"Class": "Material", "ShadingModel": 200}\n')


# The shipped map, and one placing engine actors by every way a map can.
def maps():
	folder = target("MapFuzz")
	copy(folder, "Maps/Main.json")
	write(folder, "engine-actors.json", json.dumps({
		"GameMode": "AGameModeBase",
		"Actors": [
			{"Class": "ACameraActor", "Name": "View", "Location": [0, 0, 500], "Rotation": [-60, 0, 0], "Scale": [1, 1, 1]},
			{"Class": "AEchoIsoCamera", "Name": "Camera", "Properties": {"Pitch": -30, "Board": "Board"}},
			{"Class": "AEchoBoard", "Name": "Board", "Properties": {"Level": "/Game/Vantorel/Levels/DA_Level_06.DA_Level_06", "Camera": "Camera", "TileSize": 80}},
			{"Class": "AActor"},
		],
	}, indent="\t") + "\n")
	# What fuzzing found: a reference that is no asset path was reported twice.
	write(folder, "found-not-an-asset-path.json", json.dumps({
		"Actors": [{"Class": "AEchoBoard", "Name": "Board", "Properties": {"Level": "/Game/Vantorel/Levels/DA_Level_06.DA_Level_12"}}],
	}, indent="\t") + "\n")


# PNG: the logo cut down, and the other colour kinds and interlacing.
def png_chunk(kind, body):
	return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, palette=None, interlaced=False):
	header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
	out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
	if palette:
		out += png_chunk(b"PLTE", palette)
	raw = b"".join(b"\x00" + row for row in rows)
	return out + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")


def read_png_rgba(path):
	with open(path, "rb") as source:
		data = source.read()
	offset, chunks, header = 8, b"", None
	while offset < len(data):
		length, kind = struct.unpack(">I4s", data[offset:offset + 8])
		body = data[offset + 8:offset + 8 + length]
		if kind == b"IHDR":
			header = struct.unpack(">IIBBBBB", body)
		elif kind == b"IDAT":
			chunks += body
		offset += 12 + length
	width, height, depth, colour_type, _, _, interlace = header
	assert depth == 8 and colour_type == 6 and interlace == 0, "the logo is 8-bit RGBA, not interlaced"
	raw = zlib.decompress(chunks)
	stride, rows, previous = width * 4, [], bytearray(width * 4)
	for y in range(height):
		kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
		for x in range(stride):
			left = line[x - 4] if x >= 4 else 0
			up = previous[x]
			corner = previous[x - 4] if x >= 4 else 0
			if kind == 1:
				line[x] = (line[x] + left) & 255
			elif kind == 2:
				line[x] = (line[x] + up) & 255
			elif kind == 3:
				line[x] = (line[x] + (left + up) // 2) & 255
			elif kind == 4:
				guess = left + up - corner
				best = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))[2]
				line[x] = (line[x] + best) & 255
		rows.append(bytes(line))
		previous = line
	return width, height, rows


def adam7(rows, width, height, channels):
	"""The rows of each Adam7 pass in turn (the encoder then filters and joins them)."""
	out = []
	for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
		for y in range(y0, height, dy):
			line = b"".join(rows[y][x * channels:(x + 1) * channels] for x in range(x0, width, dx))
			if line:
				out.append(line)
	return out


def textures():
	folder = target("TextureFuzz")
	width, height, rows = read_png_rgba(os.path.join(CONTENT, "UI", "T_Logo.png"))
	small_w, small_h = 32, 14
	pixels = [[rows[y * height // small_h][(x * width // small_w) * 4:(x * width // small_w) * 4 + 4] for x in range(small_w)] for y in range(small_h)]
	write(folder, "logo-rgba.png", png(small_w, small_h, 6, 8, [b"".join(row) for row in pixels]))
	write(folder, "logo-grey.png", png(small_w, small_h, 0, 8, [bytes(p[1] for p in row) for row in pixels]))
	write(folder, "logo-rgb16.png", png(small_w, small_h, 2, 16, [b"".join(bytes([p[0], p[0], p[1], p[1], p[2], p[2]]) for p in row) for row in pixels]))
	palette = bytes([0, 0, 0, 255, 255, 255, 168, 236, 255, 11, 14, 26])
	write(folder, "logo-palette.png", png(small_w, small_h, 3, 8, [bytes(p[3] * 3 // 256 for p in row) for row in pixels], palette))
	write(folder, "logo-interlaced.png", png(13, 7, 6, 8, adam7([b"".join(row[:13]) for row in pixels[:7]], 13, 7, 4), interlaced=True))
	# What fuzzing found: a last chunk claiming 1.3 GB, for which the decoder asked for 2 GiB.
	write(folder, "found-inflates-forever.png", bytes.fromhex(
		"89504e470d0a1a0a0000000d49484452000000200000000e08000000006bb7416e00000050494441547"
		"8dacd8e310ac0300c03fdff6f0ae2924974f0dcca494ba7a45388850432" "87b1d90e83f1088894e28c504279fb0188021e60a5364c939f0b70b837b702b5"
		"17b0d90f67414d413f00a947e2ddb60ab800ca2cebe84d071c5049444154" "78da4e44ae426082"))
	write(folder, "found-chunk-past-the-end.png", bytes.fromhex(
		"89504e470d0a1a0a0000000d49484452000000200000000e08000000006bb7416e000000504944415478dacd8e310ac0300c03fdff6f0ae2924974f0dcca494ba7a4"
		"538885043287b1d90e83f1088894e28c504279fb0188021e60a5364c939f0b70b837b702b517b0d90f67414d413f008947e2ddb60ab800ca2cebe84d071c50494441"
		"54784e44ae426082"))


# WAV: the start of a shipped sound, mono and made stereo.
def sounds():
	folder = target("SoundFuzz")
	with open(os.path.join(CONTENT, "Audio", "SW_Move.wav"), "rb") as source:
		data = source.read()
	channels, rate = struct.unpack("<HI", data[22:28])
	samples = data[data.index(b"data") + 8:][:400]

	def wav(channel_count, body, extra=b""):
		fmt = struct.pack("<HHIIHH", 1, channel_count, rate, rate * 2 * channel_count, 2 * channel_count, 16)
		chunks = extra + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(body)) + body
		return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks

	assert channels == 1
	write(folder, "move-mono.wav", wav(1, samples))
	stereo = b"".join(samples[i:i + 2] * 2 for i in range(0, len(samples), 2))
	write(folder, "move-stereo.wav", wav(2, stereo, b"LIST" + struct.pack("<I", 5) + b"INFOx\x00"))


# glTF: a shipped box, a skinned two-bone strip and a .gltf with an external buffer.
def meshes():
	folder = target("MeshFuzz")
	copy(folder, "Graybox/SM_BevelCube.glb")

	positions = struct.pack("<12f", 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0)
	normals = struct.pack("<12f", *([0, 0, 1] * 4))
	joints = struct.pack("<16B", 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
	weights = struct.pack("<16f", 1, 0, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
	indices = struct.pack("<6H", 0, 1, 2, 2, 1, 3)
	inverse = struct.pack("<32f", *([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] + [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5, 0, 1]))
	parts = [positions, normals, joints, weights, indices, inverse]
	views, offset = [], 0
	for part in parts:
		views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(part)})
		offset += len(part)
	blob = b"".join(parts)
	skinned = {
		"asset": {"version": "2.0"},
		"scene": 0,
		"scenes": [{"nodes": [0, 1]}],
		"nodes": [{"name": "Strip", "mesh": 0, "skin": 0}, {"name": "root", "children": [2]}, {"name": "tip", "translation": [0, 0.5, 0], "rotation": [0, 0, 0.3826834, 0.9238795]}],
		"skins": [{"joints": [1, 2], "inverseBindMatrices": 5}],
		"meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3}, "indices": 4, "material": 0}]}],
		"materials": [{"name": "Skin"}],
		"accessors": [
			{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
			{"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
			{"bufferView": 2, "componentType": 5121, "count": 4, "type": "VEC4"},
			{"bufferView": 3, "componentType": 5126, "count": 4, "type": "VEC4"},
			{"bufferView": 4, "componentType": 5123, "count": 6, "type": "SCALAR"},
			{"bufferView": 5, "componentType": 5126, "count": 2, "type": "MAT4"},
		],
		"bufferViews": views,
		"buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode("ascii")}],
	}
	write(folder, "skinned-strip.gltf", json.dumps(skinned, indent="\t") + "\n")

	# The fuzzer writes this buffer beside the file: three positions, then three indices.
	external = {
		"asset": {"version": "2.0"},
		"nodes": [{"mesh": 0, "scale": [2, 2, 2]}],
		"meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "mode": 4}]}],
		"accessors": [
			{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
			{"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
		],
		"bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
		"buffers": [{"byteLength": 42, "uri": "buffer.bin"}],
	}
	write(folder, "external-buffer.gltf", json.dumps(external, indent="\t") + "\n")

	# What fuzzing found: a normal given as NaN reached the mesh.
	blob = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<9f", float("nan"), 0, 1, 0, 0, 1, 0, 0, 1) + struct.pack("<3H", 0, 1, 2)
	nan_normal = {
		"asset": {"version": "2.0"},
		"meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}],
		"accessors": [
			{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
			{"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
			{"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"},
		],
		"bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36}, {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
		"buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode("ascii")}],
	}
	write(folder, "found-nan-normal.gltf", json.dumps(nan_normal, indent="\t") + "\n")


def main():
	save_games()
	levels()
	materials()
	maps()
	textures()
	sounds()
	meshes()
	return 0


if __name__ == "__main__":
	sys.exit(main())
