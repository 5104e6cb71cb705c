"""Small glTF 2.0 files written from scratch, for testing the checks that read
converted files: one textured triangle as a .glb or as a .gltf with its .bin
and image beside it, with hooks to break either on purpose. Standard library
only.
"""

import json
import struct

from . import images

# One triangle in the XY plane, facing +Z, with texture coordinates.
POSITIONS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)]
NORMALS = [(0.0, 0.0, 1.0)] * 3
TEXCOORDS = [(0.0, 1.0), (1.0, 1.0), (0.0, 0.0)]
INDICES = [0, 1, 2]


def checker_png():
    return images.png(4, 4, [[(255, 255, 0) if (x + y) % 2 else (0, 64, 255) for x in range(4)] for y in range(4)])


def _pad(data, to=4, fill=b"\0"):
    return data + fill * (-len(data) % to)


def triangle(texture=True, embed_image=False):
    """The triangle as (json document, binary buffer, image bytes or None).
    The buffer holds positions, normals, texture coordinates (with a texture)
    and 16-bit indices, each view 4-byte aligned; with embed_image (for a
    .glb) the image is appended to it as a further view."""
    image = checker_png() if texture else None
    vertex_blobs = [b"".join(struct.pack("<3f", *p) for p in POSITIONS),
                    b"".join(struct.pack("<3f", *n) for n in NORMALS)]
    accessors = [{"componentType": 5126, "count": 3, "type": "VEC3",
                  "min": [0.0, 0.0, 0.0], "max": [1.0, 1.0, 0.0]},
                 {"componentType": 5126, "count": 3, "type": "VEC3"}]
    attributes = {"POSITION": 0, "NORMAL": 1}
    if image is not None:
        vertex_blobs.append(b"".join(struct.pack("<2f", *t) for t in TEXCOORDS))
        accessors.append({"componentType": 5126, "count": 3, "type": "VEC2"})
        attributes["TEXCOORD_0"] = 2
    blobs = [(blob, 34962) for blob in vertex_blobs]  # ARRAY_BUFFER
    blobs.append((b"".join(struct.pack("<H", i) for i in INDICES), 34963))  # ELEMENT_ARRAY_BUFFER
    accessors.append({"componentType": 5123, "count": 3, "type": "SCALAR"})
    if image is not None and embed_image:
        blobs.append((image, None))
    views, buffer = [], b""
    for k, (blob, target) in enumerate(blobs):
        view = {"buffer": 0, "byteOffset": len(buffer), "byteLength": len(blob)}
        if target:
            view["target"] = target
        views.append(view)
        if k < len(accessors):
            accessors[k]["bufferView"] = k
        buffer += _pad(blob)
    material = {"name": "plain", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.2, 0.1, 1.0],
                                                          "metallicFactor": 0.0}}
    doc = {
        "asset": {"version": "2.0", "generator": "gltf_samples.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "triangle", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": attributes, "indices": len(accessors) - 1,
                                    "material": 0}]}],
        "materials": [material],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(buffer)}],
    }
    if image is not None:
        material["pbrMetallicRoughness"] = {"baseColorTexture": {"index": 0}, "metallicFactor": 0.0}
        doc["textures"] = [{"source": 0, "sampler": 0}]
        doc["samplers"] = [{"magFilter": 9728, "minFilter": 9728}]  # NEAREST: crisp squares
        doc["images"] = ([{"bufferView": len(views) - 1, "mimeType": "image/png"}] if embed_image
                         else [{"uri": "checker.png"}])
    return doc, buffer, image


def glb(doc, buffer):
    """A GLB container of a document and its binary chunk."""
    text = _pad(json.dumps(doc, separators=(",", ":")).encode(), fill=b" ")
    body = _pad(buffer)
    chunks = (struct.pack("<II", len(text), 0x4E4F534A) + text
              + struct.pack("<II", len(body), 0x004E4942) + body)
    return struct.pack("<III", 0x46546C67, 2, 12 + len(chunks)) + chunks
