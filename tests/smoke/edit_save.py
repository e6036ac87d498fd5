#!/usr/bin/env python3
"""Edits a saved colony document in place the way a later game event would have: unlocks techs in
the player's tech tree, sets the player's permanent triggers, shows HUD buttons a quest had hidden
and marks quests completed, then writes the document back as the game stores it (Base64 of the JSON record) with its
checksum sidecar (MD5 of the stored text followed by the document salt), so the game reads it as
its own.

Usage: edit_save.py DOCUMENT [--unlock TECH]... [--trigger NAME]... [--show BUTTON]... [--complete QUEST]...

The salt is the game's "document_salt" setting: the KORVANE_DOCUMENT_SALT variable, else that key
in the KORVANE_SETTINGS_FILE file, else the built-in default."""
import argparse
import base64
import hashlib
import json
import os
import sys

DEFAULT_SALT = "k3lm0ra-d0cument-salt"


def document_salt():
    if "KORVANE_DOCUMENT_SALT" in os.environ:
        return os.environ["KORVANE_DOCUMENT_SALT"]
    path = os.environ.get("KORVANE_SETTINGS_FILE")
    if path:
        try:
            with open(path, encoding="utf-8") as settings:
                for line in settings:
                    line = line.split("#", 1)[0]
                    if "=" not in line:
                        continue
                    key, value = line.split("=", 1)
                    if key.strip() == "document_salt":
                        return value.strip()
        except OSError:
            pass
    return DEFAULT_SALT


def checksum(stored, salt):
    return hashlib.md5(stored + salt.encode("utf-8")).hexdigest()


def store_document(doc, folder):
    """Writes a fixture save into a new documents folder as the game stores it: the Base64 of the
    compact JSON record and its checksum sidecar."""
    os.makedirs(folder)
    text = base64.b64encode(json.dumps(doc, separators=(",", ":"), ensure_ascii=False).encode("utf-8"))
    with open(os.path.join(folder, "user_data.json"), "wb") as f:
        f.write(text)
    with open(os.path.join(folder, "user_data.json.checksum"), "w", encoding="ascii") as f:
        f.write(checksum(text, document_salt()))


def read_document(path):
    """The record of a save document as the game reads it: its Base64 text must match its checksum
    sidecar, else the script stops (the game would not accept it either)."""
    with open(path, "rb") as f:
        stored = f.read()
    try:
        with open(path + ".checksum", encoding="ascii") as f:
            saved_sum = f.read().strip()
    except OSError:
        saved_sum = None
    if saved_sum != checksum(stored, document_salt()):
        sys.exit("edit_save: %s does not match its checksum sidecar" % path)
    return json.loads(base64.b64decode(stored, validate=True))


def past_every_quest(doc, bundle):
    """Leaves a fixture save past the whole current quest set: the set chosen by its versions record,
    every quest of it completed, so no quest step holds the run's taps."""
    colony = doc["gameController"]
    versions = colony.get("gameVersioningWrapper")
    if not isinstance(versions, dict):
        versions = colony["gameVersioningWrapper"] = {}
    versions["questsVersion"] = 3
    with open(os.path.join(bundle, "config", "quests", "quests_release.json"), encoding="utf-8") as f:
        ids = list(json.load(f)["achievements"])
    quests = doc.get("achievements")
    if not isinstance(quests, dict):
        quests = doc["achievements"] = {}
    completed = quests.get("completedQuests")
    if not isinstance(completed, dict):
        completed = quests["completedQuests"] = {}
    for quest in ids:
        completed[quest] = True
    quests["currentQuests"] = []
    quests["quests"] = {}


def seeded_player(doc, bundle):
    """The popups runs' player from the online fixture save: past every quest, the shipyard built,
    fusion cells to spend, the space, merchant and leaderboards buttons shown, and the merchant's
    daily goals introduction told already (the goals open on their own)."""
    past_every_quest(doc, bundle)
    colony = doc["gameController"]
    player = colony["player"]
    player["menuState"] = {}
    player["fusionCells"] = 5
    player["permanentTriggers"]["shipyard_built"] = True
    colony["uiState"].update({"space_button": True, "merchant_button": True, "leaderboards_button": True})
    colony["dynamicDialogs"]["shownDialogs"]["dailygoals_introduction"] = True


def seeded_opponent(doc):
    """A copy of the player's fixture save as the seeded opponent's, under its own Facebook name."""
    opponent = json.loads(json.dumps(doc))
    opponent["gameController"]["player"]["socialInfo"] = {
        "fb": {"uid": "fb-seeded-opponent", "uname": "Corsair Vex", "image": ""}}
    return opponent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("document")
    parser.add_argument("--unlock", action="append", default=[], metavar="TECH")
    parser.add_argument("--trigger", action="append", default=[], metavar="NAME",
                        help="a permanent trigger of the player, set to true")
    parser.add_argument("--show", action="append", default=[], metavar="BUTTON",
                        help="a HUD button the saved UI state hides, shown again")
    parser.add_argument("--complete", action="append", default=[], metavar="QUEST",
                        help="a quest marked completed: out of the current quests, its progress dropped")
    args = parser.parse_args()

    salt = document_salt()
    sidecar = args.document + ".checksum"
    # Only a document the game itself would accept is edited, so a broken save is never made valid.
    doc = read_document(args.document)

    colony = doc["gameController"]
    tree = colony["player"].setdefault("techTree", {"__id": "class korvane.game.player.TechTree"})
    unlocked = tree.get("unlocked")
    if not isinstance(unlocked, dict):
        unlocked = tree["unlocked"] = {}
    for tech in args.unlock:
        unlocked[tech] = True
    triggers = colony["player"].get("permanentTriggers")
    if not isinstance(triggers, dict):
        triggers = colony["player"]["permanentTriggers"] = {}
    for name in args.trigger:
        triggers[name] = True
    ui_state = colony.get("uiState")
    for button in args.show:
        if isinstance(ui_state, dict) and ui_state.get(button) is False:
            ui_state[button] = True

    # What completing a quest leaves in the quest record; the HUD flags and triggers its steps
    # set are the caller's --show and --trigger.
    if args.complete:
        quests = doc.get("achievements")
        if not isinstance(quests, dict):
            quests = doc["achievements"] = {}
        completed = quests.get("completedQuests")
        if not isinstance(completed, dict):
            completed = quests["completedQuests"] = {}
        current = quests.get("currentQuests")
        progress = quests.get("quests")
        for quest in args.complete:
            completed[quest] = True
            if isinstance(current, list):
                current[:] = [q for q in current if q != quest]
            if isinstance(progress, dict):
                progress.pop(quest, None)

    # Written as the game writes JSON: compact, UTF-8 text as it stands, never NaN or Infinity.
    record = json.dumps(doc, separators=(",", ":"), ensure_ascii=False, allow_nan=False)
    text = base64.b64encode(record.encode("utf-8"))
    # The game's own order of writes: the pending checksum, the document, then the sidecar.
    pending = sidecar + ".new"
    with open(pending, "w", encoding="ascii") as f:
        f.write(checksum(text, salt))
    with open(args.document, "wb") as f:
        f.write(text)
    os.replace(pending, sidecar)


if __name__ == "__main__":
    main()
