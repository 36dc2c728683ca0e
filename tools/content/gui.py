#!/usr/bin/env python3
"""Writes the interface tree (content/ui/gui.json) and the interface templates (content/ui/*.json).
The editor finds its objects by these names and paths; keep them. Run after a change and commit
what it writes."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")

PANEL = [0.11, 0.14, 0.19, 0.86]
WINDOW = [0.14, 0.17, 0.23, 1]
WHITE = [1, 1, 1, 1]
SOFT = [0.82, 0.86, 0.92, 1]
GREEN = "#3cb371"
ORANGE = "#f39c12"
BLUE = "#3a7bd5"
RED = "#e05545"
GREY = "#5a6577"
GOLD = "#f5c542"
CAM = "tag:MainCamera"


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "UiRect", "anchor_min": list(anchor), "anchor_max": list(anchor_max or anchor),
            "pivot": list(pivot), "anchored_position": list(pos), "size_delta": list(size)}


def stretch(margin=0):
    return rect((0, 0), (-2 * margin, -2 * margin), (0, 0), (1, 1))


def node(name, r, *comps, children=(), active=True, tag=None):
    o = {"name": name, "components": [r] + [c for c in comps if c], "children": list(children)}
    if not active:
        o["active"] = False
    if tag:
        o["tag"] = tag
    if not o["children"]:
        del o["children"]
    return o


def image(color, radius=10, sprite=None, raycast=True, **kw):
    c = {"type": "Image", "color": color, "corner_radius": radius, "raycast_target": raycast}
    if sprite:
        c["sprite"] = sprite
    c.update(kw)
    return c


def text(t, size=18, color=WHITE, align="center", **kw):
    c = {"type": "Text", "text": t, "font_size": size, "color": color, "alignment": align}
    c.update(kw)
    return c


def label(t, pos=(0, 0), size=(200, 30), fs=18, color=WHITE, align="center", name="Text", anchor=(0.5, 0.5),
          pivot=(0.5, 0.5), stretch_it=False):
    r = stretch(6) if stretch_it else rect(pos, size, anchor, pivot=pivot)
    return node(name, r, text(t, fs, color, align, best_fit=True, min_font_size=9))


def button(name, pos, size, color, calls=(), caption=None, icon=None, anchor=(0.5, 0.5), pivot=(0.5, 0.5),
           fs=18, children=(), active=True, radius=12):
    kids = []
    if icon:
        isz = min(size) * 0.62
        ipos = (0, 0) if not caption else (-size[0] / 2 + isz / 2 + 8, 0)
        kids.append(node("icon", rect(ipos, (isz, isz)), image(WHITE, 0, "icon:" + icon, raycast=False)))
    if caption is not None:
        cap = node("Text", rect((isz / 2 + 4, 0) if icon else (0, 0), (size[0] - (isz + 16 if icon else 12),
                                                                      size[1] - 6)),
                   text(caption, fs, WHITE, "center", best_fit=True, min_font_size=9))
        kids.append(cap)
    kids.extend(children)
    comp = {"type": "Button", "on_click": list(calls)}  # idle tint white: the image shows its own colour
    return node(name, rect(pos, size, anchor, pivot=pivot), image(color, radius, shadow=4), comp,
                children=kids, active=active)


def vote_button(name, y, up):
    """One of a shared-list row's two vote buttons."""
    return with_component(button(name, (-296, y), (56, 48), GREEN if up else RED, [".>ChangeRating"],
                                 icon="up" if up else "down", anchor=(1, 0.5)),
                          {"type": "rating_change", "rating_pluse": up})


def slider(name, r, fill_color=BLUE, vertical=False, children=(), **fields):
    """A slider with a visible track, a fill from the start to the value and a round handle."""
    c = {"type": "Slider", "value": 0, "min_value": 0, "max_value": 1}
    c.update(fields)
    if vertical:
        c["direction"] = "bottom_to_top"
    w, h = r["size_delta"]
    knob = min(w, h) + 12
    return node(name, r, image([0.06, 0.08, 0.11, 1], min(w, h) / 2), c, children=[
        node("Fill", stretch(), image(fill_color, min(w, h) / 2, raycast=False)),
        node("Handle", rect((0, 0), (knob, knob)), image(WHITE, knob / 2, raycast=False, shadow=3)),
    ] + list(children))


# A window dims what is behind it and takes every tap outside it, so the controls under it are
# neither confused with its own nor pressed by mistake. The shade is far larger than any screen.
SHADE = [0.02, 0.03, 0.05, 0.45]


def window(name, size, title, body=(), buttons=(), active=False, pos=(0, 0), anchor=(0.5, 0.5)):
    kids = [node("shade", rect((0, 0), (8000, 8000)), image(SHADE, 0)),
            node("back", stretch(), image(WINDOW, 18, shadow=10)),
            label(title, (0, -28), (size[0] - 40, 40), 24, WHITE, "center", name="title", anchor=(0.5, 1))]
    kids += list(body) + list(buttons)
    return node(name, rect(pos, size, anchor), children=kids, active=active)


def question(name, title, yes, no, yes_text="Yes", no_text="No", message=None):
    body = [label(message, (0, 10), (420, 90), 18, SOFT, name="message")] if message else []
    return window(name, (480, 230), title, body, [
        button("yes", (-110, 34), (180, 52), GREEN, [CAM + ">" + yes], yes_text, anchor=(0.5, 0)),
        button("no", (110, 34), (180, 52), GREY, [CAM + ">" + no], no_text, anchor=(0.5, 0)),
    ])


def notice(name, title, message, ok, ok_text="OK", target=CAM):
    return window(name, (460, 210), title, [label(message, (0, 12), (400, 80), 18, SOFT, name="message")],
                  [button("ok", (0, 32), (180, 50), BLUE, [target + ">" + ok], ok_text, anchor=(0.5, 0))])


CATEGORIES = [("bodies", "Bodies", "home"), ("wheels", "Wheels", "rotate"), ("mechs", "Mechanisms", "gear"),
              ("waters", "Water", "down"), ("flyes", "Flying", "up"), ("knifes", "Blades", "minus"),
              ("guns", "Weapons", "fire")]


