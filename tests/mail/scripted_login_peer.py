"""A mail server on 127.0.0.1 that answers a login from a script, for the tests that compare the
program's own POP3 and SMTP logins with libcurl's.

    scripted_login_peer.py LOG SCRIPT_JSON

SCRIPT_JSON: {"greeting": LINE or null (say nothing), "close": bool (close after the greeting),
"answers": {COMMAND_OR_WORD: [LINE, ...] or "close" or "silent"}, "default": [LINE, ...]}. A
command is answered by its whole line when listed, else by its first word. Every command line
received is appended to LOG (of a mail after DATA only its closing "."), each connection's
lines after a line "CONNECTION". Prints
"READY <port>" once listening.
"""

import json
import socket
import sys
import threading


def serve(connection, script, log_path):
    with open(log_path, "a") as log:
        log.write("CONNECTION\n")
        log.flush()
        if script.get("greeting") is not None:
            connection.sendall(script["greeting"].encode() + b"\r\n")
        if script.get("close"):
            connection.close()
            return
        answers = script.get("answers", {})
        in_data = False
        for raw in connection.makefile("rb"):
            line = raw.decode("latin-1").rstrip("\r\n")
            # The lines of a mail after DATA are not commands: only its end is answered.
            if in_data and line != ".":
                continue
            in_data = False
            log.write(line + "\n")
            log.flush()
            word = line.split(" ")[0].upper()
            answer = answers.get(line, answers.get(word, script.get("default", ["-ERR no"])))
            if answer == "close":
                break
            if answer == "silent":
                continue
            connection.sendall("".join(a + "\r\n" for a in answer).encode())
            in_data = word == "DATA" and answer[-1].startswith("354")
            if word == "QUIT":
                break
    connection.close()


def main():
    log_path, script = sys.argv[1], json.loads(sys.argv[2])
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("READY", listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, script, log_path), daemon=True).start()


main()
