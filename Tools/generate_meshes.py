#!/usr/bin/env python3
"""Writes the graybox box meshes and the figure mesh as binary glTF (.glb) under Content/Vantorel.

Graybox/SM_BevelCube: 100 x 100 x 100 centred on its pivot, rounded edges.
Graybox/Rounded/SM_RB_<x>x<y>x<z>: a box of that many units, centred, rounded edges, used at scale 1.
Characters/SignMan/SK_SignMan: the skinned figure, 80 high, with the bones root, arm_l, arm_r,
leg_l and leg_r.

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
	write_container(path, document, binary)


def write_container(path, document, binary):
	"""The binary glTF container: header, JSON chunk, binary chunk."""
	json_bytes = pad4(json.dumps(document, separators=(",", ":"), sort_keys=True).encode("utf-8"), b" ")
	total = 12 + 8 + len(json_bytes) + 8 + len(binary)
	out = struct.pack("<4sII", b"glTF", 2, total)
	out += struct.pack("<II", len(json_bytes), 0x4E4F534A) + json_bytes
	out += struct.pack("<II", len(binary), 0x004E4942) + binary
	os.makedirs(os.path.dirname(path), exist_ok=True)
	with open(path, "wb") as handle:
		handle.write(out)


# --- The sign man ------------------------------------------------------------------------------
# A rounded pictogram figure: a ball head, a soft body, capsule arms and legs ending in little
# feet. Each part is its own closed surface, bound wholly to one bone: the head and body to
# "root", every limb to its own bone, whose pivot is the centre of the limb's upper round end, so
# a limb turns in place there.
#
# Parts are modelled in the figure's frame: X forward, Y toward "arm_l" and "leg_l", Z up, the
# soles on Z = 0. The game turns the mesh by -90 degrees of yaw, so the mesh faces +Y:
# figure (x, y, z) -> mesh (-y, x, z).

FIGURE_NAME = "SK_SignMan"
FIGURE_MATERIAL = "Body"
FIGURE_SEGMENTS = 32

ARM_PIVOT = (0.0, 12.96, 62.0)  # arm_l; arm_r is the mirror image
ARM_LENGTH = 26.1  # pivot to fingertip
ARM_RADIUS = 3.5
LEG_PIVOT = (0.0, 4.64, 38.0)  # leg_l
LEG_RADIUS = 4.1
SOLE_SQUASH = 0.55  # the lower round end of a leg, flattened into a sole
FOOT_HEIGHT = 2.2 * LEG_RADIUS  # above the sole's centre, where the leg starts to grow a foot
HEAD_CENTRE_Z = 71.5
HEAD_RADIUS = 8.5
TORSO_BOTTOM = 33.0
TORSO_TOP = 65.5
TORSO_HALF_DEPTH = 6.6
TORSO_HIP_HALF_WIDTH = 8.6
TORSO_SHOULDER_HALF_WIDTH = 9.0
TORSO_ROUNDNESS = 3.4  # superellipse exponent of the body's outline; 2 would be an ellipse

BONES = ["root", "arm_l", "arm_r", "leg_l", "leg_r"]


def figure_to_mesh(p):
	return (-p[1], p[0], p[2])


def smoothstep(t):
	t = max(0.0, min(1.0, t))
	return t * t * (3.0 - 2.0 * t)


def smootherstep(t):
	"""Like smoothstep, but also without a jump in curvature at either end."""
	t = max(0.0, min(1.0, t))
	return t * t * t * (t * (6.0 * t - 15.0) + 10.0)


def signed_power(value, exponent):
	return math.copysign(abs(value) ** exponent, value)


def normalized(v):
	length = math.sqrt(dot(v, v))
	return tuple(component / length for component in v)


def revolved_surface(shape, profile, segments):
	"""A closed surface around a vertical axis. shape(angle, s) gives a point; profile lists the
	values of s from the bottom pole to the top pole, where the shape closes to a point.
	Normals come from the shape's own derivatives (poles: from the faces around them)."""
	positions, normals, triangles = [shape(0.0, profile[0])], [None], []
	rings = []
	for s in profile[1:-1]:
		ring = []
		for i in range(segments):
			angle = 2.0 * math.pi * i / segments
			h = 1e-5
			around = sub(shape(angle + h, s), shape(angle - h, s))
			along = sub(shape(angle, s + h), shape(angle, s - h))
			ring.append(len(positions))
			positions.append(shape(angle, s))
			normals.append(normalized(cross(around, along)))
		rings.append(ring)
	top = len(positions)
	positions.append(shape(0.0, profile[-1]))
	normals.append(None)
	for i in range(segments):
		j = (i + 1) % segments
		triangles.append((0, rings[0][j], rings[0][i]))
		for lower, upper in zip(rings, rings[1:]):
			triangles.append((lower[i], lower[j], upper[j]))
			triangles.append((lower[i], upper[j], upper[i]))
		triangles.append((rings[-1][i], rings[-1][j], top))
	for pole in (0, top):
		total = (0.0, 0.0, 0.0)
		for a, b, c in triangles:
			if pole in (a, b, c):
				face = cross(sub(positions[b], positions[a]), sub(positions[c], positions[a]))
				total = tuple(total[k] + face[k] for k in range(3))
		normals[pole] = normalized(total)
	return positions, normals, triangles


