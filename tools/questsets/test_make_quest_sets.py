#!/usr/bin/env python3
"""The earlier sets as make_quest_sets.py writes them from a whole current set.

The current set of the checkout may not hold every quest yet; here it is completed with stand-in
records of the current set's shape (its quest graph, level counts and the steps the earlier sets
change), so every record of sets 1 and 2 is built: the sets come out whole, with the sizes, quest
graphs and version lists they must have, and every change lands on the step it names."""

import copy
import importlib.util
import json
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("make_quest_sets", os.path.join(HERE, "make_quest_sets.py"))
gen = importlib.util.module_from_spec(found)
found.loader.exec_module(gen)

# The current set's chains of single prerequisites; the first of each chain requires the quest
# before the colon.
CHAINS = [
    (None, ["mission_new_home"]),
    ("mission_new_home", ["mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
                         "mission_power", "mission_water", "mission_dust", "mission_blocks"]),
    ("mission_blocks", ["mission_helpinghands", "mission_fruits", "mission_titanium", "mission_low_power"]),
    ("mission_blocks", ["mission_roads"]),
    ("mission_low_power", ["mission_titanium_smeltery", "mission_grains", "mission_shipyard", "mission_food_and_cells",
                          "mission_fusion_cells"]),
    ("mission_low_power", ["mission_check_settings"]),
    ("mission_fusion_cells", ["mission_back_in_action", "mission_spacestation"]),
    ("mission_fusion_cells", ["mission_beer", "mission_logistics", "mission_engineeringneeds",
                              "mission_engineeringhousing", "mission_scienceneeds", "mission_messagehome"]),
    ("mission_fusion_cells", ["mission_merchant"]),
    ("mission_fusion_cells", ["mission_expand"]),
    ("mission_scienceneeds", ["mission_sciencehousing"]),
    ("mission_logistics", ["missions_butchery"]),
    ("mission_aliens", ["mission_war"]),
    ("mission_salvaging1", ["mission_salvaging2", "mission_salvaging3"]),
    ("mission_jumpdrive1", ["mission_jumpdrive2"]),
    ("mission_restaurant", ["mission_bakery", "mission_juice_factory"]),
    ("mission_winery", ["mission_coffee_house", "mission_pizzeria"]),
]
GATED = {
    "mission_extraterrestrial_knowledge": {"id": "tech", "tech": ["intergalactic_transmitter_stage_06"]},
    "mission_aliens": {"id": "map_objects_discovered", "objects": ["small_hive"]},
    "mission_silicon": {"id": "group", "requirements": [{"id": "map_objects_discovered", "objects": ["silicon_mine"]},
                                                        gen.completed("mission_logistics")]},
    "mission_acid": {"id": "group", "requirements": [{"id": "map_objects_discovered", "objects": ["acid_pump"]},
                                                     gen.completed("mission_logistics")]},
    "mission_copper": {"id": "group", "requirements": [{"id": "map_objects_discovered", "objects": ["copper_mine"]},
                                                       gen.completed("mission_logistics")]},
    "mission_salvaging1": {"id": "mission_tech", "tech": ["short_on_collectible"]},
    "mission_jumpdrive1": {"id": "num_buildings_constructed", "count": 25},
    "mission_winery": {"id": "tech", "tech": ["juice_factory"]},
    "mission_restaurant": {"id": "tech", "tech": ["butchery"]},
    "mission_cable": {"id": "tech", "tech": ["copper_mine"]},
    "mission_electronics": {"id": "tech", "tech": ["silicon_mine", "copper_mine"]},
    "mission_battery_factory": {"id": "tech", "tech": ["acid_pump", "cable_factory"]},
    "mission_car_factory": {"id": "tech", "tech": ["computer_lab"]},
    "mission_glass": {"id": "tech", "tech": ["silicon_mine"]},
    "mission_computer": {"id": "tech", "tech": ["coffee_house"]},
    "mission_blaster_factory": {"id": "tech", "tech": ["computer_lab"]},
}


def stand_in_step(n, tutorial=None):
    return gen.wait("event_%d" % n, tutorial=tutorial)


def stand_in(quest_id, steps=1, levels=1, tutorials=None, reward=None):
    """A current record of `levels` levels of `steps` steps, tutorial settings on the steps named."""
    tutorials = tutorials or {}
    out = {"title": gen.T(quest_id.upper() + "_TITLE", quest_id), "icon": "ui/icons/missions/village.png", "levels": []}
    for level in range(levels):
        task = gen.sequence(*[stand_in_step(n, copy.deepcopy(tutorials.get(n))) for n in range(1, steps + 1)])
        last = level == levels - 1
        out["levels"].append(gen.level(gen.T("%s_%d_DESCRIPTION" % (quest_id.upper(), level + 1), "Do it."), task,
                                       (reward or gen.tech_keyed(quest_id + "_tech")) if last else None))
    return out