def palette():
    # Every area stands at (-120, -203) from the top-right corner of "elements": the editor puts
    # them back there whenever the panel is hidden.
    lists = []
    for i, (key, title, _) in enumerate(CATEGORIES):
        content = node("buttons", rect((0, 0), (0, 0), (0, 1), (1, 1), pivot=(0.5, 1)),
                       {"type": "LayoutGroup", "direction": "grid", "padding": 8, "spacing": [8, 8],
                        "cell_size": [100, 112], "constraint_count": 2, "fit_content": True})
        lists.append(node(key, rect((-120, -203), (224, 386), (1, 1)),
                          image([0, 0, 0, 0.18], 10),
                          {"type": "ScrollRect", "horizontal": False, "vertical": True},
                          {"type": "RectMask"},
                          children=[content], active=(i == 0)))
    # The tabs column is an area like the lists (the editor puts every area back at (-120, -203)
    # when the panel hides), so it shares their rectangle; its tabs stand in a column left of it.
    tabs = []
    for i, (key, title, icon) in enumerate(CATEGORIES):
        tabs.append(button("tab_" + key, (-30, -26 - i * 50), (44, 44), GREY if i else BLUE,
                           ["..>ShowPage>%d" % i], icon=icon, radius=10, anchor=(0, 1)))
    cats = node("catigories", rect((-120, -203), (224, 386), (1, 1)),
                {"type": "tab_switch",
                 "pages": ["path:GUI/constructor/elements/" + k for k, _, _ in CATEGORIES]},
                children=tabs)
    return node("elements", rect((12, -64), (300, 400), (0, 1), pivot=(0, 1)), image(PANEL, 14),
                children=lists + [cats])


def edit_tools():
    """Undo, redo and the mirror toggle beside the turn buttons; the physics-cost meter under the
    money; the notice of a mirror image that could not be placed."""
    mark = node("lit", rect((0, -24), (30, 6)), image("#7fffd4", 3, raycast=False), active=False)
    return [
        button("undo", (-760, 40), (64, 64), GREY, [CAM + ">Undo"], icon="undo", anchor=(1, 0), pivot=(0.5, 0)),
        button("redo", (-690, 40), (64, 64), GREY, [CAM + ">Redo"], icon="redo", anchor=(1, 0), pivot=(0.5, 0)),
        button("mirror", (-610, 40), (64, 64), [0.35, 0.4, 0.47, 1], [CAM + ">MirrorOnOff"], icon="mirror",
               anchor=(1, 0), pivot=(0.5, 0), children=[mark]),
        node("cost", rect((-377, -84), (404, 28), (1, 1), pivot=(0.5, 1)), image(PANEL, 14),
             children=[node("ind", rect((14, 0), (14, 14), (0, 0.5)), image("#3cb371", 7, raycast=False)),
                       node("Text", rect((14, 0), (-44, -4), (0, 0), (1, 1)),
                            text("", 15, WHITE, "center", best_fit=True, min_font_size=9))]),
        node("mirror_notice", rect((0, 190), (560, 40), (0.5, 0)), image(PANEL, 12),
             children=[label("", stretch_it=True, fs=17)], active=False),
    ]