def even_steps(start, end, count):
	return [start + (end - start) * i / count for i in range(count)]


def capsule_profile(radius, length, cap_rings, side_spacing, fine_side=0.0, fine_spacing=1.0):
	"""Arc length samples over a capsule's outline: round end, straight side (the lowest
	fine_side of it sampled fine_spacing apart), round end."""
	quarter = 0.5 * math.pi * radius
	fine_side = min(fine_side, length)
	fine_rings = int(math.ceil(fine_side / fine_spacing)) if fine_side > 0.0 else 0
	side_rings = max(1, int(math.ceil((length - fine_side) / side_spacing)))
	return (even_steps(0.0, quarter, cap_rings) + even_steps(quarter, quarter + fine_side, fine_rings) +
		even_steps(quarter + fine_side, quarter + length, side_rings) +
		even_steps(quarter + length, 2.0 * quarter + length, cap_rings) + [2.0 * quarter + length])


def capsule_point(radius, length, angle, s):
	"""A capsule standing on its lower round end: that end's centre at the origin, the upper's at
	Z = length; s is the arc length up the outline from the bottom pole."""
	quarter = 0.5 * math.pi * radius
	s = max(0.0, min(2.0 * quarter + length, s))
	if s < quarter:
		rho, z = radius * math.sin(s / radius), -radius * math.cos(s / radius)
	elif s <= quarter + length:
		rho, z = radius, s - quarter
	else:
		a = 0.5 * math.pi + (s - quarter - length) / radius
		rho, z = radius * math.sin(a), length - radius * math.cos(a)
	return (rho * math.cos(angle), rho * math.sin(angle), z)


def arm_part(side):
	length = ARM_LENGTH - ARM_RADIUS
	base = (ARM_PIVOT[0], side * ARM_PIVOT[1], ARM_PIVOT[2] - length)

	def shape(angle, s):
		x, y, z = capsule_point(ARM_RADIUS, length, angle, s)
		return (base[0] + x, base[1] + y, base[2] + z)

	return revolved_surface(shape, capsule_profile(ARM_RADIUS, length, 8, 2.5), FIGURE_SEGMENTS)


