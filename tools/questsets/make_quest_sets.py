#!/usr/bin/env python3
"""Writes the two earlier quest sets from the current one.

Set 1 (bundle/config/quests.json) and set 2 (bundle/config/quests/quests_2.json) share most of
their quests with the current set (bundle/config/quests/quests_release.json); the rest are told
here as a current record with a few changes, or in full. The written files are what the game
reads; `--check` compares them with what this script would write and fails on any difference, so
a change to the current set that the earlier sets share shows up until the files are written again.

A quest whose current record does not exist yet is left out, and so is every quest that (through
its requirements) depends on a left-out one, so that each written set stays whole in itself; the
script names them on stderr.

Localisation keys the current set also carries take its English default (the game keeps the first
default it registers, and set 1 is read first), except where a record keeps its own wording on
purpose (`own`).
"""

import argparse
import copy
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CURRENT = "bundle/config/quests/quests_release.json"
SET_FILES = {1: "bundle/config/quests.json", 2: "bundle/config/quests/quests_2.json"}


class Missing(Exception):
    """A current record that a quest is built from does not exist (yet)."""


_current = {}


def cur(quest_id):
    if quest_id not in _current:
        raise Missing(quest_id)
    return copy.deepcopy(_current[quest_id])


# --- record helpers ----------------------------------------------------------------------------

OWN = "__own"  # marks a text that keeps its own default; removed before writing


def T(key, text, own=False):
    t = {"_T": [key, text]}
    if own:
        t[OWN] = True
    return t


def line(actor, spine, key, text, confirm=False):
    r = {"actor": actor, "spine": spine, "content": T(key, text)}
    if confirm:
        r["confirm"] = True
    return r


def speech(lines, instant=False, tutorial=None):
    r = {"id": "speech_popup"}
    if instant:
        r["instant_popup"] = True
    r["data"] = lines
    if tutorial:
        r["tutorial"] = tutorial
    return r


def step(kind, tutorial=None, **fields):
    r = {"id": kind}
    r.update(fields)
    if tutorial:
        r["tutorial"] = tutorial
    return r


def building(name, count, tutorial=None):
    return step("building", tutorial, buildings=[name], count=count)


def wait(event, argument=None, tutorial=None):
    r = {"id": "wait_for_event", "event": event}
    if argument is not None:
        r["argument"] = argument
    if tutorial:
        r["tutorial"] = tutorial
    return r


def sequence(*steps):
    return {"id": "sequence", "tasks": list(steps)}


def level(description, task, reward=None):
    r = {"description": description}
    if reward is not None:
        r["reward"] = reward
    r["task"] = task
    return r


def completed(*quests):
    return {"id": "completed_quests", "quests": list(quests)}


def tech_keyed(*techs):
    return {"tech": list(techs)}


def tech_id(*techs):
    return {"id": "tech", "rewards": list(techs)}


def versions(*records):
    out = []
    for n, r in enumerate(records, 1):
        r = copy.deepcopy(r)
        r["version"] = n
        out.append(r)
    return out


def steps_of(record, level_index=0):
    return record["levels"][level_index]["task"]["tasks"]


def nth(record, n, level_index=0):
    """Step n (from 1) of a level's sequence."""
    return steps_of(record, level_index)[n - 1]


def tut(record, n, level_index=0):
    return nth(record, n, level_index).setdefault("tutorial", {})


def drop(record, n, *keys, level_index=0):
    t = tut(record, n, level_index)
    for k in keys:
        t.pop(k, None)
    if not t:
        del nth(record, n, level_index)["tutorial"]


def required(record, *quests):
    record["requirement"] = completed(*quests)
    return record


SEVEN_OFF = {k: False for k in ("home_button", "leaderboards_button", "merchant_button", "missions_button",
                                "social_button", "space_button", "spacecraft_button")}


def flags(base, **extra):
    out = dict(base)
    out.update(extra)
    return dict(sorted(out.items()))


ZOOM_066 = {"percentage": 0.66, "time": 1.5, "pos": [10518, 10000]}
ZOOM_033 = {"percentage": 0.33, "time": 1.5, "pos": [10518, 10000]}
BUILD_ARROW_OLD = [175, -225]


# --- opening quests ------------------------------------------------------------------------------

def new_home_head():
    return {
        "title": T("MISSION_NEW_HOME_TITLE", "A New Home"),
        "icon": "ui/icons/missions/village.png",
        "automatic_claim": True,
    }


