#!/usr/bin/env python3
"""Seeds the game server's database with what a player meets online when other players have been
at it: the server is running (so its tables exist) and takes the rows as its own, as it keeps no
cache of them.

Two accounts, the player and an opponent, each with a known secret (the player's credentials are
written into the player's documents folder as the game stores them, so the game logs in to that
account and never registers):
- the opponent's stored state (its ship) and PvP record (ready, a rating, battles won) and the
  player's, so both rank on the boards;
- a battle the opponent fought against the player, saved with its record (the replay's events,
  the ships, the outcome), which the player's next space map reports;
- colony leaderboard rows of both colonies for this week and month;
- the two accounts linked as friends on one network (each proven, each reporting the other), with
  a "Gift" notification from the opponent waiting for the player;
- optionally a newer server save of the player (the player's fixture save with a later timestamp
  and a mark), which the next login offers against the local one;
- a redeem code with its reward.

Usage: seed_server.py DATABASE PLAYER_DOCUMENTS PLAYER_SAVE OPPONENT_SAVE OUT_JSON [--newer-save]
  PLAYER_SAVE and OPPONENT_SAVE: save documents as JSON records. OUT_JSON receives what the
  checks need: the ids, the gift, the code and its reward, the newer save's mark."""
import argparse
import base64
import calendar
import hashlib
import json
import os
import sqlite3
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edit_save  # noqa: E402

PLAYER = "5eed00000000000000000001"
OPPONENT = "5eed00000000000000000002"
GIFT = {"titanium": 3}
CODE = "VEX42K"
REWARD = {"credits": 75, "scraps": 40}
OPPONENT_NAME = "Corsair Vex"
# The newer server save's mark: credits nobody else gives the player.
NEWER_CREDITS = 4321


def secret_row(user, secret):
    salt = hashlib.sha256(("salt:" + user).encode()).hexdigest()[:32]
    return salt, hashlib.sha256((salt + ":" + secret).encode()).hexdigest()


