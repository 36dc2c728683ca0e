#!/usr/bin/env python3
"""Writes the string tables (content/lang/localise.json). Indices are what the game looks up:
general texts by caption index, block names and descriptions by a block's text index."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "content", "lang", "localise.json")

# Block names and descriptions, by the blocks' text index (my_id).
UNITS = [
    ("Wooden box", "Деревянный ящик", "木箱", "A light, cheap cube. Anything can be built on it."),
    ("Plank", "Доска", "木板", "A flat board for floors and wide frames."),
    ("Metal box", "Металлический ящик", "金属箱", "Heavy and tough: it takes a lot of damage."),
    ("Wedge", "Клин", "楔子", "A sloped block of the silver set."),
    ("Wheel", "Колесо", "车轮", "Drives the machine forward and back."),
    ("Steering wheel", "Руль", "转向轮", "A wheel that also turns left and right."),
    ("Big wheel", "Большое колесо", "大轮子", "Large and grippy for rough ground."),
    ("Hinge", "Шарнир", "铰链", "Turns the block on top of it."),
    ("Piston", "Поршень", "活塞", "Pushes the block on top of it up and down."),
    ("Float", "Поплавок", "浮子", "Keeps the machine on the water."),
    ("Hull", "Корпус лодки", "船体", "A boat hull that glides over water."),
    ("Thruster", "Двигатель", "推进器", "Pushes the machine with a jet of fire."),
    ("Wing", "Крыло", "机翼", "Lifts the machine at speed."),
    ("Fan", "Вентилятор", "风扇", "A hover fan of the silver set."),
    ("Blade", "Лезвие", "刀片", "Cuts whatever it touches."),
    ("Saw", "Пила", "锯子", "A spinning disc of steel."),
    ("Gun", "Пушка", "枪", "Fires at enemies near the machine."),
    ("Rocket launcher", "Ракетница", "火箭发射器", "Rockets of the silver set."),
]

GENERAL = {
    0: ("Gearyard", "Gearyard", "Gearyard"),
    1: ("Build", "Создать", "创建"),
    2: ("Remove", "Удаление", "删除"),
    3: ("Share", "Поделиться", "分享"),
    4: ("Play", "Играть", "开始"),
    5: ("Menu", "Меню", "菜单"),
    6: ("Save", "Сохранить", "保存"),
    7: ("Load", "Загрузить", "加载"),
    8: ("Settings", "Настройки", "设置"),
    9: ("Money", "Деньги", "金钱"),
    10: ("Fuel", "Топливо", "燃料"),
    24: ("Building", "Строительство", "建造"),
    25: ("Erase", "Убрать", "清除"),
    26: ("Target", "Цель", "目标"),
    27: ("Back", "Назад", "返回"),
    61: ("Created by: ", "Автор: ", "作者: "),
}


def table(lang):
    out = [""] * 62
    for i, t in GENERAL.items():
        out[i] = t[lang]
    return out


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    loc = {
        "type": "localise",
        "English": table(0), "English_units": [u[0] for u in UNITS], "English_obj_helps": [u[3] for u in UNITS],
        "Russian": table(1), "Russian_units": [u[1] for u in UNITS], "Russian_obj_helps": [u[3] for u in UNITS],
        "Chinese": table(2), "Chinese_units": [u[2] for u in UNITS], "Chinese_obj_helps": [u[3] for u in UNITS],
        "need_rus": True, "force_cz": False,
    }
    with open(OUT, "w") as f:
        json.dump({"name": "localisation", "tag": "localize", "components": [loc]}, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