def editor_panel():
    kids = [
        palette(),
        node("obj_img", rect((12 + 60, -540), (112, 112), (0, 1), pivot=(0.5, 0.5)),
             image(WHITE, 14, "icon:question"), {"type": "Button", "on_click": [CAM + ">OpenObjHelp"]}),
        button("build", (12 + 150, -512), (148, 56), ORANGE, [CAM + ">Create"], "Build", anchor=(0, 1),
               pivot=(0, 0.5)),
        button("destroy", (12 + 150, -570), (148, 48), RED, [CAM + ">destr"], "Remove", anchor=(0, 1),
               pivot=(0, 0.5)),
        button("rot", (-250, 40), (64, 64), BLUE, [CAM + ">rotate"], icon="rotate", anchor=(1, 0), pivot=(0.5, 0)),
        button("rot_ten", (-320, 40), (64, 64), BLUE, [CAM + ">rotate_ten"], icon="right", anchor=(1, 0),
               pivot=(0.5, 0)),
        button("rot_y", (-390, 40), (64, 64), BLUE, [CAM + ">rotatex_ten"], icon="up", anchor=(1, 0),
               pivot=(0.5, 0)),
        button("color_paint", (-460, 40), (64, 64), "#9b59b6", [CAM + ">OpenColorPaint"], icon="paint",
               anchor=(1, 0), pivot=(0.5, 0)),
        # The player's own control buttons and the mechanisms' work/pause cycles.
        button("controls", (-530, 40), (64, 64), "#16a085", [CAM + ">Controlsq"], icon="joystick", anchor=(1, 0),
               pivot=(0.5, 0)),
        button("play", (-110, 36), (170, 76), GREEN, [CAM + ">StartGame"], "Play", icon="play", anchor=(1, 0),
               pivot=(0.5, 0), fs=26, radius=16),
        button("menu", (-40, -40), (60, 60), GREY, [CAM + ">OpemMenu"], icon="menu", anchor=(1, 1)),
        button("remove_all", (-110, -40), (60, 60), RED, [CAM + ">RenoveQ"], icon="trash", anchor=(1, 1),
               active=False),
        node("money", rect((-260, -40), (170, 52), (1, 1)), image(PANEL, 26),
             {"type": "Button", "on_click": [CAM + ">OpenShop"]},
             children=[node("coin", rect((-60, 0), (38, 38)), image(GOLD, 0, "icon:coin", raycast=False)),
                       label("0", (18, 0), (110, 40), 24, GOLD, "center")]),
        node("fuel", rect((-470, -40), (220, 30), (1, 1)), image(PANEL, 15),
             children=[node("ind", rect((0, 0), (-8, -8), (0, 0), (1, 1)),
                            image("#f0a030", 11, fill_method="horizontal", fill_amount=1.0, raycast=False)),
                       label("Fuel", (0, 0), (200, 26), 15, WHITE)]),
        node("place_help", rect((0, 140), (620, 40), (0.5, 0)), image(PANEL, 12),
             children=[label("Tap a blue dot on your machine to put the block there", stretch_it=True, fs=17)],
             active=False),
        node("del_help", rect((0, 140), (560, 40), (0.5, 0)), image(PANEL, 12),
             children=[label("Tap a block of your machine, then Erase", stretch_it=True, fs=17)], active=False),
        window("obj_help", (520, 320), "About this block", [label("", (0, -10), (460, 200), 18, SOFT, "upper_left")],
               [button("close", (0, 30), (160, 48), BLUE, [CAM + ">CloseObjHelp"], "Close", anchor=(0.5, 0))]),
        question("remove_all_q", "Remove every block?", "RemoveAll", "RemoveAllCansel"),
        window("build_1", (520, 240), "Not your machine",
               [label("This machine holds blocks of another player. Remove them first.", (0, 12), (460, 80), 18,
                      SOFT, name="message")],
               [button("remove", (-110, 32), (180, 50), RED, [CAM + ">RemoveBuildNatification"], "Remove them",
                       anchor=(0.5, 0)),
                button("ok", (110, 32), (180, 50), BLUE, [CAM + ">CloseBuildNatification"], "Keep them",
                       anchor=(0.5, 0))]),
        notice("send_ban", "Publishing refused", "This device may not publish machines.", "BanSendOk"),
        notice("send_ban_20", "Too few blocks", "A machine needs at least 20 blocks to be published.",
               "CloseTwentyBan"),
        question("rate_q", "Do you like Gearyard?", "RateGame", "RateNo", "Rate it", "Later"),
        settings_window(),
        question("true_bay_element", "Unlock this block?", "TrueBayItem", "CanselTrueBayItem", "Unlock", "Not now",
                 " "),
        question("true_bay_silver_skin", "Unlock the silver set?", "TrueBaySilverSkin", "CanselBaySilverSkin",
                 "Watch", "No"),
        question("no_silver_skin", "Silver blocks needed", "BayNoSilverOnLoad", "CanselNoSilverLoad", "Get them",
                 "Cancel", "This machine uses blocks of the silver set."),
        notice("no_money", "Not enough money", "Destroy things in play to earn more.", "CanselNoMoney"),
        window("shop", (600, 360), "Get money", [],
               [button("m100", (-180, 50), (160, 60), GOLD, [CAM + ">TrueBayGold>\"100\""], "100"),
                button("m1000", (0, 50), (160, 60), GOLD, [CAM + ">TrueBayGold>\"1000\""], "1000"),
                button("m3000", (180, 50), (160, 60), GOLD, [CAM + ">TrueBayGold>\"3000\""], "3000"),
                button("free", (-100, -30), (180, 52), GREEN, [CAM + ">TrueGetFreeGold"], "Free money"),
                button("back", (100, -30), (180, 52), BLUE, [CAM + ">GetMoneyBack"], "Money back"),
                button("close", (0, 34), (180, 52), GREY, [CAM + ">CloseShop"], "Close", anchor=(0.5, 0))]),
    ]
    # The edit tools stand with the other buttons, before the windows, which cover them.
    first_window = next(i for i, k in enumerate(kids) if k["name"] == "obj_help")
    kids[first_window:first_window] = edit_tools()
    return node("constructor", stretch(),
                {"type": "click_tester"},
                {"type": "PointerEvents", "on_press": [".>Down"], "on_release": [".>Up"]},
                {"type": "anumator_reanimate"},
                children=kids)


def hold_button(name, pos, size, control, caption, anchor):
    """A drive control: it calls the editor with true while pressed and false on release."""
    b = button(name, pos, size, GREY, [], caption, anchor=anchor, fs=22)
    b["components"] = [c for c in b["components"] if c.get("type") != "Button"]
    # Held down it turns blue (the tint lifts the grey), so the player sees the control is taken.
    b["components"].append({"type": "Button", "on_press": [CAM + ">" + control + ">true"],
                            "on_release": [CAM + ">" + control + ">false"], "pressed_color": [0.55, 1.0, 1.9, 1]})
    return b


def controls_panel():
    # Steering on the left, forward and back on the right, the way back to the editor on top.
    drive = [
        hold_button("left", (110, 110), (130, 130), "TurnLeft", "<", (0, 0)),
        hold_button("right", (260, 110), (130, 130), "TurnRight", ">", (0, 0)),
        hold_button("forward", (-110, 260), (130, 130), "Rool", "Go", (1, 0)),
        hold_button("back", (-110, 110), (130, 130), "RoolBack", "Back", (1, 0)),
        # Thrusters and weapons answer the fire control while it is held.
        hold_button("fire", (-260, 110), (130, 130), "TFire", "Fire", (1, 0)),
        # Lifting parts and mechanisms answer up and down.
        hold_button("up", (-260, 260), (130, 130), "FunUp", "Up", (1, 0)),
        hold_button("down", (-410, 110), (130, 130), "FunDowm", "Down", (1, 0)),
        button("editor", (110, -40), (180, 56), BLUE, [CAM + ">ReloadLevel"], "Editor", anchor=(0, 1)),
    ]
    return node("controls", stretch(), children=drive + [
        slider("time", rect((-140, -40), (260, 20), (0.5, 1)), value=1, max_value=2),
        # The play-mode money counter; it shows once the world pays money.
        # It grows in while a gain counts up, one unit a second with a coin sound, and shrinks away.
        node("money", rect((-260, -40), (170, 52), (1, 1)), image(PANEL, 26),
             {"type": "Animation", "clips": ["hidden: . scale 0 0 0 0", "shown: . scale 0 0.2 0.2 1, 0.25 1 1 1"],
              "clip": "hidden"},
             {"type": "Animator", "states": ["hidden", "shown"],
              "transitions": ["hidden -> shown : add : 0", "shown -> hidden : !add : 0"]},
             {"type": "AudioSource", "clip": "coin", "volume": 0.5},
             {"type": "add_money"},
             children=[label("", (0, 0), (150, 40), 24, GOLD)]) | {"scale": [0, 0, 0]},
        node("fari", rect((-40, -110), (60, 60), (1, 1)), image(GREY, 12),
             {"type": "Button", "on_click": [CAM + ">FariOnOff"]},
             children=[node("img", rect((0, 0), (40, 40)), image(WHITE, 0, "icon:star", raycast=False))]),
        node("fuel", rect((-470, -40), (220, 30), (1, 1)), image(PANEL, 15),
             children=[node("ind", rect((0, 0), (-8, -8), (0, 0), (1, 1)),
                            image("#f0a030", 11, fill_method="horizontal", fill_amount=1.0, raycast=False))]),
    ], active=False)


