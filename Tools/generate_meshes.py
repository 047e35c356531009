#!/usr/bin/env python3
"""Writes the graybox box meshes as binary glTF (.glb) under Content/Vantorel/Graybox.

SM_BevelCube: 100 x 100 x 100 centred on its pivot, rounded edges.
Rounded/SM_RB_<x>x<y>x<z>: a box of that many units, centred, rounded edges, used at scale 1.

Geometry is built in engine space (X forward, Y right, Z up, centimetres; a triangle (A, B, C)
faces along (B - A) x (C - A)) and written as glTF: engine (x, y, z) -> glTF (x, z, y) / 100,
and every triangle's last two corners swapped, which the importer undoes.

Standard library only; the output is byte-for-byte the same on every run.
Usage: python3 Tools/generate_meshes.py [content dir]
"""

import json
import math
import os
import struct
import sys

# Sizes the board asks for with its default settings (tile 100, door 120).
ROUNDED_BOX_SIZES = [
	(94, 94, 10),  # floor tile
	(700, 500, 10),  # base slab of a 7 x 5 grid
	(70, 70, 5),  # plate
	(25, 90, 120),  # door, passage along X
	(90, 25, 120),  # door, passage along Y
	(80, 80, 4),  # exit pad
]



def level_slab_sizes(content):
	"""The base slab of every shipped level: its grid at 100 units a cell, 10 high."""
	sizes = []
	levels = os.path.join(content, "Vantorel", "Levels")
	for file_name in sorted(os.listdir(levels)) if os.path.isdir(levels) else []:
		if not file_name.endswith(".json"):
			continue
		with open(os.path.join(levels, file_name), encoding="utf-8") as level_file:
			rows = json.load(level_file).get("Def", {}).get("Map", [])
		size = (max((len(row) for row in rows), default=0) * 100, len(rows) * 100, 10)
		if size[0] > 0 and size[1] > 0 and size not in ROUNDED_BOX_SIZES and size not in sizes:
			sizes.append(size)
	return sizes


BEVEL_CUBE_SIZE = (100, 100, 100)
BEVEL_CUBE_RADIUS = 6.0

# Arc steps from a flat face to the 45 degree line of an edge; a quarter round has twice as many.
HALF_ARC_STEPS = 3

MATERIAL_NAME = "Graybox"


def box_radius(size):
	return min(4.0, min(size) / 4.0)


def axis_samples(half, radius):
	"""Coordinates along one axis: the arc of the low edge, the flat span, the arc of the high edge.
	The arc samples are spaced so that the rounded surface advances in even angles."""
	inner = half - radius
	arc = []
	for step in range(1, HALF_ARC_STEPS + 1):
		if step == HALF_ARC_STEPS:
			# Exactly on the box edge, so that neighbouring faces meet bit for bit.
			arc.append(half)
		else:
			arc.append(inner + radius * math.tan(math.radians(45.0 * step / HALF_ARC_STEPS)))
	return [-value for value in reversed(arc)] + [-inner, inner] + arc


def cross(a, b):
	return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def sub(a, b):
	return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
	return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


# Each face: normal axis, its sign, and two tangent axes with (u x v) pointing outward.
FACES = [
	(0, 1.0, 1, 2),
	(0, -1.0, 2, 1),
	(1, 1.0, 2, 0),
	(1, -1.0, 0, 2),
	(2, 1.0, 0, 1),
	(2, -1.0, 1, 0),
]


def rounded_box(size, radius):
	"""Positions, normals, UVs and triangles (engine space, engine winding) of a rounded box."""
	half = [extent * 0.5 for extent in size]
	samples = [axis_samples(half[axis], radius) for axis in range(3)]
	positions, normals, uvs, triangles = [], [], [], []
	for normal_axis, sign, u_axis, v_axis in FACES:
		us, vs = samples[u_axis], samples[v_axis]
		base = len(positions)
		for j, v in enumerate(vs):
			for i, u in enumerate(us):
				q = [0.0, 0.0, 0.0]
				q[normal_axis] = sign * half[normal_axis]
				q[u_axis] = u
				q[v_axis] = v
				# The point on the inner box nearest q; the surface lies radius away along q - c.
				c = [max(-(half[axis] - radius), min(half[axis] - radius, q[axis])) for axis in range(3)]
				d = [q[axis] - c[axis] for axis in range(3)]
				length = math.sqrt(dot(d, d))
				n = tuple(component / length for component in d)
				positions.append(tuple(c[axis] + radius * n[axis] for axis in range(3)))
				normals.append(n)
				uvs.append(((u + half[u_axis]) / size[u_axis], 1.0 - (v + half[v_axis]) / size[v_axis]))
		row = len(us)
		for j in range(len(vs) - 1):
			for i in range(row - 1):
				p00 = base + j * row + i
				p10 = p00 + 1
				p01 = p00 + row
				p11 = p01 + 1
				triangles.append((p00, p10, p11))
				triangles.append((p00, p11, p01))
	# Every face must come out facing away from the centre.
	for a, b, c in triangles:
		face = cross(sub(positions[b], positions[a]), sub(positions[c], positions[a]))
		centre = tuple((positions[a][k] + positions[b][k] + positions[c][k]) / 3.0 for k in range(3))
		assert dot(face, centre) > 0.0, "inward triangle"
	return positions, normals, uvs, triangles


