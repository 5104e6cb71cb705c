"""Scenes for the end-to-end tests of file mode's camera, as ASE texts. Each
scene is one material with a sub-material per colour; every object takes its
colour by its faces' material numbers. The colours have hues far apart, so a
screenshot tells the objects apart whatever their shade (hue_share).

    quad      one single-sided quad standing on the ground, facing the front
    tilt      a thin upright pole in the middle of a flat disc: a level
              horizon keeps the pole upright on the screen
    aircraft  two small dense jets and two thin ribbons a thousand times
              their size, as in a 3ds Max scene with a long trail
    track     a race track seen from outside: a ground ring, single-sided
              walls facing the track, a tunnel roof facing down

and, apart from those, an animated scene (animated_scene): a red cube that
rises and turns above a still green plate.
"""

import colorsys
import math

from tessaly_testlib import ase_text as ase

# name -> (diffuse colour, its hue in degrees)
COLOURS = {
    "red": ((1.0, 0.1, 0.1), 0),
    "orange": ((1.0, 0.5, 0.0), 30),
    "yellow": ((0.9, 0.9, 0.1), 60),
    "green": ((0.1, 0.9, 0.1), 120),
    "blue": ((0.2, 0.4, 1.0), 225),
    "magenta": ((0.9, 0.1, 0.9), 300),
    "white": ((0.9, 0.9, 0.9), None),
}


# --- Geometry ----------------------------------------------------------------

class Mesh:
    """Vertices and faces of one object, in one colour."""

    def __init__(self, name, colour):
        self.name, self.colour = name, colour
        self.verts, self.faces = [], []

    def add(self, *points):
        first = len(self.verts)
        self.verts += points
        return list(range(first, first + len(points)))

    def triangle(self, a, b, c, facing=None):
        """A face; with `facing`, wound so that its front looks that way."""
        if facing is not None:
            n = ase.cross(ase.sub(self.verts[b], self.verts[a]), ase.sub(self.verts[c], self.verts[a]))
            if ase.dot(n, facing) < 0:
                b, c = c, b
        self.faces.append((a, b, c))

    def quad(self, a, b, c, d, facing=None):
        self.triangle(a, b, c, facing)
        self.triangle(a, c, d, facing)


def box(name, colour, lo, hi, n=1):
    """A closed box, each side cut into n x n squares, fronts outside."""
    mesh = Mesh(name, colour)
    centre = tuple((a + b) / 2 for a, b in zip(lo, hi))
    for axis in range(3):
        for side in (lo[axis], hi[axis]):
            u, v = [k for k in range(3) if k != axis]
            grid = {}
            for i in range(n + 1):
                for j in range(n + 1):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = side
                    p[u] = lo[u] + (hi[u] - lo[u]) * i / n
                    p[v] = lo[v] + (hi[v] - lo[v]) * j / n
                    grid[i, j] = mesh.add(tuple(p))[0]
            out = [0.0, 0.0, 0.0]
            out[axis] = side - centre[axis]
            for i in range(n):
                for j in range(n):
                    mesh.quad(grid[i, j], grid[i + 1, j], grid[i + 1, j + 1], grid[i, j + 1], out)
    return mesh


def to_ase(meshes, scene_lines=(), extras=None):
    """One document: a material whose sub-materials are the colours used.
    `extras` maps an object's name to its node transform and what follows
    its mesh (tm, after_mesh)."""
    names = []
    for m in meshes:
        if m.colour not in names:
            names.append(m.colour)
    extras = extras or {}
    objects = [ase.triangles(m.name, m.verts, m.faces, "", mtlids=[names.index(m.colour)] * len(m.faces),
                             tm=extras.get(m.name, (None, ()))[0], after_mesh=extras.get(m.name, (None, ()))[1])
               for m in meshes]
    subs = [ase.Material(c, COLOURS[c][0]) for c in names]
    return ase.scene_text([ase.Material("colours", (1, 1, 1), subs=subs)], objects, scene_lines)


# --- Scenes ------------------------------------------------------------------

def quad_scene():
    """A 10 x 8 orange quad standing on the X axis, facing -Y (the front)."""
    m = Mesh("quad", "orange")
    m.quad(*m.add((-5, 0, 0), (5, 0, 0), (5, 0, 8), (-5, 0, 8)), facing=(0, -1, 0))
    return to_ase([m])


def tilt_scene():
    """A red pole 8 high on the middle of a green disc of radius 10."""
    disc = Mesh("disc", "green")
    centre = disc.add((0, 0, 0))[0]
    ring = disc.add(*[(10 * math.cos(2 * math.pi * k / 48), 10 * math.sin(2 * math.pi * k / 48), 0)
                      for k in range(48)])
    for k in range(48):
        disc.triangle(centre, ring[k], ring[(k + 1) % 48], facing=(0, 0, 1))
    return to_ase([disc, box("pole", "red", (-0.2, -0.2, 0), (0.2, 0.2, 8))])