def switch(name, caption, call, pos, on_color=BLUE):
    """A row with its caption on the left and a sliding switch on the right. The switch's
    "Checkmark" (shown while on) is drawn over the off knob and carries the on knob as a dot."""
    track = node("track", rect((-40, 0), (68, 34), (1, 0.5)), image([0.06, 0.08, 0.11, 1], 17, raycast=False),
                 children=[node("knob", rect((-17, 0), (28, 28)), image(SOFT, 14, raycast=False)),
                           node("Checkmark", stretch(), image(on_color, 17, raycast=False),
                                text("\u25cf", 30, WHITE, "middle_right", raycast_target=False))])
    return node(name, rect(pos, (330, 46)), image([1, 1, 1, 0.05], 10),
                {"type": "Toggle", "on_change": [CAM + ">" + call]},
                children=[label(caption, (16, 0), (230, 40), 18, WHITE, "middle_left", anchor=(0, 0.5),
                                pivot=(0, 0.5)), track])


# The settings: the picture on the left, play aids on the right. The editor finds the controls by
# these names below "Panel".
def settings_window():
    left, right, top, step = -175, 175, 128, 50
    picture = [("swadows", "Shadows", "ShadowsEn"), None, ("bloom", "Bloom", "BloomEn"),
               ("deph", "Depth of field", "DephEn"), ("night", "Night", "DayNight"),
               ("lights", "Lamps", "LightsEnDis"), ("fps", "Frame rate", "FpsEn")]
    play = [("cam", "Follow camera", "AutoCam"), ("auto_rul", "Auto-steer", "AutoRull"),
            ("immortality", "Immortality", "Immo")]
    rows = [label("Picture", (left, top + 40), (330, 30), 16, SOFT, "middle_left"),
            label("Play aids", (right, top + 40), (330, 30), 16, SOFT, "middle_left")]
    for i, r in enumerate(picture):
        y = top - i * step
        if r is None:
            rows.append(node("quality_row", rect((left, y), (330, 46)), image([1, 1, 1, 0.05], 10), children=[
                label("Shadow quality", (16, 0), (150, 40), 16, WHITE, "middle_left", anchor=(0, 0.5),
                      pivot=(0, 0.5))]))
            rows.append(slider("shadows_quality", rect((left + 80, y), (140, 16)), min_value=1, max_value=4,
                               value=2, whole_numbers=True, on_change=[CAM + ">ShadowsQuality"]))
        else:
            rows.append(switch(r[0], r[1], r[2], (left, y)))
    for i, r in enumerate(play):
        rows.append(switch(r[0], r[1], r[2], (right, top - i * step), GREEN))
    rows.append(switch("touches", "Show touches", "en_clics", (right, top - 3 * step), GREEN))
    rows[-1]["components"][2]["on_change"] = ["path:displays/touches>en_clics"]
    return window("graphics", (760, 560), "Settings", [node("Panel", rect((0, 6), (720, 400)), children=rows)],
                  [button("close", (0, 34), (180, 52), BLUE, [CAM + ">CloseGraphics"], "Done", anchor=(0.5, 0))])


