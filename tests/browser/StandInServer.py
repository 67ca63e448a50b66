"""A stand-in for the app's remote page server, in this process: the same HTTP contract (the page
with its token, /api/board, /api/events, the four POST actions with their token header and Origin
check), a board held in memory that a test changes directly, and a record of every action the page
asked for. Each play "plays" for `play_seconds`, its progress streamed ten times a second."""

import json
import queue
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

KEEP_ALIVE_SECONDS = 15
MAX_BODY = 4096


class StandInServer:
    def __init__(self, page_html, token, board, port=0, play_seconds=4.0):
        self.page_html = page_html.encode("utf-8")
        self.token = token
        self.board = board  # {"board": ..., "tabs": [...], "favouritesView": bool}
        self.version = 1
        self.play_seconds = play_seconds
        self.actions = []  # (action, name) in the order asked
        self.lock = threading.Lock()
        self.playing = {}  # key -> start time
        self.clients = set()  # one queue per event stream
        self.port = port
        self.server = None
        self.ticker = None
        self.running = False

    # ---- life ----
    def start(self):
        handler = _handler_for(self)
        ThreadingHTTPServer.allow_reuse_address = True
        self.server = ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.running = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.ticker = threading.Thread(target=self._tick, daemon=True)
        self.ticker.start()
        return self

    def stop(self):
        """Goes away as a quitting app does: the listener closes and every stream ends."""
        self.running = False
        with self.lock:
            self.playing.clear()
            for client in self.clients:
                client.put(None)
        self.server.shutdown()
        self.server.server_close()
        self.ticker.join()

    @property
    def origin(self):
        return "http://127.0.0.1:%d" % self.port

    def url(self, token=None):
        return "%s/?t=%s" % (self.origin, self.token if token is None else token)

    # ---- what a test does to the board ----
    def change_board(self, change):
        with self.lock:
            change(self.board)
            self.version += 1
            self._broadcast("board", {"version": self.version})

    def new_token(self, token):
        with self.lock:
            self.token = token
            for client in self.clients:
                client.put(None)

    def actions_of(self, action):
        with self.lock:
            return [name for (a, name) in self.actions if a == action]

    # ---- inside ----
    def _broadcast(self, event, data):
        message = "event: %s\ndata: %s\n\n" % (event, json.dumps(data))
        for client in self.clients:
            client.put(message)

    def _tick(self):
        was_playing = False
        while self.running:
            with self.lock:
                now = time.monotonic()
                for key in [k for k, start in self.playing.items() if now - start >= self.play_seconds]:
                    del self.playing[key]
                if self.playing:
                    keys = {k: min(1.0, (now - s) / self.play_seconds) for k, s in self.playing.items()}
                    self._broadcast("playing", {"keys": keys})
                    was_playing = True
                elif was_playing:
                    self._broadcast("playing", {"keys": {}})
                    was_playing = False
            time.sleep(0.1)

    def _keys(self):
        return {icon["key"] for tab in self.board["tabs"] for icon in tab["icons"]}

    def act(self, action, name):
        """The reply to one action: (status, body)."""
        with self.lock:
            self.actions.append((action, name))
            if action == "stop-all":
                self.playing.clear()
                return 200, {"ok": True}
            if name not in self._keys():
                return 404, {"ok": False, "error": "no sound named %s" % name}
            if action == "play":
                self.playing[name] = time.monotonic()
            elif action == "stop":
                self.playing.pop(name, None)
            elif action == "favourite":
                for tab in self.board["tabs"]:
                    for icon in tab["icons"]:
                        if icon["key"] == name:
                            icon["favourite"] = not icon["favourite"]
                self.version += 1
                self._broadcast("board", {"version": self.version})
            return 200, {"ok": True}


def _handler_for(stand_in):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def _send(self, status, body, content_type):
            data = body if isinstance(body, bytes) else body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def _json(self, status, value):
            self._send(status, json.dumps(value), "application/json; charset=utf-8")

        def _query_token_ok(self):
            query = parse_qs(urlsplit(self.path).query)
            return query.get("t", [""])[0] == stand_in.token

        def do_GET(self):
            path = urlsplit(self.path).path
            if path not in ("/", "/api/board", "/api/events"):
                return self._send(404, "not found", "text/plain")
            if not self._query_token_ok():
                return self._send(403, "This link is not valid.", "text/plain")
            if path == "/":
                return self._send(200, stand_in.page_html, "text/html; charset=utf-8")
            if path == "/api/board":
                with stand_in.lock:
                    board = dict(stand_in.board, version=stand_in.version)
                    return self._json(200, json.loads(json.dumps(board)))
            self._events()

        def _events(self):
            client = queue.Queue()
            with stand_in.lock:
                stand_in.clients.add(client)
            try:
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.flush()
                while True:
                    try:
                        message = client.get(timeout=KEEP_ALIVE_SECONDS)
                    except queue.Empty:
                        message = ": keep-alive\n\n"
                    if message is None:
                        return
                    self.wfile.write(message.encode("utf-8"))
                    self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass
            finally:
                with stand_in.lock:
                    stand_in.clients.discard(client)

        def do_POST(self):
            action = urlsplit(self.path).path[len("/api/"):]
            if not self.path.startswith("/api/") or action not in ("play", "stop", "favourite", "stop-all"):
                return self._send(404, "not found", "text/plain")
            if (self.headers.get("X-Soundboard-Token") != stand_in.token
                    or self.headers.get("Origin") != stand_in.origin):
                return self._send(403, "Not allowed.", "text/plain")
            length = int(self.headers.get("Content-Length") or 0)
            if length > MAX_BODY:
                return self._json(413, {"ok": False, "error": "request too large"})
            try:
                body = json.loads(self.rfile.read(length) or b"{}")
            except ValueError:
                return self._json(400, {"ok": False, "error": "not JSON"})
            name = body.get("name") if isinstance(body, dict) else None
            if action != "stop-all" and not isinstance(name, str):
                return self._json(400, {"ok": False, "error": "no name"})
            status, reply = stand_in.act(action, name)
            self._json(status, reply)

    return Handler