def new_home_lines():
    return [
        line("Captain", "left", "MISSION_NEW_HOME_CONVERSATION1", "We made it. This asteroid is our new home now."),
        line("Info", "right", "MISSION_NEW_HOME_CONVERSATION2", "A main warehouse on the ground will keep the supplies safe."),
        line("Captain", "left", "MISSION_NEW_HOME_CONVERSATION3", "Then the main warehouse comes first.", confirm=True),
    ]


def new_home_1():
    r = new_home_head()
    warehouse = {
        "lock_building_selector": True,
        "lock_camera": True,
        "mimic_building_id": "main_warehouse",
        "save_on_start": True,
        "ui_state": {"build_button": False},
        "touch_filter": ["approve"],
        "force_build_position": [-21, 184],
        "map_object_arrow_position": [-27, 190],
        "zoom": dict(ZOOM_033),
    }
    r["levels"] = [level(
        T("MISSION_NEW_HOME_DESCRIPTION", "Build the main warehouse."),
        sequence(
            speech(new_home_lines(), instant=True, tutorial={
                "lock_camera": True, "save_on_start": True, "ui_state": flags(SEVEN_OFF), "touch_filter": []}),
            step("touch_element", {
                "lock_camera": True, "shop_tab": "resources", "ui_state": flags(SEVEN_OFF), "touch_filter": ["build"],
                "arrow": {"spine": "ftue_arrow_w", "offset": list(BUILD_ARROW_OLD), "ui_link": ["buttons", "build"]}},
                slot="build"),
            wait("all_items_loaded", tutorial={"disable_saving": True, "lock_camera": True}),
            wait("begin_buying_building", tutorial={
                "disable_saving": True, "lock_camera": True, "touch_filter": ["main_warehouse", "background"],
                "arrow": {"spine": "ftue_arrow_w", "offset": [450, 0], "ui_link": ["main_warehouse", "background"]},
                "zoom": dict(ZOOM_066)}),
            building("main_warehouse", 1, warehouse),
        ))]
    return r


def set1_new_home_2():
    r = new_home_1()
    s = steps_of(r)
    s[0]["tutorial"]["ui_state"] = flags(SEVEN_OFF, boost_button=False, dailygoals_button=False, marketplace_button=False)
    s[1]["tutorial"]["ui_state"] = flags(SEVEN_OFF, boost_button=False)
    del s[3]["tutorial"]["zoom"]
    last = s[4]
    del last["tutorial"]["zoom"]
    last["tutorial"]["finger"] = True
    s[4:] = [step("dummy_task", {"zoom": dict(ZOOM_066)}), last]
    return r


def set2_new_home_3():
    r = cur("mission_new_home")
    drop(r, 1, *list(tut(r, 1).keys()))
    return r


def set2_new_home_2():
    r = set2_new_home_3()
    del steps_of(r)[0]
    return r


def merchant_1(requirement):
    return {
        "title": T("MISSION_MERCHANT_TITLE", "The Merchant"),
        "icon": "ui/icons/missions/village.png",
        "priority": 3,
        "requirement": completed(requirement),
        "levels": [level(
            T("MISSION_MERCHANT_DESCRIPTION", "Meet the merchant."),
            sequence(speech([
                line("Merchant", "left", "MERCHANT_SHIP_APPEAR_DIALOG_1", "Greetings, colonists! I trade in everything you could need."),
                line("Merchant", "left", "MERCHANT_SHIP_APPEAR_DIALOG_2", "Visit my ship often: there is a free gift now and then."),
            ], instant=True, tutorial={
                "zoom": {"percentage": 0.33, "time": 1, "pos": [8514, 8900]},
                "permanent_trigger": ["merchant_was_presented"],
                "ui_state": {"boost_button": True, "merchant_button": True},
            })))],
    }


def set1_merchant_2():
    r = required(cur("mission_merchant"), "mission_food_and_cells")
    tut(r, 2)["arrow"]["offset"] = [215, -85]
    return r


def set1_friends():
    r = cur("mission_friends_and_neighbours")
    nth(r, 6)["tutorial"] = {"freeze_space_combat_timer": True, "skippable": True}
    return r