def windows():
    w = []
    w.append(question("help_q", "Welcome to Gearyard!", "Help_q_Yes", "Help_q_No", "Show me how", "I know",
                      "Would you like a short guide to building your first machine?"))
    # The local stand-in of a full-screen advertisement, over everything until it is closed.
    w.append(node("ad_overlay", stretch(), image([0.02, 0.03, 0.05, 0.94], 0), children=[
        label("Advertisement", (0, 60), (600, 60), 34, WHITE, name="title"),
        label("An advertisement would play here.", (0, 0), (600, 40), 18, SOFT, name="message"),
        button("close", (0, -80), (200, 56), BLUE, ["tag:ad_policy>CloseAd"], "Close")], active=False))
    w.append(notice("has_not_ad", "Nothing to show", "No offer is available right now.", "CloseHasNotAd"))
    w.append(notice("not_yet", "Coming soon", "This part of the game comes in a later version.", "CloseNotYet"))
    w.append(button("recenter", (40, 40), (150, 56), BLUE, [CAM + ">RecenterCamera"], "Target", icon="camera",
                    anchor=(0, 0), pivot=(0, 0), active=False))
    w.append(node("recenter_help", rect((0, 110), (560, 40), (0.5, 0)), image(PANEL, 12),
                  children=[label("Tap a block to turn the camera around it", stretch_it=True, fs=17)], active=False))
    w.append(controls_panel())
    # The menu stays open under the save dialog and the lists it opens, so it comes first.
    w.append(window("menu_window", (420, 626), "Menu", [], [
        button("save", (0, -100), (300, 56), GREEN, [CAM + ">Save"], "Save", icon="save", anchor=(0.5, 1)),
        button("load", (0, -166), (300, 56), BLUE, [CAM + ">Load"], "Load", icon="load", anchor=(0.5, 1)),
        button("shared", (0, -232), (300, 56), BLUE, [CAM + ">OpenUsersMechs"], "Shared machines", icon="star",
               anchor=(0.5, 1)),
        button("publish", (0, -298), (300, 56), ORANGE, [CAM + ">SendApparatButton"], "Publish", icon="share",
               anchor=(0.5, 1)),
        button("settings", (0, -364), (300, 56), GREY, [CAM + ">OpenGraphics"], "Settings", icon="gear",
               anchor=(0.5, 1)),
        button("share", (-78, 40), (144, 52), GREY, [CAM + ">OpenShareMenu"], "Share", icon="share",
               anchor=(0.5, 0)),
        button("close", (78, 40), (144, 52), GREY, [CAM + ">CloseMenu"], "Close", anchor=(0.5, 0)),
        button("quit", (0, -430), (300, 56), RED, [CAM + ">QuitGame"], "Quit", icon="close", anchor=(0.5, 1)),
        with_component(button("rate", (-102, -496), (96, 48), GREY, [".>RateUs"], "Rate", anchor=(0.5, 1)),
                       {"type": "SocialMedia"}),
        button("mail", (0, -496), (96, 48), GREY, [CAM + ">OpenSite"], "Mail", anchor=(0.5, 1)),
        button("rules", (102, -496), (96, 48), GREY, [CAM + ">OpenRulezz"], "Rules", anchor=(0.5, 1)),
    ]))
    w.append(window("save_gui", (520, 260), "Save machine", [
        node("Panel", rect((0, 10), (440, 56)), image([0.08, 0.1, 0.13, 1], 10), children=[
            node("name", stretch(4), {"type": "InputField", "character_limit": 40, "placeholder": "child:Placeholder",
                                       "text_component": "child:Text", "on_submit": [CAM + ">EnterEnded"]},
                 children=[label("", stretch_it=True, fs=22, align="middle_left"),
                           label("Machine name", stretch_it=True, fs=22, align="middle_left", color=[0.6, 0.64, 0.7, 1],
                                 name="Placeholder")])]),
    ], [button("save", (-110, 34), (180, 52), GREEN, [CAM + ">EnterEnded"], "Save", anchor=(0.5, 0)),
        button("cancel", (110, 34), (180, 52), GREY, [CAM + ">CenselSave"], "Cancel", anchor=(0.5, 0))]))
    # For a moment after a machine named like the working copy was saved under another name.
    w.append(node("save_renamed", rect((0, -130), (620, 90), (0.5, 1)), image(WINDOW, 14, raycast=False, shadow=6),
                  children=[label("", (0, 0), (590, 74), 18, SOFT, name="message")], active=False))
    w.append(window("load_gui", (760, 560), "My machines", [
        node("scroll", rect((0, -10), (700, 410)), image([0, 0, 0, 0.2], 10),
             {"type": "ScrollRect", "horizontal": False, "vertical": True}, {"type": "RectMask"},
             children=[node("buttons", rect((0, 0), (0, 0), (0, 1), (1, 1), pivot=(0.5, 1)),
                            {"type": "LayoutGroup", "direction": "grid", "padding": 10, "spacing": [10, 10],
                             "cell_size": [216, 190], "fit_content": True})])],
        [button("close", (0, 30), (180, 48), GREY, [CAM + ">CenselLoad"], "Close", anchor=(0.5, 0))]))
    # The notice that there is nothing to load opens over the menu, so it comes after it.
    w.append(notice("mes", "No machine", "There is no machine to load.", "PonMes"))
    w.append(notice("mech_load_error", "Cannot read the machine", "The machine file is damaged.",
                    "CloseLoadError"))
    w.extend(button_windows())
    w.append(window("share_menu", (460, 260), "Share", [label("Show your machine to friends", (0, 10), (400, 60))],
                    [button("share", (-100, 34), (170, 52), GREEN, [CAM + ">ShareImage"], "Share",
                            anchor=(0.5, 0)),
                     button("close", (100, 34), (170, 52), GREY, [CAM + ">CloseShareMenu"], "Close",
                            anchor=(0.5, 0))]))
    w.append(window("new_helps", (760, 480), "How to build", [
        label("1. Pick a block on the left.\n2. Tap a small anchor on your machine to see the block there.\n"
              "3. Turn it with the arrows, then tap Build.\n4. Press Play and drive with the arrow keys.",
              (0, 0), (680, 280), 22, SOFT, "upper_left")],
        [button("close", (0, 34), (200, 56), GREEN, [CAM + ">CloseNewHelps"], "Let's build", anchor=(0.5, 0))]))
    w.append(notice("wats_new", "What is new", "New blocks, a bigger world and shared machines.", "CloseWatsNew"))
    w.append(window("offer", (520, 300), "Special offer", [label("1 Ad", (0, 0), (300, 40), 24, GOLD, name="cost")],
                    [button("get", (-100, 34), (170, 52), GREEN, [CAM + ">TrueGetOffer"], "Get",
                            anchor=(0.5, 0)),
                     button("close", (100, 34), (170, 52), GREY, [CAM + ">CanselOffer"], "No", anchor=(0.5, 0))]))
    w.append(question("send_cost", "Publish for 100?", "BaySendApparat", "CanselSendApparat", "Publish", "Cancel",
                      "Publishing your machine costs 100 money."))
    w.append(window("sender_nick", (520, 260), "Your name", [
        node("Panel", rect((0, 10), (440, 56)), image([0.08, 0.1, 0.13, 1], 10), children=[
            node("name", stretch(4), {"type": "InputField", "character_limit": 24, "placeholder": "child:Placeholder",
                                       "text_component": "child:Text"},
                 children=[label("", stretch_it=True, fs=22, align="middle_left"),
                           label("Creator name", stretch_it=True, fs=22, align="middle_left", color=[0.6, 0.64, 0.7, 1],
                                 name="Placeholder")])])],
        [button("ok", (0, 34), (180, 52), GREEN, [CAM + ">SendMech"], "Publish", anchor=(0.5, 0))]))
    w.append(paint_window())
    w.append(window("fuel_shop", (520, 300), "Out of fuel", [label("Wait for the tank to refill, or get more.",
                                                                    (0, 10), (440, 60))],
                    [button("inf", (-165, 34), (150, 52), GREEN, [CAM + ">FuelGetInf"], "Endless",
                            anchor=(0.5, 0)),
                     button("free", (0, 34), (150, 52), BLUE, [CAM + ">FuelGetFree"], "Fill up",
                            anchor=(0.5, 0)),
                     button("close", (165, 34), (150, 52), GREY, [CAM + ">CloseFuelWindow"], "Close",
                            anchor=(0.5, 0))]))
    # The shared list and its messages.
    w.append(window("users_mechs", (900, 640), "Shared machines", [
        node("scroll", rect((0, -6), (840, 404)), image([0, 0, 0, 0.2], 10),
             {"type": "ScrollRect", "horizontal": False, "vertical": True}, {"type": "RectMask"},
             children=[node("buttons", rect((0, 0), (0, 0), (0, 1), (1, 1), pivot=(0.5, 1)),
                            {"type": "LayoutGroup", "direction": "vertical", "padding": 8, "spacing": [0, 8],
                             "fit_content": True})]),
        label("", (0, 92), (240, 30), 17, SOFT, name="page", anchor=(0.5, 0))],
        [button("by_date", (-120, -80), (200, 44), GREY, [CAM + ">SortByDate"], "Newest", icon="load",
                anchor=(0.5, 1), fs=17),
         button("by_rating", (120, -80), (200, 44), GREY, [CAM + ">SortByRating"], "Best rated", icon="star",
                anchor=(0.5, 1), fs=17),
         button("left", (-300, 30), (120, 48), BLUE, ["tag:firebase>LeftPage"], icon="left", anchor=(0.5, 0)),
         button("right", (300, 30), (120, 48), BLUE, ["tag:firebase>RightPage"], icon="right", anchor=(0.5, 0)),
         button("close", (0, 30), (160, 48), GREY, [CAM + ">CloseUserMecs"], "Close", anchor=(0.5, 0))]))
    w.append(window("connect_error", (460, 210), "No connection",
                    [label("The shared list cannot be reached.", (0, 12), (400, 80), 18, SOFT, name="message")],
                    [button("ok", (0, 32), (180, 50), BLUE, ["tag:firebase>CloseConnectError"], "OK",
                            anchor=(0.5, 0))]))
    # A machine of the list that failed its test drive; the controller fills in why.
    w.append(notice("screen_refused", "Machine refused", "", "CloseScreenRefused", target="tag:firebase"))
    w.append(node("loading_splash", stretch(), image([0.05, 0.07, 0.1, 0.8], 0),
                  children=[label("Loading…", (0, 0), (400, 60), 32)], active=False))
    # The editor passes the close of the already-voted message on to the online controller; the
    # other two windows of the controller are closed by the controller itself.
    w.append(notice("aready_rate", "Already voted", "You can vote again tomorrow.", "AlreadyCloseMess"))
    w.append(notice("sended", "Published", "Your machine is in the shared list.", "CloseSended",
                    target="tag:firebase"))
    w.append(notice("ban_mess", "Publishing refused", "This device may not publish machines.", "CloseBanMess",
                    target="tag:firebase"))
    return w