def leg_part(side):
	ankle = SOLE_SQUASH * LEG_RADIUS
	length = LEG_PIVOT[2] - ankle

	def shape(angle, s):
		x, y, z = capsule_point(LEG_RADIUS, length, angle, s)
		if z < 0.0:
			z *= SOLE_SQUASH
		# Toward the sole the leg grows into a foot that points forward.
		foot = smootherstep(1.0 - z / FOOT_HEIGHT)
		x = x * (1.0 + 0.35 * foot) + 2.8 * foot
		y = y * (1.0 + 0.06 * foot)
		return (LEG_PIVOT[0] + x, side * LEG_PIVOT[1] + y, ankle + z)

	return revolved_surface(shape, capsule_profile(LEG_RADIUS, length, 18, 2.5, FOOT_HEIGHT, 0.4), FIGURE_SEGMENTS)


def head_part():
	def shape(angle, s):
		return (HEAD_RADIUS * math.sin(s) * math.cos(angle), HEAD_RADIUS * math.sin(s) * math.sin(angle),
			HEAD_CENTRE_Z - HEAD_RADIUS * math.cos(s))

	return revolved_surface(shape, even_steps(0.0, math.pi, 24) + [math.pi], FIGURE_SEGMENTS)


def torso_part():
	half_height = 0.5 * (TORSO_TOP - TORSO_BOTTOM)
	centre = 0.5 * (TORSO_TOP + TORSO_BOTTOM)
	exponent = 2.0 / TORSO_ROUNDNESS

	def shape(angle, s):
		s = max(0.0, min(math.pi, s))
		z = half_height * signed_power(-math.cos(s), exponent)
		rho = signed_power(math.sin(s), exponent)
		width = TORSO_HIP_HALF_WIDTH + (TORSO_SHOULDER_HALF_WIDTH - TORSO_HIP_HALF_WIDTH) * smoothstep(0.5 + 0.5 * z / half_height)
		return (rho * TORSO_HALF_DEPTH * math.cos(angle), rho * width * math.sin(angle), centre + z)

	return revolved_surface(shape, even_steps(0.0, math.pi, 28) + [math.pi], FIGURE_SEGMENTS)


def sign_man():
	"""Mesh-space positions, normals, bone of each vertex, triangles, and the bones' pivots."""
	parts = [
		("root", head_part()),
		("root", torso_part()),
		("arm_l", arm_part(1.0)),
		("arm_r", arm_part(-1.0)),
		("leg_l", leg_part(1.0)),
		("leg_r", leg_part(-1.0)),
	]
	positions, normals, bones, triangles = [], [], [], []
	for bone, (part_positions, part_normals, part_triangles) in parts:
		base = len(positions)
		for a, b, c in part_triangles:
			face = cross(sub(part_positions[b], part_positions[a]), sub(part_positions[c], part_positions[a]))
			assert all(dot(face, part_normals[k]) > 0.0 for k in (a, b, c)), "triangle against its normals"
		positions += [figure_to_mesh(p) for p in part_positions]
		normals += [figure_to_mesh(n) for n in part_normals]
		bones += [BONES.index(bone)] * len(part_positions)
		triangles += [(base + a, base + b, base + c) for a, b, c in part_triangles]
	pivots = {
		"root": (0.0, 0.0, 0.0),
		"arm_l": ARM_PIVOT,
		"arm_r": (ARM_PIVOT[0], -ARM_PIVOT[1], ARM_PIVOT[2]),
		"leg_l": LEG_PIVOT,
		"leg_r": (LEG_PIVOT[0], -LEG_PIVOT[1], LEG_PIVOT[2]),
	}
	return positions, normals, bones, triangles, [figure_to_mesh(pivots[name]) for name in BONES]


