"""The remote page in a real browser (headless Chromium as a phone, 390x844 with touch): against a
stand-in server in this process that speaks the app's HTTP contract, and against the real app run
headless with --remote-page (skipped, saying why, while the app has no such option).

  /usr/bin/python3 RemotePageTest.py --page resources/remote/page.html --app build/test/main/soundboard
  ... --screenshot docs/remote-page.png   also writes the page's picture for the README
"""

import argparse
import json
import math
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import wave

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from StandInServer import StandInServer  # noqa: E402

ARGS = None
TOKEN = "0123456789abcdef0123456789abcdef"
WAIT = 20  # seconds any one expected state may take to show


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def phone_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions", "--force-color-profile=srgb"):
        options.add_argument(argument)
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 2.0, "touch": True},
        "userAgent": "Mozilla/5.0 (Linux; Android 13; Phone) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/120.0 Mobile Safari/537.36"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def request(url, method="GET", headers=None, body=None):
    """The status of one plain HTTP request (no browser)."""
    data = None if body is None else body.encode("utf-8")
    req = urllib.request.Request(url, data=data, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=10) as response:
            return response.status
    except urllib.error.HTTPError as error:
        return error.code


def refused_requests(origin, token):
    """Requests the server must refuse with 403, as (what, url, method, headers, body)."""
    good = {"X-Soundboard-Token": token, "Origin": origin, "Content-Type": "application/json"}
    body = json.dumps({"name": "anything"})
    return [
        ("page without a token", origin + "/", "GET", {}, None),
        ("page with a wrong token", origin + "/?t=" + "f" * 32, "GET", {}, None),
        ("board without a token", origin + "/api/board", "GET", {}, None),
        ("board with a wrong token", origin + "/api/board?t=" + token[:-1] + "0", "GET", {}, None),
        ("events with a wrong token", origin + "/api/events?t=x", "GET", {}, None),
        ("play without the token header", origin + "/api/play", "POST",
         {k: v for k, v in good.items() if k != "X-Soundboard-Token"}, body),
        ("play with a wrong token header", origin + "/api/play", "POST",
         dict(good, **{"X-Soundboard-Token": "0" * 32}), body),
        ("play from a foreign origin", origin + "/api/play", "POST",
         dict(good, Origin="http://evil.example"), body),
        ("stop-all without an origin", origin + "/api/stop-all", "POST",
         {k: v for k, v in good.items() if k != "Origin"}, "{}"),
    ]


class PageChecks:
    """What the page shows, read from the browser."""

    def wait_for(self, condition, what):
        return WebDriverWait(self.browser, WAIT, poll_frequency=0.05).until(lambda d: condition(), what)

    def labels(self):
        return self.browser.execute_script(
            "return [...document.querySelectorAll('#grid .icon .label')].map(e => e.textContent)")

    def icon(self, key):
        return self.browser.find_element(By.CSS_SELECTOR, '#grid .icon[data-key="%s"]' % key)

    def ring(self, key):
        """The icon's ring progress while it shows as playing, else None."""
        return self.browser.execute_script(
            "const e = document.querySelector('#grid .icon[data-key=\"' + arguments[0] + '\"]');"
            "if (!e || !e.classList.contains('playing')) return null;"
            "return parseFloat(getComputedStyle(e).getPropertyValue('--p')) || 0;", key)

    def tap(self, key):
        self.icon(key).find_element(By.CSS_SELECTOR, ".play").click()

    def banner(self):
        return self.browser.execute_script(
            "const b = document.getElementById('banner'); return b.hidden ? '' : b.textContent")

    def search(self, text):
        box = self.browser.find_element(By.ID, "search")
        box.clear()
        if text:
            box.send_keys(text)
        else:  # clear() sends no input event
            self.browser.execute_script(
                "const b = document.getElementById('search'); b.value = '';"
                "b.dispatchEvent(new Event('input'))")