def arrow(x, y):
    return {"arrow": {"spine": "ftue_arrow_w", "offset": [x, y], "ui_link": ["buttons", "build"]}}


def current_set():
    with open(os.path.join(gen.ROOT, gen.CURRENT), encoding="utf-8") as f:
        real = json.load(f)["achievements"]
    shaped = {
        "mission_merchant": stand_in("mission_merchant", 2, tutorials={2: arrow(215, 0)}),
        "mission_house1": stand_in("mission_house1", 10, tutorials={
            1: {"lock_building_selector": True, "permanent_trigger": ["not_delayed_quest_open"]}, 3: arrow(200, -200),
            6: {"disable_saving": True, "queue_tip": "building_placing_tip",
                "touch_filter": ["approve", "oxygen_generator", "background"]},
            10: arrow(140, 110)}),
        "mission_house1_2": stand_in("mission_house1_2", 11, tutorials={2: arrow(200, -200), 7: arrow(200, -200)}),
        "mission_shipyard": stand_in("mission_shipyard", 21, tutorials={
            2: {"deselect_building": True, "permanent_trigger": ["shipyard_built", "can_have_ship_button"]},
            11: {"disable_ship_designer_closing": True, "set_ship_health": 0.75},
            13: {"desired_ship_designer_drag_part_category": 1, "disable_saving": True, "lock_ship_designer_tabs": True},
            14: {"desired_ship_designer_drag_part_category": 1, "disable_saving": True, "lock_ship_designer_tabs": True},
            15: {"disable_saving": True, "disable_ship_designer_closing": True},
            16: {"desired_ship_designer_drag_part_category": 4, "disable_saving": True, "lock_ship_designer_tabs": True}}),
        "mission_spacestation": stand_in("mission_spacestation", 7, tutorials={
            7: {"space_map_object_id": "lock_all", "ui_state": {"space_button": True}}}),
        "mission_fusion_cells": stand_in("mission_fusion_cells", 5, tutorials={3: arrow(0, 250)},
                                         reward=gen.tech_keyed("mission_fusion_cells_tech", "workshop_tech")),
        "mission_expand": stand_in("mission_expand", 1, levels=2),
        "mission_beer": stand_in("mission_beer", 3, levels=3),
        "mission_aliens": stand_in("mission_aliens", 1, tutorials={1: {"resources": {"blaster": 40}}}),
        "mission_coffee_house": stand_in("mission_coffee_house", 2, levels=2),
        "missions_butchery": stand_in("missions_butchery", 2),
    }
    shaped["mission_beer"]["levels"][0]["task"]["tasks"][0] = gen.speech([
        gen.line("Engineer", "right", "MISSION_BEER1_CONVERSATION_1", "One."),
        gen.line("Info", "left", "MISSION_BEER1_CONVERSATION_2", "The current wording.", True)])
    shaped["mission_aliens"]["title"] = gen.T("MISSION_ALIENS_TITLE_v2", "Aliens")
    shaped["mission_aliens"]["levels"][0]["task"]["tasks"][0] = gen.speech(
        [gen.line("Worker2", "left", "MISSION_ALIENS_CONVERSATION_1_v2", "A nest!")], tutorial={"resources": {"blaster": 40}})
    shaped["mission_coffee_house"]["levels"][0]["task"]["tasks"][1] = gen.speech(
        [gen.line("Cook", "left", "MISSION_COFFEEHOUSE_CONVERSATION_1", "Beans.", True)])
    current = {}
    for before, chain in CHAINS:
        for quest_id in chain:
            current[quest_id] = copy.deepcopy(real.get(quest_id, shaped.get(quest_id, stand_in(quest_id))))
            if before:
                current[quest_id]["requirement"] = gen.completed(before)
            before = quest_id
    for quest_id, requirement in GATED.items():
        current.setdefault(quest_id, shaped.get(quest_id, stand_in(quest_id)))
        current[quest_id]["requirement"] = requirement
    current["mission_merchant"]["priority"] = 3
    return current