def set2_house1_1():
    r = cur("mission_house1")
    r["levels"][0]["description"] = T("MISSION_GENESIS_DESCRIPTION", "Build an oxygen generator.")
    nth(r, 1)["tutorial"] = {"lock_building_selector": True}
    nth(r, 6)["tutorial"] = {"disable_saving": True, "touch_filter": ["approve", "oxygen_generator", "background"]}
    tut(r, 9)["arrow"] = {"spine": "ftue_arrow_w", "offset": [140, 110], "ui_link": ["buttons", "missions"]}
    del steps_of(r)[9:]
    return r


def set1_house1_1():
    r = set1_house1_2()
    nth(r, 1)["tutorial"] = {"lock_building_selector": True}
    drop(r, 6, "queue_tip")
    tut(r, 9)["arrow"] = {"spine": "ftue_arrow_w", "offset": [220, 170], "ui_link": ["buttons", "missions"]}
    del steps_of(r)[9:]
    return r


def set1_house1_2():
    r = cur("mission_house1")
    r["levels"][0]["description"] = T("MISSION_GENESIS_DESCRIPTION", "Build an oxygen generator.")
    tut(r, 3)["arrow"]["offset"] = list(BUILD_ARROW_OLD)
    tut(r, 10)["arrow"]["offset"] = [140, 35]
    return r


def house1_2_1():
    return {
        "title": T("MISSION_GENESIS_TITLE", "Genesis"),
        "icon": "ui/icons/missions/dome.png",
        "requirement": completed("mission_house1"),
        "levels": [level(
            T("MISSION_GENESIS2_DESCRIPTION", "Build two houses."),
            sequence(
                building("house_1", 2, {
                    "save_on_start": True, "shop_tab": "residences", "restrict_shop_to_num_buildings": ["house_1", 2],
                    "ui_state": {"space_button": False}}),
                speech([
                    line("Captain", "left", "MISSION_GENESIS2_CONVERSATION_1", "The officers will stay aboard the ship for now."),
                    line("Engineer", "right", "MISSION_GENESIS2_CONVERSATION_2", "Then the houses are for the workers."),
                ], instant=True)),
            tech_id("veggie_farm_tech"))],
    }


def set1_house1_2_2():
    r = cur("mission_house1_2")
    for n in (2, 7):
        tut(r, n)["arrow"]["offset"] = list(BUILD_ARROW_OLD)
    return r


# --- middle quests -------------------------------------------------------------------------------

def grains(version):
    power_step = building("power_extension", 1)
    level2 = [power_step]
    if version == 2:
        level2 = [
            wait("selected_building", "power_generator", {
                "desired_building_to_select": "power_generator", "point_arrow_on_building": True,
                "map_object_arrow_offset": [0, -100],
                "focus_on_building": {"id": "power_generator", "time": 2, "zoom": 0.25, "offset": [-3, 3]}}),
            building("power_extension", 1, {
                "arrow": {"spine": "ftue_arrow_s", "offset": [0, 275], "ui_link": ["button_extend"]}}),
        ]
    level2.append(speech([line("Info", "left", "MISSION_GRAINS2_CONVERSATION_1", "Now build the titanium smeltery.", True)],
                         instant=True, tutorial={"permanent_trigger": ["disable_powerplant_extensions"]}))
    return {
        "title": T("MISSION_GRAINS_TITLE", "Grains"),
        "icon": "ui/icons/missions/grain.png",
        "requirement": completed("mission_fruits"),
        "levels": [
            level(T("MISSION_GRAINS1_DESCRIPTION", "Build a titanium mine."), sequence(
                speech([
                    line("Scientist", "left", "MISSION_GRAINS1_CONVERSATION_1", "Wheat would grow here, but a grain farm needs titanium."),
                    line("Engineer", "right", "MISSION_GRAINS1_CONVERSATION_2", "There is titanium ore close by."),
                    line("Worker2", "left", "MISSION_GRAINS1_CONVERSATION_3", "Can we not just dig it up?"),
                    line("Engineer", "right", "MISSION_GRAINS1_CONVERSATION_4", "We need a mine for that."),
                    line("Worker2", "left", "MISSION_GRAINS1_CONVERSATION_5", "Anywhere?"),
                    line("Engineer", "right", "MISSION_GRAINS1_CONVERSATION_6", "Only on a titanium deposit.", True),
                    line("Info", "left", "MISSION_GRAINS1_CONVERSATION_7", "Build a titanium mine on a titanium deposit.", True),
                ]),
                building("titanium_mine", 1, {
                    "point_arrow_on_building": True, "zoom": {"percentage": 0.33, "time": 1.5, "pos": [11545, 8880]}}),
                speech([
                    line("Info", "left", "MISSION_GRAINS1_CONVERSATION_8", "Titanium ore has to be smelted before it can be used."),
                    line("Info", "left", "MISSION_GRAINS1_CONVERSATION_9", "A smeltery needs more power: extend the power generator first.", True),
                ], instant=True, tutorial={"permanent_trigger": [{"id": "disable_powerplant_extensions", "value": False}]}),
            )),
            level(T("MISSION_GRAINS2_DESCRIPTION", "Extend the power generator."), sequence(*level2),
                  tech_id("titanium_smeltery_tech")),
            level(T("MISSION_GRAINS3_DESCRIPTION", "Build a titanium smeltery."), sequence(
                building("titanium_smeltery", 1),
                speech([line("Engineer", "right", "MISSION_GRAINS3_CONVERSATION_1", "With titanium at hand the grain farm can follow.", True)],
                       instant=True)), tech_id("grain_farm_tech")),
            level(T("MISSION_GRAINS4_DESCRIPTION", "Build a grain farm."), sequence(
                building("grain_farm", 1),
                speech([
                    line("Engineer", "right", "MISSION_GRAINS4_CONVERSATION_1", "The first grain is in."),
                    line("Cook", "left", "MISSION_GRAINS4_CONVERSATION_2", "Grain! I can bake bread with it."),
                    line("Cook", "left", "MISSION_GRAINS4_CONVERSATION_3", "And brew something too, one day."),
                ], instant=True)), tech_id("workshop_tech") if version == 1 else None),
        ],
    }