def period_keys(now):
    day = time.gmtime(now)
    monday_based = (day.tm_wday) % 7  # Python: Monday is 0
    thursday = time.gmtime(now + (3 - monday_based) * 86400)
    return (day.tm_year * 100 + day.tm_mon, thursday.tm_year * 100 + (thursday.tm_yday - 1) // 7 + 1)


def stored(doc):
    text = base64.b64encode(json.dumps(doc, separators=(",", ":"), ensure_ascii=False).encode("utf-8"))
    return text.decode("ascii"), edit_save.checksum(text, edit_save.document_salt())


def battle_record(battle, opponent_doc, player_doc):
    """The record an attacker's client stores: the ships, who attacked, the outcome (the defender
    held) and the replay's events (none: the attacker's ship never reached the defender)."""
    ships = opponent_doc["gameController"]["player"]["ships"]
    mine = player_doc["gameController"]["player"]["ships"]
    defender = dict(mine["ship"], pos=[400, 400], rot=-60, team=2, userId=PLAYER, defender=True)
    station = dict(mine["spaceStation"], pos=[0, 0], team=2, userId=PLAYER, defender=True)
    attacker = dict(ships["ship"], name=OPPONENT_NAME, pos=[-3000, -3000], rot=45, team=1, userId=OPPONENT)
    record = {
        "pvp": True, "time": 200, "battleId": battle, "cam_time": 3, "cam_zoom": 0.5,
        "ships": [defender, station, attacker], "bounds": [-5000, -5000, 5000, 5000],
        "cam_center": [-3000, -3000],
        "attacker": {"name": OPPONENT_NAME, "level": attacker.get("level", 1), "leaderboard": 1, "elo": 1240},
        "defender": {"name": "", "level": defender.get("level", 1), "leaderboard": 2, "elo": 1100},
        "outcome": {"attacker_victory": False, "attacker_reward": {"scraps": 0},
                    "defender_reward": {"scraps": 35}},
        "replay": [],
    }
    return base64.b64encode(zlib.compress(json.dumps(record, separators=(",", ":")).encode(), 1)).decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("database")
    parser.add_argument("documents")
    parser.add_argument("player_save")
    parser.add_argument("opponent_save")
    parser.add_argument("out")
    parser.add_argument("--newer-save", action="store_true")
    args = parser.parse_args()

    player_doc = json.load(open(args.player_save, encoding="utf-8"))
    opponent_doc = json.load(open(args.opponent_save, encoding="utf-8"))
    now = time.time()
    db = sqlite3.connect(args.database, timeout=10)
    with db:
        secrets = {}
        for user, code in ((PLAYER, "PLAYR1"), (OPPONENT, "OPPNT2")):
            secrets[user] = hashlib.sha256(("secret:" + user).encode()).hexdigest()
            salt, digest = secret_row(user, secrets[user])
            db.execute("INSERT INTO accounts (user_id, code, secret_salt, secret_hash, device_id, platform, player_group, "
                       "created_at) VALUES (?, ?, ?, ?, ?, 'desktop', NULL, ?)",
                       (user, code, salt, digest, "seeded-" + code, now - 86400))
        # The opponent's state holds its ship, as its own client pushed it.
        data, checksum = stored(opponent_doc)
        db.execute("INSERT INTO states (user_id, data, checksum, updated_at) VALUES (?, ?, ?, ?)",
                   (OPPONENT, data, checksum, now - 3600))
        newer = None
        if args.newer_save:
            newer = json.loads(json.dumps(player_doc))
            newer["timestamp"] = float(player_doc.get("timestamp", 0)) + 7200
            newer["gameController"]["player"]["credits"] = NEWER_CREDITS
            data, checksum = stored(newer)
            db.execute("INSERT INTO states (user_id, data, checksum, updated_at) VALUES (?, ?, ?, ?)",
                       (PLAYER, data, checksum, now - 60))
        # Ready: the opponent is away, so it is offered as a target.
        db.execute("INSERT INTO pvp_players (user_id, ready, rating, wins, battles, name) VALUES (?, 1, 1240, 7, 9, ?)",
                   (OPPONENT, OPPONENT_NAME))
        db.execute("INSERT INTO pvp_players (user_id, ready, rating, wins, battles, name) VALUES (?, 0, 1100, 3, 4, ?)",
                   (PLAYER, "Seeded Player"))
        battle = "5eedba771e00000000000001"
        db.execute("INSERT INTO battles (battle_id, attacker, defender, started_at, expires_at, rating_win, rating_lose, "
                   "saved, result, record, saved_at) VALUES (?, ?, ?, ?, ?, 12, -12, 1, 0, ?, ?)",
                   (battle, OPPONENT, PLAYER, now - 1800, now - 1500, battle_record(battle, opponent_doc, player_doc),
                    now - 1590))
        month, week = period_keys(now)
        for user, name, goods in ((OPPONENT, "Vex Outpost", 5400), (PLAYER, "Seeded Colony", 2100)):
            db.execute("INSERT INTO colony_goods (user_id, colony_name, city, country, month_key, week_key, goods_total, "
                       "goods_month, goods_week, updated_at) VALUES (?, ?, 'Lisbon', 'PT', ?, ?, ?, ?, ?, ?)",
                       (user, name, month, week, goods * 3, goods * 2, goods, now - 600))
        # Friends: each proved its identity on the network and reported the other's.
        uids = {PLAYER: "fb-seeded-player", OPPONENT: "fb-seeded-opponent"}
        names = {PLAYER: "Seeded Player", OPPONENT: OPPONENT_NAME}
        for user, other in ((PLAYER, OPPONENT), (OPPONENT, PLAYER)):
            db.execute("INSERT INTO social_ids (network, uid, user_id, name, linked_at) VALUES ('fb', ?, ?, ?, ?)",
                       (uids[user], user, names[user], now - 7200))
            db.execute("INSERT INTO social_reports (user_id, network, uid) VALUES (?, 'fb', ?)", (user, uids[other]))
        gift = "5eed91f700000000000000001"
        db.execute("INSERT INTO notifications (notification_id, receiver, sender, type, payload, created_at) "
                   "VALUES (?, ?, ?, 'Gift', ?, ?)", (gift, PLAYER, OPPONENT, json.dumps(GIFT), now - 300))
        db.execute("INSERT INTO gifts_sent (sender, receiver, sent_at) VALUES (?, ?, ?)", (OPPONENT, PLAYER, now - 300))
        db.execute("INSERT INTO redeem_codes (code, reward, uses_left) VALUES (?, ?, 10)", (CODE, json.dumps(REWARD)))
    db.close()

    # The player's credentials, as the game keeps them: the record and its checksum sidecar.
    os.makedirs(args.documents, exist_ok=True)
    text = json.dumps({"userid": PLAYER, "secret": secrets[PLAYER]}, separators=(",", ":")).encode()
    with open(os.path.join(args.documents, "credentials.json"), "wb") as f:
        f.write(text)
    with open(os.path.join(args.documents, "credentials.json.checksum"), "w", encoding="ascii") as f:
        f.write(edit_save.checksum(text, edit_save.document_salt()))
    json.dump({"player": PLAYER, "opponent": OPPONENT, "opponent_name": OPPONENT_NAME, "gift": GIFT,
               "code": CODE, "reward": REWARD, "battle": battle, "newer_credits": NEWER_CREDITS if newer else None,
               "newer_timestamp": newer["timestamp"] if newer else None},
              open(args.out, "w"))


if __name__ == "__main__":
    main()