def icon(key, label, colour, favourite=False):
    return {"key": key, "label": label, "colour": colour, "favourite": favourite}


def sample_board():
    return {
        "board": "sounds",
        "tabs": [
            {"name": "Effects", "icons": [
                icon("boing.wav", "Boing", "#e53935"), icon("laser.wav", "Laser", "#1e88e5", True),
                icon("buzzer.wav", "Buzzer", "#fdd835"), icon("cafe.wav", "Caf\u00e9 bell", "#43a047"),
                icon("drum.wav", "Drum roll", "#8e24aa"), icon("horn.wav", "Air horn", "#fb8c00")]},
            {"name": "Voices", "icons": [
                icon("hello.wav", "Hello", "#00897b", True), icon("bye.wav", "Bye bye", "#6d4c41")]},
        ],
        "favouritesView": False,
    }


class StandInPageTest(unittest.TestCase, PageChecks):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.page, encoding="utf-8") as f:
            cls.page_html = f.read()
        cls.browser = phone_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.server = StandInServer(self.page_html, TOKEN, sample_board()).start()
        self.browser.get(self.server.url())
        self.wait_for(lambda: len(self.labels()) == 6, "the first tab's icons")

    def tearDown(self):
        if self.server.running:
            self.server.stop()

    def test_shows_the_board_as_a_phone_needs_it(self):
        self.assertEqual(self.labels(), ["Boing", "Laser", "Buzzer", "Caf\u00e9 bell", "Drum roll", "Air horn"])
        colour = self.browser.execute_script(
            "return getComputedStyle(document.querySelector('.icon[data-key=\"laser.wav\"]')).backgroundColor")
        self.assertEqual(colour, "rgb(30, 136, 229)")
        tabs = self.browser.find_elements(By.CSS_SELECTOR, "#tabs .tab")
        self.assertEqual([t.text for t in tabs], ["Effects", "Voices"])
        tabs[1].click()
        self.wait_for(lambda: self.labels() == ["Hello", "Bye bye"], "the second tab's icons")

    def test_fits_a_phone_either_way_round_in_either_look(self):
        self.tap("laser.wav")  # its stop button shows too
        self.wait_for(lambda: self.ring("laser.wav") is not None, "the playing icon")
        cases = [  # width, height, colour scheme, a dark page
            (390, 844, "light", False),
            (390, 844, "dark", True),
            (844, 390, "light", False),
            (844, 390, "dark", True),
        ]
        try:
            for width, height, scheme, dark in cases:
                with self.subTest(size="%dx%d" % (width, height), scheme=scheme):
                    self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                        "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
                    self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                        "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                    # No zoom: the viewport is the phone's, and nothing is wider than it.
                    self.assertEqual(self.browser.execute_script("return innerWidth"), width)
                    self.assertTrue(self.browser.execute_script(
                        "return document.documentElement.scrollWidth <= innerWidth"))
                    # Every touch target shown is at least 48 CSS px each way.
                    small = self.browser.execute_script(
                        "return [...document.querySelectorAll('button, input')].filter(e => e.offsetParent)"
                        ".map(e => [e.className || e.id, e.getBoundingClientRect()])"
                        ".filter(([, r]) => r.width < 48 || r.height < 48)"
                        ".map(([n, r]) => n + ' ' + r.width + 'x' + r.height)")
                    self.assertEqual(small, [])
                    background = self.browser.execute_script(
                        "return getComputedStyle(document.body).backgroundColor.match(/\\d+/g).map(Number)")
                    self.assertEqual(sum(background[:3]) < 3 * 128, dark, background)
        finally:
            self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
            self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_tap_plays_with_a_ring_and_both_stops_stop(self):
        self.tap("boing.wav")
        self.wait_for(lambda: self.server.actions_of("play") == ["boing.wav"], "the play request")
        self.wait_for(lambda: (self.ring("boing.wav") or 0) > 0, "the ring of the playing icon")
        self.assertIsNone(self.ring("laser.wav"), "an icon that does not play shows no ring")
        # The playing icon's own stop button.
        self.icon("boing.wav").find_element(By.CSS_SELECTOR, ".stop").click()
        self.wait_for(lambda: self.server.actions_of("stop") == ["boing.wav"], "the stop request")
        self.wait_for(lambda: self.ring("boing.wav") is None, "the ring gone after the stop")
        # Stop all, with two playing.
        self.tap("laser.wav")
        self.tap("drum.wav")
        self.wait_for(lambda: self.ring("laser.wav") is not None and self.ring("drum.wav") is not None, "two rings")
        self.browser.find_element(By.ID, "stop-all").click()
        self.wait_for(lambda: self.server.actions_of("stop-all") == [None], "the stop-all request")
        self.wait_for(lambda: self.ring("laser.wav") is None and self.ring("drum.wav") is None, "no ring after stop all")
        self.assertEqual(self.banner(), "")

    def test_search_filters_by_label(self):
        cases = [
            ("bu", ["Buzzer"]),
            ("BO", ["Boing"]),
            ("cafe", ["Caf\u00e9 bell"]),  # accents fold away
            ("r", ["Laser", "Buzzer", "Drum roll", "Air horn"]),
            ("zzz", []),
            ("", ["Boing", "Laser", "Buzzer", "Caf\u00e9 bell", "Drum roll", "Air horn"]),
        ]
        for text, expected in cases:
            with self.subTest(search=text):
                self.search(text)
                self.wait_for(lambda: self.labels() == expected, "the icons matching %r" % text)
                empty_shown = self.browser.find_element(By.ID, "empty").is_displayed()
                self.assertEqual(empty_shown, not expected)

    def test_favourites_view_and_hold_to_favourite(self):
        toggle = self.browser.find_element(By.ID, "favourites")
        toggle.click()
        self.wait_for(lambda: self.labels() == ["Laser", "Hello"], "the favourites of every tab")
        self.assertEqual(toggle.get_attribute("aria-pressed"), "true")
        toggle.click()
        self.wait_for(lambda: len(self.labels()) == 6, "the tab again")
        # Holding an icon makes it a favourite, and plays nothing.
        play = self.icon("horn.wav").find_element(By.CSS_SELECTOR, ".play")
        ActionChains(self.browser).click_and_hold(play).pause(1.0).release().perform()
        self.wait_for(lambda: self.server.actions_of("favourite") == ["horn.wav"], "the favourite request")
        self.wait_for(lambda: "favourite" in self.icon("horn.wav").get_attribute("class"), "the star")
        self.assertEqual(self.server.actions_of("play"), [])

    def test_board_change_shows_without_a_reload(self):
        self.browser.execute_script("window.notReloaded = true")
        # A label is text, never markup.
        added = icon("new.wav", "<img src=x onerror=window.injected=1>New", "#3949ab")
        self.server.change_board(lambda b: b["tabs"][0]["icons"].append(added))
        self.wait_for(lambda: added["label"] in self.labels(), "the added icon")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#grid img"), [])
        self.server.change_board(lambda b: b["tabs"][0]["icons"].pop(0))
        self.wait_for(lambda: "Boing" not in self.labels(), "the removed icon gone")
        self.assertTrue(self.browser.execute_script("return window.notReloaded === true && !window.injected"))

    def test_tap_on_a_sound_gone_from_the_board_refreshes_it(self):
        # The sound goes before the page hears of it: its tap is answered 404.
        with self.server.lock:
            self.server.board["tabs"][0]["icons"].pop(0)
        self.tap("boing.wav")
        self.wait_for(lambda: "no sound named boing.wav" in self.banner(), "the board's answer in the banner")
        self.wait_for(lambda: "Boing" not in self.labels(), "the board fetched again")
        self.wait_for(lambda: self.banner() == "", "the banner gone by itself")

    def test_lost_connection_shows_a_banner_and_recovers(self):
        self.server.stop()
        self.wait_for(lambda: self.banner() == "Connection lost \u2014 retrying\u2026", "the banner")
        self.tap("laser.wav")  # a tap while the app is away keeps the banner and freezes nothing
        self.assertEqual(self.labels()[1], "Laser")
        self.server = StandInServer(self.page_html, TOKEN, sample_board(), port=self.server.port).start()
        self.wait_for(lambda: self.banner() == "", "the banner cleared")
        self.tap("boing.wav")
        self.wait_for(lambda: (self.ring("boing.wav") or 0) > 0, "a ring after the reconnection")

    def test_new_token_ends_the_old_link(self):
        self.server.new_token("f" * 32)
        self.wait_for(lambda: "no longer works" in self.banner(), "the dead link's banner")

    def test_refusals(self):
        for what, url, method, headers, body in refused_requests(self.server.origin, TOKEN):
            with self.subTest(what):
                self.assertEqual(request(url, method, headers, body), 403)
        self.assertEqual(self.server.actions, [])