def shipyard(set_number):
    r = cur("mission_shipyard")
    if set_number == 1:
        tut(r, 1)["permanent_trigger"] = ["shipyard_built"]
        tut(r, 2)["permanent_trigger"] = ["can_have_ship_button"]
    drop(r, 11, "set_ship_health")
    for n in (13, 14, 16):
        drop(r, n, "desired_ship_designer_drag_part_category", "disable_saving")
    drop(r, 15, "disable_saving")
    return r


def set1_food_and_cells():
    r = cur("mission_food_and_cells")
    r["levels"][0]["reward"] = tech_keyed("workshop_tech")
    return r


def set1_spacestation():
    r = cur("mission_spacestation")
    nth(r, 7)["tutorial"] = {"space_map_object_id": "lock_all"}
    return r


def fusion_cells(set_number):
    r = cur("mission_fusion_cells")
    nth(r, 3).pop("tutorial", None)
    if set_number == 1:
        required(r, "mission_spacestation")
        r["levels"][0]["reward"] = tech_keyed("mission_fusion_cells_tech")
    return r


def beer_1():
    r = required(cur("mission_beer"), "mission_grains")
    content = nth(r, 1)["data"][1]["content"]
    content["_T"][1] = "Without tools nothing gets built. Put up a workshop to make new ones."
    content[OWN] = True
    return r


# --- late quests ---------------------------------------------------------------------------------

def aliens_1():
    r = cur("mission_aliens")

    def unversioned(text):
        key, default = text["_T"]
        return T(key[:-len("_v2")] if key.endswith("_v2") else key, default)

    r["title"] = unversioned(r["title"])
    lvl = r["levels"][0]
    lvl["description"] = T("MISSION_ALIENS_DESCRIPTION", "Stock 30 blasters for the fight against the hive.")
    talk = nth(r, 1)
    for spoken in talk["data"]:
        spoken["content"] = unversioned(spoken["content"])
    talk.pop("tutorial", None)
    steps_of(r)[1:] = [step("num_items_stockpiled", items=["blaster"], numItems=30)]
    return r


def coffee_house_1():
    r = cur("mission_coffee_house")
    first, second = r["levels"]
    cook = next(s for s in first["task"]["tasks"] if s["id"] == "speech_popup")
    cook.pop("instant_popup", None)
    cook.pop("tutorial", None)
    r["requirement"] = {"id": "tech", "tech": ["coffee_farm"]}
    r["levels"] = [level(T("MISSION_COFFEEHOUSE_DESCRIPTION", "Have a coffee house."),
                         sequence(cook, *second["task"]["tasks"]), second.get("reward"))]
    return r


def butchery_1():
    r = cur("missions_butchery")
    del steps_of(r)[1:]
    return r