class EarlierSets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.current = current_set()
        gen._current.clear()
        gen._current.update(cls.current)
        defaults = {}
        gen.walk_texts(cls.current, lambda t: defaults.setdefault(t["_T"][0], t["_T"][1]))
        cls.sets = {}
        for number, recipe in ((1, gen.SET1), (2, gen.SET2)):
            data, left_out = gen.build(recipe, defaults)
            cls.sets[number] = (data, left_out)

    def test_the_stand_in_current_set_has_the_current_sets_size(self):
        self.assertEqual(len(self.current), 56)
        self.assertEqual(sum(len(r["levels"]) for r in self.current.values()), 60)

    def test_each_set_is_whole_with_its_sizes_and_order(self):
        sizes = {1: (51, 9, 60, 72), 2: (55, 8, 64, 70)}
        for number, (data, left_out) in self.sets.items():
            with self.subTest(set=number):
                self.assertEqual(left_out, [])
                quests = data["achievements"]
                records = [r for e in quests.values() for r in (e if isinstance(e, list) else [e])]
                self.assertEqual((len(quests), sum(isinstance(e, list) for e in quests.values()), len(records),
                                  sum(len(r["levels"]) for r in records)), sizes[number])
                self.assertEqual(list(quests)[:3], ["mission_new_home", "mission_merchant",
                                                    "mission_friends_and_neighbours"])
                self.assertEqual(list(quests)[-1], "mission_blaster_factory")
                for quest_id, entry in quests.items():
                    if isinstance(entry, list):
                        self.assertEqual([r["version"] for r in entry], list(range(1, len(entry) + 1)), quest_id)
                for r in records:
                    for required in gen.required_quests(r.get("requirement")):
                        self.assertIn(required, quests)
        self.assertNotIn("mission_salvaging3", self.sets[1][0]["achievements"])
        self.assertIn("mission_salvaging3", self.sets[2][0]["achievements"])

    def test_the_requirements_that_differ_from_the_current_set(self):
        def requires(number, quest_id, version=None):
            entry = self.sets[number][0]["achievements"][quest_id]
            record = entry[version - 1] if version else entry
            return gen.required_quests(record.get("requirement"))
        cases = [
            (1, "mission_merchant", 1, ["mission_food_and_cells"]), (1, "mission_merchant", 2, ["mission_food_and_cells"]),
            (1, "mission_expand", None, ["mission_food_and_cells"]),
            (1, "mission_back_in_action", None, ["mission_food_and_cells"]),
            (1, "mission_beer", 1, ["mission_grains"]), (1, "mission_beer", 2, ["mission_food_and_cells"]),
            (1, "mission_fusion_cells", None, ["mission_spacestation"]), (1, "mission_roads", None, ["mission_bakery"]),
            (1, "mission_grains", 1, ["mission_fruits"]), (1, "mission_grains", 2, ["mission_fruits"]),
            (1, "mission_shipyard", None, ["mission_grains"]),
            (2, "mission_merchant", 1, ["mission_fusion_cells"]), (2, "mission_merchant", 2, ["mission_fusion_cells"]),
            (2, "mission_grains_1", None, ["mission_fruits"]), (2, "mission_grains_2", None, ["mission_grains_1"]),
            (2, "mission_grains_3", None, ["mission_grains_2"]), (2, "mission_grains", None, ["mission_grains_3"]),
            (2, "mission_beer", 1, ["mission_grains"]), (2, "mission_beer", 2, ["mission_fusion_cells"]),
            (2, "mission_fusion_cells", None, ["mission_food_and_cells"]), (2, "mission_roads", None, ["mission_blocks"]),
        ]
        for number, quest_id, version, expected in cases:
            with self.subTest(set=number, quest=quest_id, version=version):
                self.assertEqual(requires(number, quest_id, version), expected)
        coffee = self.sets[1][0]["achievements"]["mission_coffee_house"][0]["requirement"]
        self.assertEqual(coffee, {"id": "tech", "tech": ["coffee_farm"]})

    def test_the_changed_steps_land_where_they_are_named(self):
        def steps(number, quest_id, version=None, level=0):
            entry = self.sets[number][0]["achievements"][quest_id]
            return (entry[version - 1] if version else entry)["levels"][level]["task"]["tasks"]
        base = lambda quest_id: self.current[quest_id]["levels"][0]["task"]["tasks"]
        # Step counts of the versions.
        counts = [(1, "mission_new_home", 1, 5), (1, "mission_new_home", 2, 6), (2, "mission_new_home", 1, 5),
                  (1, "mission_house1", 1, 9), (1, "mission_house1", 2, 10), (2, "mission_house1", 1, 9),
                  (1, "mission_house1_2", 1, 2), (1, "mission_house1_2", 2, 11), (1, "mission_merchant", 1, 1),
                  (1, "mission_aliens", 1, 2), (1, "missions_butchery", 1, 1), (1, "mission_coffee_house", 1, 3)]
        for number, quest_id, version, count in counts:
            with self.subTest(set=number, quest=quest_id, version=version):
                self.assertEqual(len(steps(number, quest_id, version)), count)
        for number in (1, 2):
            with self.subTest(set=number):
                shipyard = steps(number, "mission_shipyard")
                self.assertNotIn("set_ship_health", shipyard[10]["tutorial"])
                for n in (13, 14, 15, 16):
                    self.assertNotIn("disable_saving", shipyard[n - 1]["tutorial"])
                    self.assertNotIn("desired_ship_designer_drag_part_category", shipyard[n - 1]["tutorial"])
                    self.assertIn("disable_ship_designer_closing" if n == 15 else "lock_ship_designer_tabs",
                                  shipyard[n - 1]["tutorial"])
                self.assertNotIn("tutorial", steps(number, "mission_fusion_cells")[2])
        self.assertEqual(steps(1, "mission_shipyard")[0]["tutorial"], {"permanent_trigger": ["shipyard_built"]})
        self.assertEqual(steps(1, "mission_shipyard")[1]["tutorial"]["permanent_trigger"], ["can_have_ship_button"])
        self.assertEqual(steps(2, "mission_shipyard")[1], base("mission_shipyard")[1])
        self.assertEqual(steps(1, "mission_spacestation")[6]["tutorial"], {"space_map_object_id": "lock_all"})
        self.assertEqual(steps(1, "mission_merchant", 2)[1]["tutorial"]["arrow"]["offset"], [215, -85])
        self.assertEqual(steps(1, "mission_house1", 1)[8]["tutorial"]["arrow"]["offset"], [220, 170])
        self.assertEqual(steps(2, "mission_house1", 1)[8]["tutorial"]["arrow"]["offset"], [140, 110])
        self.assertEqual(steps(1, "mission_house1", 2)[9]["tutorial"]["arrow"]["offset"], [140, 35])
        # Set 1's first house quest, version 1, is set 2's with the arrows of steps 3 and 9 elsewhere.
        house = copy.deepcopy(self.sets[1][0]["achievements"]["mission_house1"][0])
        for n, offset in ((3, [200, -200]), (9, [140, 110])):
            house["levels"][0]["task"]["tasks"][n - 1]["tutorial"]["arrow"]["offset"] = offset
        self.assertEqual(house, self.sets[2][0]["achievements"]["mission_house1"][0])
        for n in (1, 6):
            self.assertEqual(steps(1, "mission_house1_2", 2)[n]["tutorial"]["arrow"]["offset"], [175, -225])
        first = self.sets[1][0]["achievements"]
        self.assertEqual(first["mission_food_and_cells"]["levels"][0]["reward"], {"tech": ["workshop_tech"]})
        self.assertEqual(first["mission_fusion_cells"]["levels"][0]["reward"], {"tech": ["mission_fusion_cells_tech"]})
        self.assertEqual(first["mission_grains"][1]["levels"][3].get("reward"), None)
        self.assertEqual(first["mission_grains"][0]["levels"][3]["reward"], gen.tech_id("workshop_tech"))

    def test_texts_keep_the_current_wording_but_the_older_beer_line(self):
        line = lambda number, version: self.sets[number][0]["achievements"]["mission_beer"][version - 1][
            "levels"][0]["task"]["tasks"][0]["data"][1]["content"]["_T"]
        # The current set's own line: the checkout's record once it has one, else the stand-in's.
        current = self.current["mission_beer"]["levels"][0]["task"]["tasks"][0]["data"][1]["content"]["_T"]
        self.assertEqual(current[0], "MISSION_BEER1_CONVERSATION_2")
        for number in (1, 2):
            with self.subTest(set=number):
                self.assertEqual(line(number, 2), current)
                self.assertEqual(line(number, 1)[0], "MISSION_BEER1_CONVERSATION_2")
                self.assertNotEqual(line(number, 1)[1], current[1])
        aliens = self.sets[1][0]["achievements"]["mission_aliens"][0]
        self.assertEqual(aliens["title"]["_T"][0], "MISSION_ALIENS_TITLE")
        self.assertEqual(aliens["levels"][0]["task"]["tasks"][0]["data"][0]["content"]["_T"][0], "MISSION_ALIENS_CONVERSATION_1")
        self.assertNotIn("tutorial", aliens["levels"][0]["task"]["tasks"][0])
        written = json.dumps(self.sets)
        self.assertNotIn(gen.OWN, written)


if __name__ == "__main__":
    unittest.main()