def write_tone(path, seconds, hz):
    rate = 22050
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * hz * i / rate)))
                               for i in range(int(rate * seconds))))


def loud_frames(path):
    """How many frames of a 16-bit WAV are far from silence."""
    with wave.open(str(path), "rb") as w:
        data = w.readframes(w.getnframes())
        width = w.getnchannels()
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    return sum(1 for i in range(0, len(samples), width) if abs(samples[i]) > 2000)


def app_has_remote_page():
    help_text = subprocess.run([ARGS.app, "--help"], capture_output=True, text=True, timeout=60)
    return "--remote-page" in help_text.stdout + help_text.stderr


class RealAppPageTest(unittest.TestCase, PageChecks):
    """The real app, headless, its page on 127.0.0.1; the sounds a folder board of generated tones."""

    @classmethod
    def setUpClass(cls):
        if not ARGS.app:
            raise unittest.SkipTest("no --app given")
        if not app_has_remote_page():
            raise unittest.SkipTest("this build of the app has no --remote-page yet: the real-app checks of "
                                    "the page wait for the server")
        cls.scratch = tempfile.mkdtemp(prefix="sb-page-")
        home = os.path.join(cls.scratch, "home")
        cls.env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("XDG_", "SDL_", "PULSE_", "PIPEWIRE_", "DBUS_"))
                   and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        cls.env.update(HOME=home, XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
                       XDG_CONFIG_HOME=home + "/config", XDG_RUNTIME_DIR=home + "/run", TMPDIR=home + "/tmp")
        for folder in ("data", "cache", "config", "run", "tmp"):
            os.makedirs(os.path.join(home, folder), mode=0o700)
        cls.data = os.path.join(cls.scratch, "data")
        cls.board = os.path.join(cls.scratch, "sounds")
        os.makedirs(cls.board)
        for name, hz in (("alpha", 440), ("bravo", 550), ("charlie", 660)):
            write_tone(os.path.join(cls.board, name + ".wav"), 3.0, hz)
        cls.port = free_port()
        # One wait per action of the page (play, stop all, play), and a last one that the test's
        # own `stop-all` ends, so that the run ends by itself and writes its recording whole.
        script = os.path.join(cls.scratch, "script.txt")
        with open(script, "w") as f:
            f.write("await-command 120\n" * 4)
        cls.wav = os.path.join(cls.scratch, "out.wav")
        cls.log = open(os.path.join(cls.scratch, "app.log"), "w")
        cls.app = subprocess.Popen(
            [ARGS.app, "--headless", "--seed", "1", "--ads-config", "none", "--data-dir", cls.data,
             "--board", cls.board, "--remote-page", "127.0.0.1:%d" % cls.port, "--script", script,
             "--audio-out", cls.wav], env=cls.env, stdout=cls.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        cls.token = cls.read_token()
        cls.origin = "http://127.0.0.1:%d" % cls.port
        cls.browser = phone_browser()

    @classmethod
    def read_token(cls):
        """The token of the page's address, as `soundboard remote-page` prints it."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            out = subprocess.run([ARGS.app, "--data-dir", cls.data, "remote-page"], env=cls.env,
                                 capture_output=True, text=True, timeout=30)
            if out.returncode == 0 and "t=" in out.stdout:
                return out.stdout.strip().split("t=")[-1].split()[0]
            if cls.app.poll() is not None:
                break
            time.sleep(0.2)
        raise AssertionError("`soundboard remote-page` gave no address: " + out.stdout + out.stderr)

    def command(self, *args):
        return subprocess.run([ARGS.app, "--data-dir", self.data] + list(args), env=self.env,
                              capture_output=True, text=True, timeout=30).returncode

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        if cls.app.poll() is None:
            os.killpg(cls.app.pid, signal.SIGTERM)
            cls.app.wait(60)
        cls.log.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_the_page_drives_the_board(self):
        self.browser.get("%s/?t=%s" % (self.origin, self.token))
        self.wait_for(lambda: sorted(self.labels()) == ["alpha", "bravo", "charlie"], "the board's icons")
        # Search.
        self.search("br")
        self.wait_for(lambda: self.labels() == ["bravo"], "the filtered icons")
        self.search("")
        self.wait_for(lambda: len(self.labels()) == 3, "every icon again")
        # A tap plays, and its ring shows while it plays.
        self.tap(self.key_of("alpha"))
        self.wait_for(lambda: (self.ring(self.key_of("alpha")) or 0) > 0, "the ring of the playing icon")
        # Stop all stops it.
        self.browser.find_element(By.ID, "stop-all").click()
        self.wait_for(lambda: self.ring(self.key_of("alpha")) is None, "no ring after stop all")
        # A sound added to the folder shows without a reload.
        self.browser.execute_script("window.notReloaded = true")
        write_tone(os.path.join(self.board, "delta.wav"), 1.0, 770)
        self.wait_for(lambda: "delta" in self.labels(), "the added sound")
        self.assertTrue(self.browser.execute_script("return window.notReloaded === true"))
        # Another play, then the run ends by itself after the next command: the plays are heard in
        # its recording.
        self.tap(self.key_of("bravo"))
        self.wait_for(lambda: self.ring(self.key_of("bravo")) is not None, "the second play's ring")
        self.assertEqual(self.command("stop-all"), 0)
        self.assertEqual(self.app.wait(60), 0, "the run ends after its last await-command")
        self.assertGreater(loud_frames(self.wav), 0)

    def test_refusals(self):
        for what, url, method, headers, body in refused_requests(self.origin, self.token):
            with self.subTest(what):
                self.assertEqual(request(url, method, headers, body), 403)

    def key_of(self, label):
        return self.browser.execute_script(
            "const e = [...document.querySelectorAll('#grid .icon')]"
            ".find(e => e.querySelector('.label').textContent === arguments[0]);"
            "return e ? e.dataset.key : ''", label)


def screenshot(path):
    """The page at 390x844 on the stand-in's sample board, one icon playing, for the README."""
    with open(ARGS.page, encoding="utf-8") as f:
        server = StandInServer(f.read(), TOKEN, sample_board(), play_seconds=60).start()
    browser = phone_browser()
    try:
        browser.get(server.url())
        WebDriverWait(browser, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#grid .icon"))
        server.act("play", "laser.wav")
        server.playing["laser.wav"] -= 24  # 40 % through
        WebDriverWait(browser, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#grid .icon.playing"))
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        browser.save_screenshot(path)
    finally:
        browser.quit()
        server.stop()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="resources/remote/page.html")
    parser.add_argument("--app", help="the soundboard command of the build")
    parser.add_argument("--screenshot", help="write the page's picture there and stop")
    ARGS, rest = parser.parse_known_args()
    if ARGS.screenshot:
        screenshot(ARGS.screenshot)
        sys.exit(0)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