def same(quest_id):
    return lambda: cur(quest_id)


def listed(*builders):
    return lambda: versions(*[b() for b in builders])


def with_requirement(quest_id, *requirement):
    return lambda: required(cur(quest_id), *requirement)


def renamed(quest_id, *requirement):
    def build():
        r = cur(quest_id)
        if requirement:
            required(r, *requirement)
        return r
    return build


LATE = [
    ("mission_engineeringhousing", same("mission_engineeringhousing")),
    ("mission_scienceneeds", same("mission_scienceneeds")),
    ("mission_messagehome", same("mission_messagehome")),
    ("mission_extraterrestrial_knowledge", same("mission_extraterrestrial_knowledge")),
    ("mission_sciencehousing", same("mission_sciencehousing")),
    ("mission_aliens", listed(aliens_1, same("mission_aliens"))),
    ("mission_war", same("mission_war")),
    ("mission_silicon", same("mission_silicon")),
    ("mission_acid", same("mission_acid")),
    ("mission_copper", same("mission_copper")),
    ("mission_salvaging1", same("mission_salvaging1")),
    ("mission_salvaging2", same("mission_salvaging2")),
    ("mission_salvaging3", same("mission_salvaging3")),  # set 2 only
    ("mission_jumpdrive1", same("mission_jumpdrive1")),
    ("mission_jumpdrive2", same("mission_jumpdrive2")),
    ("mission_coffee_house", listed(coffee_house_1, same("mission_coffee_house"))),
    ("mission_juice_factory", same("mission_juice_factory")),
    ("mission_bakery", same("mission_bakery")),
    ("mission_winery", same("mission_winery")),
    ("missions_butchery", listed(butchery_1, same("missions_butchery"))),
    ("mission_restaurant", same("mission_restaurant")),
    ("mission_pizzeria", same("mission_pizzeria")),
    ("mission_cable", same("mission_cable")),
    ("mission_electronics", same("mission_electronics")),
    ("mission_battery_factory", same("mission_battery_factory")),
    ("mission_car_factory", same("mission_car_factory")),
    ("mission_glass", same("mission_glass")),
    ("mission_computer", same("mission_computer")),
    ("mission_blaster_factory", same("mission_blaster_factory")),
]

SET1 = [
    ("mission_new_home", listed(new_home_1, set1_new_home_2)),
    ("mission_merchant", listed(lambda: merchant_1("mission_food_and_cells"), set1_merchant_2)),
    ("mission_friends_and_neighbours", set1_friends),
    ("mission_house1", listed(set1_house1_1, set1_house1_2)),
    ("mission_house1_2", listed(house1_2_1, set1_house1_2_2)),
    ("mission_veggie", same("mission_veggie")),
    ("mission_power", same("mission_power")),
    ("mission_water", same("mission_water")),
    ("mission_dust", same("mission_dust")),
    ("mission_blocks", same("mission_blocks")),
    ("mission_helpinghands", same("mission_helpinghands")),
    ("mission_fruits", same("mission_fruits")),
    ("mission_grains", listed(lambda: grains(1), lambda: grains(2))),
    ("mission_expand", with_requirement("mission_expand", "mission_food_and_cells")),
    ("mission_shipyard", lambda: shipyard(1)),
    ("mission_food_and_cells", set1_food_and_cells),
    ("mission_back_in_action", with_requirement("mission_back_in_action", "mission_food_and_cells")),
    ("mission_spacestation", set1_spacestation),
    ("mission_fusion_cells", lambda: fusion_cells(1)),
    ("mission_beer", listed(beer_1, with_requirement("mission_beer", "mission_food_and_cells"))),
    ("mission_logistics", same("mission_logistics")),
    ("mission_roads", with_requirement("mission_roads", "mission_bakery")),
    ("mission_engineeringneeds", same("mission_engineeringneeds")),
] + [entry for entry in LATE if entry[0] != "mission_salvaging3"]