def write_skinned_glb(path, mesh_name, positions, normals, vertex_bones, triangles, bone_pivots):
	"""One skinned mesh; every bone a child of the first, unrotated, at its pivot (mesh space)."""
	gltf_positions = [(p[0] / 100.0, p[2] / 100.0, p[1] / 100.0) for p in positions]
	gltf_normals = [(n[0], n[2], n[1]) for n in normals]
	gltf_pivots = [(round(p[0] / 100.0, 9), round(p[2] / 100.0, 9), round(p[1] / 100.0, 9)) for p in bone_pivots]
	gltf_indices = [index for a, b, c in triangles for index in (a, c, b)]
	assert len(positions) < 65536

	position_bytes = b"".join(struct.pack("<3f", *p) for p in gltf_positions)
	normal_bytes = b"".join(struct.pack("<3f", *n) for n in gltf_normals)
	joint_bytes = b"".join(struct.pack("<4B", bone, 0, 0, 0) for bone in vertex_bones)
	weight_bytes = struct.pack("<4f", 1.0, 0.0, 0.0, 0.0) * len(positions)
	# Column-major: the inverse of a bone's rest placement is the opposite translation.
	bind_bytes = b"".join(struct.pack("<16f", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p[0], -p[1], -p[2], 1) for p in gltf_pivots)
	index_bytes = struct.pack("<%dH" % len(gltf_indices), *gltf_indices)

	stored = [struct.unpack("<3f", position_bytes[i * 12:i * 12 + 12]) for i in range(len(positions))]
	minimum = [min(p[k] for p in stored) for k in range(3)]
	maximum = [max(p[k] for p in stored) for k in range(3)]

	views = []
	offset = 0
	blobs = [(position_bytes, 34962), (normal_bytes, 34962), (joint_bytes, 34962), (weight_bytes, 34962), (bind_bytes, None),
		(index_bytes, 34963)]
	for blob, target in blobs:
		view = {"buffer": 0, "byteOffset": offset, "byteLength": len(blob)}
		if target is not None:
			view["target"] = target
		views.append(view)
		offset += len(blob)
	binary = pad4(b"".join(blob for blob, _ in blobs), b"\x00")

	count = len(positions)
	joint_nodes = list(range(len(bone_pivots)))
	nodes = [{"name": BONES[0], "children": joint_nodes[1:]}]
	nodes += [{"name": BONES[bone], "translation": list(gltf_pivots[bone])} for bone in joint_nodes[1:]]
	nodes.append({"name": mesh_name, "mesh": 0, "skin": 0})
	document = {
		"asset": {"version": "2.0", "generator": "Vantorel generate_meshes.py"},
		"scene": 0,
		"scenes": [{"nodes": [0, len(nodes) - 1]}],
		"nodes": nodes,
		"skins": [{"name": mesh_name, "joints": joint_nodes, "skeleton": 0, "inverseBindMatrices": 4}],
		"meshes": [{
			"name": mesh_name,
			"primitives": [{
				"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3},
				"indices": 5,
				"material": 0,
				"mode": 4,
			}],
		}],
		"materials": [{
			"name": FIGURE_MATERIAL,
			"pbrMetallicRoughness": {"baseColorFactor": [0.96, 0.96, 0.98, 1.0], "metallicFactor": 0.0, "roughnessFactor": 0.6},
		}],
		"accessors": [
			{"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3", "min": minimum, "max": maximum},
			{"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
			{"bufferView": 2, "componentType": 5121, "count": count, "type": "VEC4"},
			{"bufferView": 3, "componentType": 5126, "count": count, "type": "VEC4"},
			{"bufferView": 4, "componentType": 5126, "count": len(bone_pivots), "type": "MAT4"},
			{"bufferView": 5, "componentType": 5123, "count": len(gltf_indices), "type": "SCALAR"},
		],
		"bufferViews": views,
		"buffers": [{"byteLength": len(binary)}],
	}
	write_container(path, document, binary)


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

	figure_path = os.path.join(content, "Vantorel", "Characters", "SignMan", FIGURE_NAME + ".glb")
	positions, normals, bones, triangles, pivots = sign_man()
	write_skinned_glb(figure_path, FIGURE_NAME, positions, normals, bones, triangles, pivots)
	print("%s: %d vertices, %d triangles, %d bones" % (os.path.relpath(figure_path, content), len(positions), len(triangles), len(pivots)))


if __name__ == "__main__":
	main()