# The icons a custom button can show, by icon index.
BUTTON_ICONS = ["up", "down", "left", "right", "rotate", "fire", "star", "plus", "minus", "gear", "play", "stop"]


def step_bar(name, t, ready=None, cancel=None, ready_text="Ready", active=False):
    """A bar at the top of the screen for a step of making a button: what to do, and its buttons.
    Its text flashes when the player says ready too early."""
    # The text fills the bar left of its buttons.
    kids = [node("Text", rect((-115 if ready and cancel else 0, 0), (440 if ready and cancel else 600, 40)),
                 text(t, 17, WHITE, "center", best_fit=True, min_font_size=9))]
    flashing(kids[0])
    if ready:
        kids.append(button("ready", (-180 if cancel else -70, 0), (120, 44), GREEN, [CAM + ">" + ready], ready_text,
                           anchor=(1, 0.5)))
    if cancel:
        kids.append(button("cancel", (-60, 0), (100, 44), GREY, [CAM + ">" + cancel], "Cancel", anchor=(1, 0.5)))
    # Below the play controls' speed bar and fuel gauge, which show while a button is placed.
    return node(name, rect((0, -112), (700, 60), (0.5, 1)), image(PANEL, 12), children=kids, active=active)


def button_windows():
    w = []
    w.append(window("controls_q", (440, 340), "Control buttons", [], [
        button("create", (0, -96), (300, 52), GREEN, [CAM + ">CreateButton"], "New button", icon="plus",
               anchor=(0.5, 1)),
        button("delete", (0, -156), (300, 52), RED, [CAM + ">DeleteButton"], "Delete buttons", icon="trash",
               anchor=(0.5, 1)),
        button("delay", (0, -216), (300, 52), BLUE, [CAM + ">OpenDelayDialog"], "Work and pause", icon="pause",
               anchor=(0.5, 1)),
        button("close", (0, 30), (160, 44), GREY, [CAM + ">CloseButtonsMenu"], "Close", anchor=(0.5, 0))]))
    w.append(step_bar("create_button", "Tap where the new button goes", "CreateButtonReady", "CanselCreateButton"))
    w.append(step_bar("create_button_select_obj", "Tap the parts this button drives", "SelectObjsReady",
                      "CanselCreateButton"))
    w.append(step_bar("create_button_rot_obj", "Tap a part to turn its arrow the other way", "ChangeObjRotReady",
                      "CanselCreateButton"))
    w.append(step_bar("destroy_button_help", "Tap a button to delete it", "DeletButtonReady", ready_text="Done"))
    icons = [button("i%d" % i, (-250 + (i % 6) * 100, -110 - (i // 6) * 92), (80, 80), BLUE,
                    [CAM + ">SelectIcoReady>%d" % i], icon=n, anchor=(0.5, 1), radius=40)
             for i, n in enumerate(BUTTON_ICONS)]
    w.append(window("create_button_ico", (640, 360), "Choose an icon", icons,
                    [button("cancel", (0, 30), (160, 44), GREY, [CAM + ">CanselCreateButton"], "Cancel",
                            anchor=(0.5, 0))]))
    w.append(step_bar("delay_select_obj_help", "Tap the moving part to set its work and pause", cancel="CanselDelay"))
    w.append(window("delay_controler", (520, 340), "Work and pause", [
        node("Panel", rect((0, 0), (460, 200)), children=[
            label("Pause, s", (-150, 70), (140, 30), 18, SOFT, "middle_left", name="delay_label"),
            label("0", (150, 70), (140, 30), 20, GOLD, "middle_right", name="delay_text"),
            slider("delay_scroll", rect((0, 36), (400, 20))),
            label("Work, s", (-150, -10), (140, 30), 18, SOFT, "middle_left", name="doing_label"),
            label("∞", (150, -10), (140, 30), 20, GOLD, "middle_right", name="doing_text"),
            slider("doing_scroll", rect((0, -44), (400, 20)), "#27ae60"),
        ])], [button("ok", (-95, 30), (160, 44), GREEN, [CAM + ">DelayControlReady"], "OK", anchor=(0.5, 0)),
              button("cancel", (95, 30), (160, 44), GREY, [CAM + ">CanselDelay"], "Cancel", anchor=(0.5, 0))]))
    w.append(notice("bindings_dropped", "Buttons changed",
                    "Some buttons of this machine named parts it does not have. Those bindings were dropped.",
                    "CloseBindingsNotice"))
    return w


ARROW = "#ffd23f"


def arrow_mesh(shape, size, color=ARROW):
    """A bright arrow part that casts no shadow, so it reads on any block, and shows through the
    machine where a block stands in front of it."""
    return [{"type": "MeshFilter", "primitive": shape, "size": size},
            {"type": "MeshRenderer", "color": color, "emission": [1.0, 0.8, 0.2, 1], "cast_shadows": False,
             "receive_shadows": False, "show_through": True}]


def arrow_part(name, shape, size, pos, rot, color=ARROW):
    return {"name": name, "position": list(pos), "rotation": list(rot), "components": arrow_mesh(shape, size, color)}


def turn_arrow(name, rot=(0, 0, 0), active=True):
    """An arc about the indicator's z axis with its head at the end of a positive turn."""
    import math
    r, parts = 0.5, []
    steps = 10
    for i in range(steps):
        a = -110 + 220 * (i + 0.5) / steps
        rad = math.radians(a)
        parts.append(arrow_part("arc", "box", [0.11, 2 * r * math.sin(math.radians(110 / steps)) + 0.03, 0.11],
                                (round(r * math.cos(rad), 4), round(r * math.sin(rad), 4), 0), (0, 0, round(a, 2))))
    head = math.radians(118)
    parts.append(arrow_part("head", "cone", [0.32, 0.34, 0.32], (round(r * math.cos(head), 4),
                                                                   round(r * math.sin(head), 4), 0), (0, 0, 118)))
    o = {"name": name, "position": [0, 0, 0], "rotation": list(rot), "children": parts}
    if not active:
        o["active"] = False
    return o


def push_arrow(name, rot=(0, 0, 0), active=True):
    """A straight arrow along the indicator's z axis, head forward."""
    o = {"name": name, "position": [0, 0, 0], "rotation": list(rot), "children": [
        arrow_part("shaft", "cylinder", [0.12, 0.5, 0.12], (0, 0, -0.1), (90, 0, 0)),
        arrow_part("head", "cone", [0.34, 0.3, 0.34], (0, 0, 0.28), (90, 0, 0))]}
    if not active:
        o["active"] = False
    return o


def indicators():
    # The button shows one face below "ind" at a time; "back" is the forward arc mirrored.
    rot = {"name": "rot_dir_ind", "children": [{"name": "ind", "children": [
        turn_arrow("forward"), turn_arrow("back", (180, 0, 0), active=False)]}]}
    push = {"name": "force_indic", "children": [{"name": "ind", "children": [
        push_arrow("right"), push_arrow("left", (0, 180, 0), active=False)]}]}
    return {"rot_dir_ind": rot, "force_indic": push}


def paint_window():
    presets = ["#e74c3c", "#f39c12", "#f1c40f", "#2ecc71", "#3498db", "#9b59b6", "#ecf0f1", "#34495e"]
    # A preset takes the colour of its child "color"; the call names the button.
    color_buttons = [button("c%d" % i, (0, 0), (44, 44), c, [CAM + ">SetColor>c%d" % i], radius=22,
                            children=[node("color", stretch(4), image(c, 18, raycast=False))])
                     for i, c in enumerate(presets)]
    color_buttons.append(node("col_ind", rect((0, 0), (44, 44)), image([0, 1, 0, 1], 22, border_width=3,
                                                                        border_color=WHITE)))
    # The sliders start at the starting paint colour (green): painting copies them into it each frame.
    def channel(n, y, c, v):
        return slider(n, rect((105, y), (160, 18)), c, value=v,
                      children=[label(n.upper(), (-98, 0), (24, 26), 16, c)])
    return node("color_paint", stretch(), children=[
        node("palette", rect((16, 16), (460, 240), (0, 0), pivot=(0, 0)), image(PANEL, 16), children=[
            # Picked by its point from the bottom-left corner, its pivot.
            node("pal", rect((-215, -100), (200, 200), pivot=(0, 0)), image(WHITE, 6, "paint_palette", raycast=True),
                 {"type": "PointerEvents", "on_press": [CAM + ">PickColor"]}),
            node("col", rect((105, 62), (72, 72)), image([0, 1, 0, 1], 12, border_width=3, border_color=WHITE)),
            channel("r", -2, "#ff6b6b", 0), channel("g", -42, "#4cd97b", 1), channel("b", -82, "#5aa9ff", 0),
            slider("a", rect((211, 0), (16, 200)), "#cccccc", vertical=True, value=1, on_change=[CAM + ">Setblack"]),
        ]),
        node("color_buttons", rect((0, -40), (560, 60), (0.5, 1)), image(PANEL, 16),
             {"type": "LayoutGroup", "direction": "horizontal", "padding": 8, "spacing": [8, 0]},
             children=color_buttons),
        button("close", (-110, 36), (170, 64), GREEN, [CAM + ">CloseColorPaint"], "Done", anchor=(1, 0),
               pivot=(0.5, 0)),
    ], active=False)


def templates():
    pal = node("palette_button", rect((0, 0), (100, 112)), image([0.2, 0.24, 0.31, 1], 12),
               {"type": "Button", "on_click": [".>Click"]},
               {"type": "ButtonPress"},
               children=[
                   node("Image", rect((0, 12), (72, 72)), image(WHITE, 8, raycast=False)),
                   node("Text", rect((0, -40), (96, 26)), text("", 13, WHITE, "center", best_fit=True,
                                                               min_font_size=8)),
                   node("lock", stretch(), image([0, 0, 0, 0.55], 12, raycast=False), children=[
                       node("icon", rect((0, 14), (36, 36)), image(GOLD, 0, "icon:lock", raycast=False)),
                       node("cost", rect((0, -22), (90, 24)), text("", 16, GOLD, "center")),
                   ], active=False),
               ])
    load = node("load_entry", rect((0, 0), (216, 190)), image([0.2, 0.24, 0.31, 1], 12),
                {"type": "Button", "on_click": [".>SendLoad"]}, {"type": "load_button"},
                children=[
                    node("Image", rect((0, 18), (200, 120)), image(WHITE, 8, raycast=False)),
                    node("Text", rect((-20, -70), (160, 30)), text("", 16, WHITE, "middle_left", best_fit=True)),
                    button("delete", (-20, 22), (36, 36), RED, ["..>SendRemove"], icon="trash", anchor=(1, 0)),
                ])
    # A custom button stands where the player put it, measured from the panel's middle. Held, it
    # lights up like the drive controls.
    cb = node("cbutton", rect((0, 0), (104, 104)), image("#2e86de", 52, border_width=4, border_color=WHITE, shadow=5),
              {"type": "Button", "on_press": [".>Pressed"], "on_release": [".>Released"],
               "pressed_color": [0.55, 1.0, 1.9, 1]},
              {"type": "custom_button", "icos": ["icon:" + n for n in BUTTON_ICONS],
               "rot_dir_ind": "template:rot_dir_ind", "force_indic": "template:force_indic"},
              children=[node("ico", rect((0, 0), (60, 60)), image(WHITE, 0, "icon:star", raycast=False))])
    # A touch marker: a soft ring under a finger.
    marker = node("click", rect((0, 0), (64, 64)), image([1, 1, 1, 0.6], 32, raycast=False, border_width=4,
                                                      border_color=[1, 1, 1, 0.9]), {"type": "click"})
    # One row of the shared list: picture, name, rating, date, creator, and its load button.
    row = node("user_button", rect((0, 0), (816, 128)), image([0.2, 0.24, 0.31, 1], 12),
               {"type": "load_button", "user_mechs": True},
               children=[
                   node("Image", rect((112, 0), (200, 120), (0, 0.5)), image(WHITE, 8, raycast=False)),
                   node("name", rect((232, 30), (260, 36), (0, 0.5), pivot=(0, 0.5)),
                        text("", 22, WHITE, "middle_left", best_fit=True, min_font_size=12)),
                   node("creator", rect((232, -6), (260, 28), (0, 0.5), pivot=(0, 0.5)),
                        text("", 16, SOFT, "middle_left", best_fit=True, min_font_size=10)),
                   node("img", rect((232, -36), (260, 26), (0, 0.5), pivot=(0, 0.5)), children=[
                       node("data", stretch(), text("", 14, [0.6, 0.64, 0.7, 1], "middle_left", best_fit=True,
                                                    min_font_size=9))]),
                   vote_button("vote_up", 27, True),
                   vote_button("vote_down", -27, False),
                   node("star", rect((-236, 0), (30, 30), (1, 0.5)), image(GOLD, 0, "icon:star", raycast=False)),
                   node("rait", rect((-188, 0), (60, 36), (1, 0.5)), text("", 24, GOLD, "middle_left")),
                   button("load", (-84, 0), (144, 52), GREEN, ["..>SendLoad"], "Load", icon="load", anchor=(1, 0.5),
                          fs=17),
               ])
    return {"palette_button": pal, "load_entry": load, "cbutton": cb, "click": marker, "user_button": row, **indicators()}


def with_component(o, c):
    o["components"].append(c)
    return o


def flashing(lbl):
    lbl["components"].append({"type": "text_effect", "col": WHITE})
    return lbl


def displays():
    """A canvas of its own over the interface: the frame-rate display (shown by the settings) and
    the layer of touch markers."""
    fps = node("fps", rect((340, 6), (200, 24), (0, 0), pivot=(0, 0)),
               text("", 16, WHITE, "middle_left", shadow_color=[0, 0, 0, 0.7]), {"type": "fps_counter"}, tag="fps")
    touches = node("touches", stretch(), {"type": "show_clicks", "click_obj": "template:click",
                                          "tog": "path:GUI/constructor/graphics/Panel/touches"})
    return node("displays", stretch(), {"type": "Canvas", "reference_resolution": [1280, 720], "match": 0.5},
                children=[fps, touches])


def gui():
    return node("GUI", stretch(), {"type": "Canvas", "reference_resolution": [1280, 720], "match": 0.5},
                children=[editor_panel()] + windows(), tag="GUI")


def main(content=CONTENT):
    ui = os.path.join(content, "ui")
    os.makedirs(ui, exist_ok=True)
    with open(os.path.join(ui, "gui.json"), "w") as f:
        json.dump(gui(), f, indent=1, ensure_ascii=False)
        f.write("\n")
    with open(os.path.join(ui, "displays.json"), "w") as f:
        json.dump(displays(), f, indent=1, ensure_ascii=False)
        f.write("\n")
    for name, t in templates().items():
        with open(os.path.join(ui, name + ".json"), "w") as f:
            json.dump(t, f, indent=1, ensure_ascii=False)
            f.write("\n")


if __name__ == "__main__":
    main(*sys.argv[1:2])