SET2 = [
    ("mission_new_home", listed(new_home_1, set2_new_home_2, set2_new_home_3)),
    ("mission_merchant", listed(lambda: merchant_1("mission_fusion_cells"), same("mission_merchant"))),
    ("mission_friends_and_neighbours", same("mission_friends_and_neighbours")),
    ("mission_house1", listed(set2_house1_1, same("mission_house1"))),
    ("mission_house1_2", listed(house1_2_1, same("mission_house1_2"))),
    ("mission_veggie", same("mission_veggie")),
    ("mission_power", same("mission_power")),
    ("mission_water", same("mission_water")),
    ("mission_dust", same("mission_dust")),
    ("mission_blocks", same("mission_blocks")),
    ("mission_helpinghands", same("mission_helpinghands")),
    ("mission_fruits", same("mission_fruits")),
    ("mission_grains_1", renamed("mission_titanium")),
    ("mission_grains_2", renamed("mission_low_power", "mission_grains_1")),
    ("mission_grains_3", renamed("mission_titanium_smeltery", "mission_grains_2")),
    ("mission_grains", with_requirement("mission_grains", "mission_grains_3")),
    ("mission_expand", same("mission_expand")),
    ("mission_shipyard", lambda: shipyard(2)),
    ("mission_food_and_cells", same("mission_food_and_cells")),
    ("mission_back_in_action", same("mission_back_in_action")),
    ("mission_spacestation", same("mission_spacestation")),
    ("mission_fusion_cells", lambda: fusion_cells(2)),
    ("mission_beer", listed(beer_1, same("mission_beer"))),
    ("mission_logistics", same("mission_logistics")),
    ("mission_roads", same("mission_roads")),
    ("mission_engineeringneeds", same("mission_engineeringneeds")),
] + LATE


# --- assembling ----------------------------------------------------------------------------------

def walk_texts(value, f):
    if isinstance(value, dict):
        if "_T" in value:
            f(value)
            return
        for v in value.values():
            walk_texts(v, f)
    elif isinstance(value, list):
        for v in value:
            walk_texts(v, f)


def required_quests(requirement):
    if not isinstance(requirement, dict):
        return []
    out = list(requirement.get("quests", [])) if str(requirement.get("id", "")).lower() == "completed_quests" else []
    for member in requirement.get("requirements", []):
        out += required_quests(member)
    return out


def build(recipe, defaults):
    built, left_out = {}, []
    for quest_id, make in recipe:
        try:
            built[quest_id] = make()
        except Missing as missing:
            left_out.append((quest_id, "no current record " + str(missing)))
    # A quest whose prerequisite was left out could never come: leave it out too.
    changed = True
    while changed:
        changed = False
        for quest_id, entry in list(built.items()):
            records = entry if isinstance(entry, list) else [entry]
            gone = [q for r in records for q in required_quests(r.get("requirement")) if q not in built]
            if gone:
                del built[quest_id]
                left_out.append((quest_id, "needs " + ", ".join(sorted(set(gone)))))
                changed = True

    def shared_default(text):
        if text.pop(OWN, False):
            return
        key = text["_T"][0]
        if key in defaults:
            text["_T"][1] = defaults[key]

    walk_texts(built, shared_default)
    return {"check_quests_timer": 5, "max_quests": 15, "achievements": built}, left_out


# --- writing -------------------------------------------------------------------------------------

def dump(value, indent=0, width=140, lead=0):
    """JSON with nested values kept on one line where they fit; texts and speech lines always are."""
    flat = json.dumps(value, ensure_ascii=False)
    one_line = not isinstance(value, (dict, list)) or not value
    one_line = one_line or (isinstance(value, dict) and ("_T" in value or "actor" in value))
    one_line = one_line or (isinstance(value, list) and all(not isinstance(v, (dict, list)) for v in value))
    if one_line or len(flat) + indent + lead <= width:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(pad + key + dump(v, indent + 2, width, len(key)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dump(v, indent + 2, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the written files instead of writing")
    parser.add_argument("--current", default=os.path.join(ROOT, CURRENT), help="the current set to build from")
    parser.add_argument("--out", default=ROOT, help="the checkout the sets are written into")
    args = parser.parse_args()

    with open(args.current, encoding="utf-8") as f:
        current = json.load(f)
    _current.update(current["achievements"])
    defaults = {}
    walk_texts(current, lambda t: defaults.setdefault(t["_T"][0], t["_T"][1]))

    stale = []
    for number, recipe in ((1, SET1), (2, SET2)):
        data, left_out = build(recipe, defaults)
        for quest_id, why in left_out:
            print(f"set {number}: {quest_id} left out ({why})", file=sys.stderr)
        text = dump(data) + "\n"
        path = os.path.join(args.out, SET_FILES[number])
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(path)
            except OSError:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("out of date (run tools/questsets/make_quest_sets.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
