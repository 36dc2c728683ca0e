"""The working parts of the weapon blocks (blocks.py builds the blocks around them): the gun
components with their settings, the muzzle with its flash, and the rocket that rides on a
launcher. Projectiles and effects they fire are in projectiles.py."""


def _mesh(shape, size, color, emission=None):
    r = {"type": "MeshRenderer", "color": color}
    if emission:
        r["emission"] = emission
    return [{"type": "MeshFilter", "primitive": shape, "size": size}, r]


def _part(name, shape, size, color, pos=(0, 0, 0), rot=(0, 0, 0), emission=None):
    return {"name": name, "position": list(pos), "rotation": list(rot),
            "components": _mesh(shape, size, color, emission)}


# Every weapon block plays its shots as one-shots on its own audio source.
def _audio(volume):
    return {"type": "AudioSource", "volume": volume}


# The machine gun: a quick crack, a flash, a shard of ice four times a second.
GUN = [{"type": "gun", "bullet": "template:bullet", "shot_sound": "gunshot", "need_fire": True, "range": 0.25},
       _audio(0.55)]
# The cannon throws a shell that bursts where it lands; it takes the full reload time.
CANNON = [{"type": "gun", "bullet": "template:shell", "shot_sound": "cannon_shot", "need_fire": True, "range": 3},
          _audio(0.9)]
# The launcher sends its one rocket off and is spent.
LAUNCHER = [{"type": "gun", "shot_sound": "rocket_launch", "onse_shoot": True}, _audio(0.9)]


def flash(size, lifetime, speed, colour="#ffd27a", tint=(0.75, 0.55, 0.3, 0.6)):
    """A gun's muzzle flash, the child "fire" at its muzzle: it waits until a shot throws it. It is
    not in the machine's record, so files saved before guns had it keep their indices."""
    return {"name": "fire", "in_record": False, "components": [
        {"type": "ParticleSystem", "looping": False, "play_on_awake": False, "duration": 0.04,
         "max_particles": 120, "start_lifetime": lifetime, "lifetime_spread": 0.4, "start_speed": speed,
         "speed_spread": 0.6, "start_size": size, "size_spread": 0.4, "start_color": colour,
         "rate_over_time": 0, "shape_angle": 22, "shape_radius": 0.05, "end_size": 0.35,
         "fade_out": True, "world_space": False, "tint": list(tint), "seed": 4}]}


def muzzle(position, flash=None, flash_at=None):
    """The muzzle "gun", where shots leave along the block's forward axis, and the flash at the
    barrel's mouth (`flash_at`, else at the muzzle). The muzzle is a bare point, kept inactive:
    machine files hold no trace of it."""
    out = [{"name": "gun", "active": False, "position": list(position), "rotation": [0, 0, 0]}]
    if flash:
        f = dict(flash)
        f["position"] = list(flash_at or position)
        out.append(f)
    return out


def exhaust():
    """A rocket's exhaust, the child "part" at its tail looking back: a flame that leaves a long
    trail of smoke, rising and spreading as it thins out. It waits until the launch."""
    return {"name": "part", "position": [0, 0, -0.5], "rotation": [0, 180, 0], "components": [
        {"type": "ParticleSystem", "looping": True, "play_on_awake": False, "max_particles": 400,
         "start_lifetime": 1.1, "lifetime_spread": 0.4, "start_speed": 3, "speed_spread": 0.5,
         "start_size": 0.32, "size_spread": 0.3, "start_color": "#ffe0b0", "rate_over_time": 70,
         "rate_over_distance": 5, "velocity_over_lifetime": [0, 0.7, 0], "shape_angle": 8,
         "shape_radius": 0.08, "end_size": 4.0, "fade_out": True, "world_space": True,
         "tint": [0.5, 0.46, 0.42, 0.5], "seed": 6}]}


def rocket(position):
    """The rocket "rocket" on a launcher: it waits, its collider off, until "Lunch"; then it
    flies straight on, burning, and bursts on the first enemy it meets. Not in the machine's record,
    like the muzzle flash."""
    return {"name": "rocket", "in_record": False, "position": list(position), "rotation": [0, 0, 0], "components": [
        {"type": "ice_bullet", "wait_cunch": True, "speed": 24, "damage": 3, "dead_mess": "DeadOnParts",
         "need_exp": True, "explode": "template:explosion"},
        {"type": "RigidBody", "mass": 0.5, "is_kinematic": True, "use_gravity": False},
        {"type": "BoxCollider", "enabled": False, "is_trigger": True, "size": [0.5, 0.5, 1.3],
         "center": [0, 0, -0.1]}],
        "children": [
            _part("body", "cylinder", [0.24, 0.8, 0.24], "#e8e8ea", rot=(90, 0, 0)),
            _part("nose", "cone", [0.24, 0.3, 0.24], "#d0342c", pos=(0, 0, 0.55), rot=(90, 0, 0)),
            _part("fin", "box", [0.5, 0.04, 0.18], "#d0342c", pos=(0, 0, -0.3)),
            _part("fin", "box", [0.04, 0.5, 0.18], "#d0342c", pos=(0, 0, -0.3)),
            _part("nozzle", "cylinder", [0.16, 0.1, 0.16], "#3b3f46", pos=(0, 0, -0.44), rot=(90, 0, 0),
                  emission="#ff7a20"),
            exhaust(),
        ]}