def ribbon(name, y, length=20000, width=6, segments=20):
    m = Mesh(name, "white")
    for k in range(segments):
        x0 = -length / 2 + length * k / segments
        x1 = x0 + length / segments
        m.quad(*m.add((x0, y, -1), (x1, y, -1), (x1, y + width, -1), (x0, y + width, -1)), facing=(0, 0, 1))
    return m


def aircraft_scene():
    """Two jets about 12 units long with 2,000 faces each, and two thin
    ribbons 20,000 units long with 40 faces each, listed first."""
    return to_ase([ribbon("trail_a", -30), ribbon("trail_b", 24),
                   box("jet_red", "red", (-16, -2, 0), (-4, 2, 2.5), 13),
                   box("jet_green", "green", (4, -2, 0), (16, 2, 2.5), 13)])


def track_scene(segments=64, a=40.0, b=25.0, width=8.0, wall=5.0, tunnel=(0.15, 0.35)):
    """An oval track: a grey ground ring facing up, a yellow outer wall and a
    magenta inner wall both facing the track, single-sided, and a blue
    tunnel roof over part of it facing down."""
    ground, outer, inner, roof = (Mesh("ground", "white"), Mesh("outer_wall", "yellow"),
                                  Mesh("inner_wall", "magenta"), Mesh("tunnel_roof", "blue"))

    def at(k, grow, z):
        t = 2 * math.pi * k / segments
        return ((a + grow) * math.cos(t), (b + grow) * math.sin(t), z)

    def outward(k):
        t = 2 * math.pi * (k + 0.5) / segments
        return (b * math.cos(t), a * math.sin(t), 0)

    for k in range(segments):
        o = outward(k)
        inward = tuple(-x for x in o)
        ground.quad(*ground.add(at(k, 0, 0), at(k + 1, 0, 0), at(k + 1, width, 0), at(k, width, 0)),
                    facing=(0, 0, 1))
        outer.quad(*outer.add(at(k, width, 0), at(k + 1, width, 0), at(k + 1, width, wall), at(k, width, wall)),
                   facing=inward)
        inner.quad(*inner.add(at(k, 0, 0), at(k + 1, 0, 0), at(k + 1, 0, wall), at(k, 0, wall)), facing=o)
        if tunnel[0] <= k / segments < tunnel[1]:
            roof.quad(*roof.add(at(k, 0, wall), at(k + 1, 0, wall), at(k + 1, width, wall), at(k, width, wall)),
                      facing=(0, 0, -1))
    return to_ase([ground, outer, inner, roof])


def animated_scene(frames=30, rise=8.0, turn=0.1):
    """A red cube of side 2 about the origin that rises `rise` units and
    turns `turn` radians a frame about the vertical through its centre over
    frames 0 to `frames` (30 a second, 160 ticks a frame), a position and a
    rotation sample every frame; under it a still green plate 10 by 6 with a
    block on one corner, whose picture changes however the view turns. The
    spin of file mode turns about that vertical too, so the cube's height on
    the screen tells its pose whatever the spin has done."""
    samples = range(frames + 1)
    animation = ase.block("*TM_ANIMATION", ['*NODE_NAME "mover"']
                          + ase.block("*CONTROL_POS_TRACK", [
                              "*CONTROL_POS_SAMPLE %d\t0.0000\t0.0000\t%s" % (160 * f, ase.num(rise * f / frames))
                              for f in samples])
                          + ase.block("*CONTROL_ROT_TRACK", [
                              "*CONTROL_ROT_SAMPLE %d\t0.0000\t0.0000\t1.0000\t%s" % (160 * f, ase.num(turn if f else 0))
                              for f in samples]))
    mover = (ase.node_tm("mover", rotation_axis=(0, 0, 1), inherit=False), animation)
    return to_ase([box("mover", "red", (-1, -1, -1), (1, 1, 1)),
                   box("plate", "green", (-5, -3, -2.5), (5, 3, -2)),
                   box("marker", "green", (3, 1, -2), (5, 3, 0))],
                  ase.scene(last=frames), {"mover": mover})


SCENES = {"1_quad.ase": quad_scene, "2_tilt.ase": tilt_scene, "3_aircraft.ase": aircraft_scene,
          "4_track.ase": track_scene}


# --- Reading a screenshot ----------------------------------------------------

def hue_of(c):
    """The hue of a colour in bytes, in degrees; None for greys and darks."""
    h, s, v = colorsys.rgb_to_hsv(*(x / 255 for x in c))
    return h * 360 if s > 0.45 and v > 0.12 else None


def pixels_of(shot, colour, tolerance=20):
    """The (x, y) of every pixel whose hue is that of the named colour."""
    want = COLOURS[colour][1]
    found = []
    w = shot.width
    hues = {}
    for i, v in enumerate(shot.pixels):
        if v not in hues:
            h = hue_of(((v >> 16) & 255, (v >> 8) & 255, v & 255))
            hues[v] = h is not None and min(abs(h - want), 360 - abs(h - want)) <= tolerance
        if hues[v]:
            found.append((i % w, i // w))
    return found


def box_of(points):
    """left, top, right, bottom of the points; None for none."""
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def centroid(points):
    return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))
