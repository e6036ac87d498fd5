#!/usr/bin/env python3
"""A local stand-in for Facebook's token check, for the runs that link a social account on the
project's server: an HTTPS server on loopback (a certificate of its own, a port the system picks)
answering GET /debug_token?input_token=PROOF&access_token=APP_ID|APP_SECRET as the network does
({"data": {"is_valid", "app_id", "user_id"}}), for one proof it makes up per run.

It runs a command (usually with_server.sh ...) and hands it, in the environment:
- WITH_SERVER_SETTINGS: a settings file for the game server alone (the check's address, the app's
  id and secret, and this stub's certificate as the checks' CA), so the secret never reaches the
  game's own process;
- VERIFIER_STUB_UID and VERIFIER_STUB_PROOF: the account the stub confirms, and its proof;
- VERIFIER_STUB_LOG: a file with a line per check ("checked fb UID: valid" or "... refused"),
  never the proof.
The command's exit code is the stub's.

Usage: verifier_stub.py --uid UID -- COMMAND [ARGS...]"""
import argparse
import http.server
import json
import os
import secrets
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse


def make_certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                    "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def handler_for(app_id, app_secret, uid, proof, log_path):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):  # the request line holds the proof: never logged
            pass

        def answer(self, status, body):
            data = json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            if url.path != "/debug_token":
                return self.answer(404, {"error": {"message": "unknown path"}})
            if query.get("access_token") != [app_id + "|" + app_secret]:
                return self.answer(400, {"error": {"message": "invalid app access token", "code": 190}})
            valid = query.get("input_token") == [proof]
            with lock, open(log_path, "a", encoding="utf-8") as log:
                log.write("checked fb %s: %s\n" % (uid, "valid" if valid else "refused"))
            data = {"is_valid": valid, "app_id": app_id}
            if valid:
                data["user_id"] = uid
            return self.answer(200, {"data": data})

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--uid", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")

    folder = tempfile.mkdtemp()
    os.chmod(folder, 0o700)
    try:
        key, cert = make_certificate(folder)
        app_id, app_secret, proof = "stub-app-" + secrets.token_hex(4), secrets.token_hex(16), secrets.token_hex(24)
        log_path = os.path.join(folder, "checks.log")
        open(log_path, "w").close()
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(app_id, app_secret, args.uid, proof,
                                                                              log_path))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        settings = os.path.join(folder, "server.settings")
        with open(settings, "w", encoding="utf-8") as f:
            # The deployment's own settings file, if any, still applies to the server.
            if os.environ.get("KORVANE_SETTINGS_FILE"):
                with open(os.environ["KORVANE_SETTINGS_FILE"], encoding="utf-8") as base:
                    f.write(base.read() + "\n")
            f.write("server_social_fb_url = https://127.0.0.1:%d/debug_token\n" % server.server_address[1])
            f.write("server_social_fb_app_id = %s\n" % app_id)
            f.write("server_social_fb_app_secret = %s\n" % app_secret)
            f.write("net_ca_file = %s\n" % cert)
        os.chmod(settings, 0o600)
        env = dict(os.environ, WITH_SERVER_SETTINGS=settings, VERIFIER_STUB_UID=args.uid, VERIFIER_STUB_PROOF=proof,
                   VERIFIER_STUB_LOG=log_path)
        print("VERIFIER: confirming %s on port %d" % (args.uid, server.server_address[1]), flush=True)
        rc = subprocess.call(command, env=env)
        server.shutdown()
        return rc
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