def pad4(data, fill):
	return data + fill * ((4 - len(data) % 4) % 4)


def write_glb(path, mesh_name, positions, normals, uvs, triangles):
	gltf_positions = [(p[0] / 100.0, p[2] / 100.0, p[1] / 100.0) for p in positions]
	gltf_normals = [(n[0], n[2], n[1]) for n in normals]
	gltf_indices = [index for a, b, c in triangles for index in (a, c, b)]
	assert len(positions) < 65536

	position_bytes = b"".join(struct.pack("<3f", *p) for p in gltf_positions)
	normal_bytes = b"".join(struct.pack("<3f", *n) for n in gltf_normals)
	uv_bytes = b"".join(struct.pack("<2f", *uv) for uv in uvs)
	index_bytes = struct.pack("<%dH" % len(gltf_indices), *gltf_indices)

	# Bounds as the float32 values actually stored.
	stored = [struct.unpack("<3f", position_bytes[i * 12:i * 12 + 12]) for i in range(len(positions))]
	minimum = [min(p[k] for p in stored) for k in range(3)]
	maximum = [max(p[k] for p in stored) for k in range(3)]

	views = []
	offset = 0
	for blob, target in ((position_bytes, 34962), (normal_bytes, 34962), (uv_bytes, 34962), (index_bytes, 34963)):
		views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob), "target": target})
		offset += len(blob)
	binary = pad4(position_bytes + normal_bytes + uv_bytes + index_bytes, b"\x00")

	count = len(positions)
	document = {
		"asset": {"version": "2.0", "generator": "Vantorel generate_meshes.py"},
		"scene": 0,
		"scenes": [{"nodes": [0]}],
		"nodes": [{"name": mesh_name, "mesh": 0}],
		"meshes": [{
			"name": mesh_name,
			"primitives": [{
				"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2},
				"indices": 3,
				"material": 0,
				"mode": 4,
			}],
		}],
		"materials": [{
			"name": MATERIAL_NAME,
			"pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.5, 0.5, 1.0], "metallicFactor": 0.0, "roughnessFactor": 0.8},
		}],
		"accessors": [
			{"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3", "min": minimum, "max": maximum},
			{"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
			{"bufferView": 2, "componentType": 5126, "count": count, "type": "VEC2"},
			{"bufferView": 3, "componentType": 5123, "count": len(gltf_indices), "type": "SCALAR"},
		],
		"bufferViews": views,
		"buffers": [{"byteLength": len(binary)}],
	}
	json_bytes = pad4(json.dumps(document, separators=(",", ":"), sort_keys=True).encode("utf-8"), b" ")
	total = 12 + 8 + len(json_bytes) + 8 + len(binary)
	out = struct.pack("<4sII", b"glTF", 2, total)
	out += struct.pack("<II", len(json_bytes), 0x4E4F534A) + json_bytes
	out += struct.pack("<II", len(binary), 0x004E4942) + binary
	os.makedirs(os.path.dirname(path), exist_ok=True)
	with open(path, "wb") as handle:
		handle.write(out)


def main():
	root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
	content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Content")
	graybox = os.path.join(content, "Vantorel", "Graybox")

	outputs = [(os.path.join(graybox, "SM_BevelCube.glb"), "SM_BevelCube", BEVEL_CUBE_SIZE, BEVEL_CUBE_RADIUS)]
	for size in ROUNDED_BOX_SIZES + level_slab_sizes(content):
		name = "SM_RB_%dx%dx%d" % size
		outputs.append((os.path.join(graybox, "Rounded", name + ".glb"), name, size, box_radius(size)))

	for path, name, size, radius in outputs:
		positions, normals, uvs, triangles = rounded_box(size, radius)
		write_glb(path, name, positions, normals, uvs, triangles)
		print("%s: %d vertices, %d triangles" % (os.path.relpath(path, content), len(positions), len(triangles)))


if __name__ == "__main__":
	main()
