#!/usr/bin/python3
"""End-to-end cases: the real PlayerMivo against the real localstore, driven as
a user drives it.

Run by ctest through tests/run_test.sh in "xvfb" mode: a private X server with
no window manager, a private HOME and XDG folders. Input goes through xdotool
(XTest); screenshots are read from the root window with python3-xlib; the
window-system close is a WM_DELETE_WINDOW client message. Widgets are found by
the program's read-only inspector (PLAYERMIVO_INSPECT_SOCKET), never by pixel
offsets.

    playermivo_e2e.py CASE      (CASE: see CASES at the end)
"""
import base64
import json
import os
import resource
import socket
import sqlite3
import subprocess
import sys
import time
import urllib.parse
import urllib.request

from Xlib import X, display as xdisplay, protocol
from Xlib.error import XError

BIN = os.environ["PLAYERMIVO_BIN_DIR"]
TMP = os.environ.get("TEST_TMP_DIR") or os.path.abspath("e2e-tmp")
LOGIN, PASSWORD = "demo", "demo1234"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout=15.0, interval=0.1):
    """Polls predicate until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except (OSError, ValueError, KeyError) as error:
            last_error = error
        time.sleep(interval)
    raise Failure("timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))


# ---------------------------------------------------------------- local store

class Store:
    def __init__(self, settings_path):
        os.makedirs(os.path.join(TMP, "store"), exist_ok=True)
        self.out_path = os.path.join(TMP, "store", "localstore.out")
        self.log = open(os.path.join(TMP, "store", "localstore.log"), "w")
        self.process = subprocess.Popen(
            [os.path.join(BIN, "localstore"), "--port", "0", "--data", os.path.join(TMP, "store"),
             "--write-client-settings", settings_path],
            stdout=open(self.out_path, "w"), stderr=self.log)
        lines = wait_for("localstore to listen", self._header, timeout=20)
        self.base = "http://127.0.0.1:%s" % lines["port"]
        self.file_base = "http://127.0.0.1:%s" % lines["fileport"]

    def _header(self):
        check(self.process.poll() is None, "localstore exited")
        fields = dict(line.strip().split("=", 1) for line in open(self.out_path) if "=" in line)
        return fields if "publisherKey" in fields else None

    def control(self, call, **query):
        url = "%s/_control/%s" % (self.base, call)
        if query:
            url += "?" + urllib.parse.urlencode(query)
        with urllib.request.urlopen(url, timeout=10) as reply:
            return json.loads(reply.read().decode("utf-8"))

    def requests(self, endpoint):
        answer = self.control("requests", endpoint=endpoint)
        return answer.get("requests", answer) if isinstance(answer, dict) else answer

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


# ---------------------------------------------------------------- the program

class Program:
    def __init__(self, file_size_limit=None):
        data = os.environ["XDG_DATA_HOME"]
        self.documents = os.path.join(TMP, "documents")
        os.makedirs(self.documents, exist_ok=True)
        config = os.environ["XDG_CONFIG_HOME"]
        os.makedirs(config, exist_ok=True)
        # The documents folder is read from user-dirs.dirs.
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOCUMENTS_DIR="%s"\n' % self.documents)
        self.settings = os.path.join(data, "Zelvane", "PlayerMivo", "PlayerMivo.ini")
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        self.database = os.path.join(data, "Zelvane", "PlayerMivo", "fr_FR", "database.sqlite")
        self.store = Store(self.settings)
        # The service offers no newer version: no update popup over the cases.
        self.store.control("version", num=0)
        self.starts = 0
        self.log_path = os.path.join(TMP, "playermivo.log")
        self.x = xdisplay.Display()
        try:
            self.start(file_size_limit)
        except Failure:
            self.stop()   # the store goes too when the program never came up
            raise

    def start(self, file_size_limit=None, launched=None):
        """Starts the program (again). Each start has an inspector socket of its
        own, so that no answer comes from an earlier process still ending.
        file_size_limit: bytes no file of the program may grow past (ulimit -f).
        launched: called as soon as the process exists, before it is waited for."""
        self.starts += 1
        self.socket_path = os.path.join(TMP, "inspect-%d.sock" % self.starts)
        if os.path.exists(self.socket_path):
            os.remove(self.socket_path)
        environment = dict(os.environ, PLAYERMIVO_INSPECT_SOCKET=self.socket_path)
        limit = None
        if file_size_limit is not None:
            def limit():
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, resource.RLIM_INFINITY))
        self.process = subprocess.Popen([os.path.join(BIN, "PlayerMivo")], env=environment, preexec_fn=limit,
                                        stdout=open(self.log_path, "a"), stderr=subprocess.STDOUT)
        if launched:
            launched()
        wait_for("the program's inspector", lambda: self.snapshot() is not None, timeout=30)

    def second_start(self, argument):
        """Starts the program again with one argument, as a file manager does: it
        hands the argument to the running program and ends."""
        later = subprocess.run([os.path.join(BIN, "PlayerMivo"), argument], stdout=open(self.log_path, "a"),
                               stderr=subprocess.STDOUT, timeout=30)
        check(later.returncode == 0, "the second start ended with %s" % later.returncode)

    # -- inspection
    def snapshot(self):
        check(self.process.poll() is None, "PlayerMivo exited (status %s)" % self.process.poll())
        if not os.path.exists(self.socket_path):
            return None
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(10)
            connection.connect(self.socket_path)
            data = b""
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                data += chunk
        return json.loads(data.decode("utf-8"))

    def widgets(self, name=None, cls=None, inside=None, window=None):
        found = []
        for widget in self.snapshot()["widgets"]:
            if name is not None and widget["name"] != name:
                continue
            if cls is not None and widget["class"] != cls:
                continue
            if inside is not None and inside not in widget["ancestors"]:
                continue
            if window is not None and widget["window"] != window:
                continue
            if widget["w"] > 0 and widget["h"] > 0:
                found.append(widget)
        return found

    def widget(self, name=None, **filters):
        found = self.widgets(name, **filters)
        return found[0] if found else None

    def window(self, name):
        for window in self.snapshot()["windows"]:
            if window["name"] == name:
                return window
        return None

    def current_page(self):
        stack = self.widget("stackedWidget", window="ZMVMainWindow")
        return stack and stack.get("current")

    # -- input
    def settled(self, widget, timeout=3.0):
        """The widget as it stands once two reads 100 ms apart give the same rectangle: a page that was just
        shown may still be laid out, and a click on its first rectangle would land beside it."""
        def same(other):
            return (other["name"] == widget["name"] and other["class"] == widget["class"]
                    and other["ancestors"] == widget["ancestors"] and other["window"] == widget["window"])

        def rect(w):
            return (w["x"], w["y"], w["w"], w["h"])

        if not widget.get("name"):
            return widget
        deadline = time.monotonic() + timeout
        previous = widget
        while time.monotonic() < deadline:
            time.sleep(0.1)
            matches = [w for w in self.widgets(widget["name"]) if same(w)]
            if len(matches) != 1:
                return previous
            if rect(matches[0]) == rect(previous):
                return matches[0]
            previous = matches[0]
        return previous

    def click(self, widget, double=False):
        widget = self.settled(widget)
        x = widget["x"] + widget["w"] // 2
        y = widget["y"] + widget["h"] // 2
        self.click_at(x, y, double)

    def click_at(self, x, y, double=False):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        command = ["xdotool", "click"] + (["--repeat", "2", "--delay", "80"] if double else []) + ["1"]
        subprocess.run(command, check=True)

    def type_into(self, widget, text):
        self.click(widget)
        time.sleep(0.1)
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "10", text], check=True)

    def key(self, *keys):
        subprocess.run(["xdotool", "key"] + list(keys), check=True)

    # -- screen
    def grab(self, rect):
        x, y, w, h = rect["x"], rect["y"], rect["w"], rect["h"]
        root = self.x.screen().root
        geometry = root.get_geometry()
        x, y = max(0, x), max(0, y)
        w, h = min(w, geometry.width - x), min(h, geometry.height - y)
        return root.get_image(x, y, w, h, X.ZPixmap, 0xffffffff).data

    @staticmethod
    def colours(pixels):
        return len({pixels[i:i + 3] for i in range(0, len(pixels), 4 * 7)})

    def windows_above(self, xid):
        """Rectangles of the viewable top-level X windows stacked above xid."""
        above, seen = [], False
        for child in self.x.screen().root.query_tree().children:  # bottom to top
            if child.id == xid:
                seen = True
                continue
            if seen and child.get_attributes().map_state == X.IsViewable:
                g = child.get_geometry()
                above.append((g.x, g.y, g.width, g.height))
        return above

    def grab_own(self, rect, xid):
        """grab() with the pixels of other windows stacked above xid blanked."""
        pixels = bytearray(self.grab(rect))
        width = rect["w"]
        for (x, y, w, h) in self.windows_above(xid):
            left, right = max(x, rect["x"]), min(x + w, rect["x"] + rect["w"])
            top, bottom = max(y, rect["y"]), min(y + h, rect["y"] + rect["h"])
            for row in range(top - rect["y"], bottom - rect["y"]):
                start = (row * width + left - rect["x"]) * 4
                pixels[start:start + (right - left) * 4] = bytes((right - left) * 4)
        return bytes(pixels)

    @staticmethod
    def colourful(pixels):
        """Share of bright, saturated pixels: the test clips are colour bars and
        patterns, the program's own pages dark greys."""
        count = hits = 0
        for i in range(0, len(pixels) - 3, 4 * 13):
            b, g, r = pixels[i], pixels[i + 1], pixels[i + 2]
            count += 1
            if max(r, g, b) > 150 and max(r, g, b) - min(r, g, b) > 80:
                hits += 1
        return hits / max(count, 1)

    @staticmethod
    def sharp_edges(pixels, width):
        """Places where the colour jumps within two pixels of a row (every third
        row): the test clips' bars and blocks give hundreds, the same picture
        blurred none."""
        count, row = 0, width * 4
        for start in range(0, len(pixels) - row + 1, row * 3):
            for i in range(start, start + row - 8, 4):
                if max(abs(pixels[i + c] - pixels[i + 8 + c]) for c in range(3)) > 150:
                    count += 1
        return count

    def viewable(self, xid):
        try:
            window = self.x.create_resource_object("window", xid)
            return window.get_attributes().map_state == X.IsViewable
        except XError:  # the window is gone
            return False

    def top_level_at(self, x, y):
        """The X top-level window (child of the root) that is seen at x, y."""
        root = self.x.screen().root
        for child in reversed(root.query_tree().children):
            attributes = child.get_attributes()
            if attributes.map_state != X.IsViewable:
                continue
            geometry = child.get_geometry()
            if geometry.x <= x < geometry.x + geometry.width and geometry.y <= y < geometry.y + geometry.height:
                return child.id
        return None

    def close_through_window_system(self, name):
        window = self.window(name)
        check(window is not None, "no window %s to close" % name)
        target = self.x.create_resource_object("window", int(window["xid"]))
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=target, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        target.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.store.stop()

    def log(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read()[-4000:]
        except OSError:
            return ""


# ---------------------------------------------------------------- steps shared by the cases

def sign_in(program, password=PASSWORD):
    form = wait_for("the sign-in form", lambda: program.widget("editUsername", window="ZMVAuthentificationDialog"))
    program.type_into(form, LOGIN)
    program.type_into(program.widget("editPassword"), password)
    program.click(program.widget("buttonAuthenticate"))


def signed_in(program):
    sign_in(program)
    wait_for("the main window", lambda: program.window("ZMVMainWindow"), timeout=30)
    # The window fades in: wait until its menu is there.
    wait_for("the menu", lambda: program.widget("buttonVideos", window="ZMVMainWindow"))
    return program


def open_page(program, button, page_class):
    # The menu stays disabled until the library's first synchronisation has ended.
    program.click(wait_for(button + " enabled",
                           lambda: (program.widget(button, window="ZMVMainWindow") or {}).get("enabled")
                           and program.widget(button, window="ZMVMainWindow"), timeout=30))
    wait_for("page %s" % page_class, lambda: program.current_page() == page_class)
    return program.widget("stackedWidget", window="ZMVMainWindow")


def owned_video_sizes(program):
    """Sizes of the course files of the demo account's purchases, as the file server serves them."""
    account = program.store.control("account", user=LOGIN)
    owned = set(int(course) for course in account["purchases"])
    catalogue = json.load(open(os.path.join(BIN, "localstore-seed", "catalogue.json")))
    sizes = []
    for course in catalogue["courses"]:
        if course["id"] in owned:
            for video in course["videos"]:
                sizes.append(os.path.getsize(os.path.join(BIN, "localstore-media", video["clip"] + ".mp4")))
    return sorted(sizes)


def moving_videos(program):
    """(software name, video title) pairs of the library where every owned video
    of that software with that title is a moving clip (some clips are still
    test cards)."""
    account = program.store.control("account", user=LOGIN)
    owned = set(int(course) for course in account["purchases"])
    catalogue = json.load(open(os.path.join(BIN, "localstore-seed", "catalogue.json")))
    names = {software["id"]: software["name"] for software in catalogue["softwares"]}
    moving, still = set(), set()
    for course in catalogue["courses"]:
        if course["id"] not in owned:
            continue
        for software in course["softwareIDs"]:
            for video in course["videos"]:
                key = (names[software], video["title"]["fr"].strip())
                (moving if video["clip"] in ("clip1", "clip2") else still).add(key)
    return moving - still


def downloaded_files(program):
    found = []
    for folder, _, names in os.walk(program.documents):
        for name in names:
            if name.endswith(".zel"):
                found.append(os.path.join(folder, name))
    return found


def download_all(program):
    open_page(program, "buttonTelecharger", "ZMVPageDownloads")
    expected = owned_video_sizes(program)
    button = wait_for("the download-all button", lambda: program.widget("download", inside="ZMVPageDownloads"))
    program.click(button)
    wait_for("%d downloaded files" % len(expected),
             lambda: sorted(os.path.getsize(f) for f in downloaded_files(program)) == expected, timeout=60)
    return expected


def play_a_video(program):
    download_all(program)
    open_page(program, "buttonVideos", "ZMVPageSoftwares")
    check(program.colours(program.grab(program.widget("stackedWidget", window="ZMVMainWindow"))) > 8,
          "the library page is flat")
    choices = moving_videos(program)
    tiles = wait_for("the software list",
                     lambda: [i for w in program.widgets(cls="ZMVListWidget") for i in w.get("items", [])])
    # The tiles are pictures: open them in turn until a software with a moving clip shows.
    titles = set()
    for index in range(len(tiles)):
        if index:
            open_page(program, "buttonVideos", "ZMVPageSoftwares")
        program.click(tiles[index])
        wait_for("a software's detail page", lambda: program.current_page() == "ZMVPageDetailSoftware")
        label = wait_for("the software's name", lambda: program.widget("labelName", inside="ZMVPageDetailSoftware"))
        titles = {title for name, title in choices if name == label.get("text", "").strip()}
        if titles:
            break
    check(titles, "no software of the library has a moving clip")

    def playing():
        if program.current_page() == "ZMVPagePlayer":
            return True
        # Video rows show a duration; course rows do not.
        durations = {d["y"] for d in program.widgets("durationLabel", inside="ZMVDetailSoftwareItem")}
        found = [t for t in program.widgets("titleButton", inside="ZMVDetailSoftwareItem")
                 if t.get("text", "").strip() in titles and t["y"] in durations]
        if found:
            program.click(found[0])
        return False

    wait_for("the player page", playing, timeout=30, interval=0.5)
    return program.widget("stackedWidget", window="ZMVMainWindow")


def video_moves_in_main_window(program, area):
    """The picture inside the player area changes over time and that area
    belongs to the main window on screen."""
    main = program.window("ZMVMainWindow")
    centre_x, centre_y = area["x"] + area["w"] // 2, area["y"] + area["h"] // 2
    seen = program.top_level_at(centre_x, centre_y)
    check(seen == int(main["xid"]) or seen in window_ancestry(program, int(main["xid"])),
          "the player area at (%d, %d) shows another window (0x%x) than the main window (0x%x)"
          % (centre_x, centre_y, seen or 0, int(main["xid"])))

    # Overlays of our own (the title) are windows of their own: only the main
    # window's pixels count.
    def changed():
        first = program.grab_own(area, int(main["xid"]))
        time.sleep(0.15)
        second = program.grab_own(area, int(main["xid"]))
        return first != second and program.colourful(first) > 0.05 and program.colourful(second) > 0.05

    wait_for("a moving picture inside the main window's player area", changed, timeout=15, interval=0.05)


def window_ancestry(program, xid):
    """xid and the frame windows around it (none without a window manager)."""
    result = [xid]
    window = program.x.create_resource_object("window", xid)
    root = program.x.screen().root.id
    while True:
        parent = window.query_tree().parent
        if not parent or parent.id == root:
            return result
        result.append(parent.id)
        window = parent


# ---------------------------------------------------------------- cases

def case_signin(program):
    sign_in(program, password="wrong-password")
    wait_for("the sign-in error",
             lambda: (program.widget("labelError", window="ZMVAuthentificationDialog") or {}).get("text"))
    check(program.window("ZMVMainWindow") is None, "a wrong password opened the main window")
    check(not program.store.control("sessions", user=LOGIN).get("sessions"),
          "a wrong password got a session")
    program.type_into(program.widget("editPassword"), PASSWORD)
    program.click(program.widget("buttonAuthenticate"))
    wait_for("the main window", lambda: program.window("ZMVMainWindow"), timeout=30)
    check(program.store.control("sessions", user=LOGIN).get("sessions"), "signed in without a session")


def case_pages(program):
    signed_in(program)
    # "Toutes mes vidéos" opens once a video is downloaded: the video case goes there.
    pages = [("buttonTelecharger", "ZMVPageDownloads"),
             ("buttonNouveautes", "ZMVPageNews"), ("buttonPromo", "ZMVPagePromo"),
             ("buttonTop", "ZMVPageTopMonth"), ("buttonFavoris", "ZMVPageFavoris"),
             ("buttonConfiguration", "ZMVPageConfiguration"), ("buttonAide", "ZMVPageHelp"),
             ("buttonAccueil", "ZMVPageHome")]
    for button, page in pages:
        area = open_page(program, button, page)
        wait_for("page %s drawn (not flat)" % page, lambda: program.colours(program.grab(area)) > 8, timeout=10)


def case_downloads(program):
    signed_in(program)
    expected = download_all(program)
    files = downloaded_files(program)
    check(len(files) == len(expected), "%d files for %d videos" % (len(files), len(expected)))
    # Each file is byte for byte one of the served clips.
    clips = {}
    for name in os.listdir(os.path.join(BIN, "localstore-media")):
        if name.startswith("clip"):
            clips[open(os.path.join(BIN, "localstore-media", name), "rb").read()] = name
    for path in files:
        check(open(path, "rb").read() in clips, "%s is not a served clip" % path)


def case_video(program):
    signed_in(program)
    area = play_a_video(program)
    video_moves_in_main_window(program, area)


def case_doubleclick(program):
    signed_in(program)
    area = play_a_video(program)
    # What is double-clicked must be the picture the user sees.
    video_moves_in_main_window(program, area)
    before = program.window("ZMVMainWindow")
    check(program.widget("widgetMenu", window="ZMVMainWindow"), "the menu is hidden before the double-click")
    program.click(area, double=True)
    wait_for("the view mode to change on a double-click on the video",
             lambda: program.widget("widgetMenu", window="ZMVMainWindow") is None
             and program.window("ZMVMainWindow")["w"] != before["w"], timeout=15)


def case_roundtrip(program):
    """A box open over the video, another page, then back with the arrow: the
    box is gone, the picture clear, the video still stopped where it was left,
    and the keys Space and F act on the video again."""
    signed_in(program)
    page = play_a_video(program)
    # The top left quarter of the picture: away from the boxes and the title.
    quarter = dict(page, w=page["w"] // 2, h=page["h"] // 2)

    def edges():
        return program.sharp_edges(program.grab(quarter), quarter["w"])

    def boxes():
        return [w["class"] for w in program.widgets(window="ZMVMainWindow")
                if w["class"] in ("ZMVAddCommentWidget", "ZMVAddSignetWidget")]

    # The course is not rated yet: the end of the video opens the rating box;
    # the bookmark button then puts its own box in its place.
    for box, opener in (("ZMVAddCommentWidget", None), ("ZMVAddSignetWidget", "buttonSignet")):
        wait_for("the rating box at the end of the video", lambda: program.widget(cls="ZMVAddCommentWidget"),
                 timeout=20)
        if opener:
            program.click(program.widget(opener, window="ZMVMainWindow"))
        wait_for("%s alone over the video" % box, lambda: boxes() == [box])
        wait_for("the picture blurred under %s" % box, lambda: edges() < 20)

        open_page(program, "buttonAccueil", "ZMVPageHome")
        program.click(program.widget("buttonLeft", window="ZMVMainWindow"))
        wait_for("the player page again", lambda: program.current_page() == "ZMVPagePlayer")
        wait_for("a clear picture back on the page", lambda: edges() > 100, timeout=15)
        check(not boxes(), "%s shows again" % box)
        check(program.widget("buttonPlay", window="ZMVMainWindow") and not program.widget("buttonPause"),
              "the video started on its own")

        program.key("space")
        wait_for("Space to play the video", lambda: program.widget("buttonPause", window="ZMVMainWindow"), timeout=15)
    program.key("f")
    wait_for("F to change the view mode", lambda: program.widget("widgetMenu", window="ZMVMainWindow") is None,
             timeout=15)


def case_purchase(program):
    signed_in(program)
    start = program.store.control("account", user=LOGIN)
    open_page(program, "buttonNouveautes", "ZMVPageNews")
    buy = wait_for("a buy button", lambda: program.widget("download", inside="ZMVTopItem"))
    program.click(buy)
    confirm = wait_for("the purchase confirmation", lambda: program.widget("button_confirm"), timeout=20)
    program.click(confirm)
    wait_for("the purchase to end", lambda: program.widget("button_close"), timeout=20)
    end = program.store.control("account", user=LOGIN)
    new = set(end["purchases"]) - set(start["purchases"])
    check(len(new) == 1, "purchases added: %s" % sorted(new))
    # playerBuy without a course asks for the balance; with one it buys.
    purchases = [r for r in program.store.requests("playerBuy") if "mivo_id" in json.dumps(r)]
    check(len(purchases) == 1, "%d purchase requests sent" % len(purchases))
    check(end["credits"] < start["credits"], "the balance did not fall (%s)" % end["credits"])
    program.click(program.widget("button_close"))
    time.sleep(1.0)
    check(program.store.control("account", user=LOGIN)["credits"] == end["credits"], "the balance fell twice")


def case_contact(program):
    signed_in(program)
    open_page(program, "buttonAide", "ZMVPageHelp")
    program.click(wait_for("the support button", lambda: program.widget("buttonSupport", inside="ZMVPageHelp")))
    wait_for("the contact page", lambda: program.current_page() == "ZMVPageContact")
    text = "Bonjour, la video 3 ne se lance pas %d" % os.getpid()
    program.type_into(program.widget("message", inside="ZMVPageContact"), text)
    program.click(program.widget("button", inside="ZMVPageContact"))
    wait_for("the service to receive the message",
             lambda: text in json.dumps(program.store.control("received"), ensure_ascii=False), timeout=20)


def case_close(program):
    signed_in(program)
    play_a_video(program)
    slider = wait_for("the volume slider", lambda: program.widget(cls="ZMVVideoVolumeSlider"))
    # A click at a quarter of the slider sets a volume well away from the default.
    program.click_at(slider["x"] + slider["w"] // 4, slider["y"] + slider["h"] // 2)
    wait_for("the volume to change", lambda: program.widget(cls="ZMVVideoVolumeSlider")["value"] < 60)
    volume = program.widget(cls="ZMVVideoVolumeSlider")["value"]
    program.close_through_window_system("ZMVMainWindow")
    try:
        status = program.process.wait(20)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after a window-system close")
    check(status == 0, "exit status %s after a window-system close" % status)
    saved = sqlite3.connect(program.database).execute("SELECT volume FROM configurations").fetchall()
    check([row[0] for row in saved] == [volume], "saved volume %s, expected %s" % (saved, volume))


def case_damaged(program):
    """A database found damaged at start: the user is told, signs in again, and
    the videos already in the folder they had chosen count as downloaded:
    nothing is fetched again."""
    signed_in(program)
    expected = download_all(program)
    program.close_through_window_system("ZMVMainWindow")
    check(program.process.wait(20) == 0, "the program did not end cleanly")

    # The user had chosen a folder of their own, where the videos are.
    database = sqlite3.connect(program.database)
    (default,) = database.execute("SELECT path_videos FROM configurations").fetchone()
    chosen = os.path.join(program.documents, "Mes cours")
    os.rename(default, chosen)
    database.execute("UPDATE configurations SET path_videos = ?", (chosen,))
    database.execute("UPDATE videos SET ZMVPath = replace(ZMVPath, ?, ?)", (default, chosen))
    # Rows enough that the end of the file holds none of the settings; then
    # that end is overwritten, as a failing disk leaves it.
    database.executemany("INSERT INTO tops (name, json) VALUES (?, ?)",
                         [("top %d" % i, "x" * 300) for i in range(4000)])
    database.commit()
    database.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    database.close()
    with open(program.database, "r+b") as damaged:
        content = bytearray(damaged.read())
        pages = len(content) // 4096
        start = (pages - pages // 4) * 4096
        content[start:] = os.urandom(len(content) - start)
        content[27] = (content[27] + 1) % 256
        damaged.seek(0)
        damaged.write(content)
    fetched = len(program.store.requests("playerFileUrl"))

    program.start()
    wait_for("the notice of the set-aside file",
             lambda: "damaged-" in (program.widget("labelDesc", window="ZMVAuthentificationDialog") or {}).get("text", ""))
    signed_in(program)
    open_page(program, "buttonTelecharger", "ZMVPageDownloads")

    def recorded():
        rows = sqlite3.connect(program.database).execute("SELECT ZMVPath FROM videos").fetchall()
        paths = [row[0] for row in rows if row[0]]
        return len(paths) == len(expected) and all(path.startswith(chosen + os.sep) for path in paths)

    wait_for("the videos recorded where they are", recorded, timeout=30)
    time.sleep(2)
    check(len(program.store.requests("playerFileUrl")) == fetched, "videos were fetched again")
    check(sorted(os.path.getsize(f) for f in downloaded_files(program)) == expected, "the files changed")


def case_reopen(program):
    """Closed, then started again at once (as soon as the window is gone,
    while the earlier process still ends): the sign-in window comes, not the
    box that says the program is already running."""
    signed_in(program)
    open_page(program, "buttonTelecharger", "ZMVPageDownloads")
    earlier = program.process
    xid = int(program.window("ZMVMainWindow")["xid"])
    program.close_through_window_system("ZMVMainWindow")
    wait_for("the main window to go", lambda: not program.viewable(xid), timeout=10, interval=0.01)
    # Only a start while the earlier process still ends shows anything: it
    # must still run once the new one exists.
    still_running = []
    program.start(launched=lambda: still_running.append(earlier.poll() is None))

    def sign_in_window():
        names = [w["class"] for w in program.snapshot()["windows"]]
        check("ZMVMessageBox" not in names, "the 'already running' box came")
        return "ZMVAuthentificationDialog" in names

    wait_for("the sign-in window", sign_in_window, timeout=30)
    check(earlier.wait(20) == 0, "the earlier instance did not end cleanly")
    check(still_running == [True], "the earlier instance had ended before the new start: the case proves nothing")
    # The new instance works on the database now that the earlier one is gone.
    signed_in(program)


def case_oldfolder(program):
    """A course file of the video folder used before: after the folder was
    changed on the configuration page, a file manager hands one of the files
    already downloaded to the program (a second start): it plays."""
    signed_in(program)
    download_all(program)
    catalogue = json.load(open(os.path.join(BIN, "localstore-seed", "catalogue.json")))
    clips = {video["fileId"]: video["clip"] for course in catalogue["courses"] for video in course["videos"]}
    moving = [f for f in downloaded_files(program)
              if clips.get(int(os.path.basename(f).split(" - ")[0])) in ("clip1", "clip2")]
    check(moving, "no downloaded file is a moving clip")

    open_page(program, "buttonConfiguration", "ZMVPageConfiguration")
    chosen = os.path.join(program.documents, "Autres cours")
    os.makedirs(chosen, exist_ok=True)
    program.click(program.widget("buttonParcourir", inside="ZMVPageConfiguration"))
    name = wait_for("the folder chooser", lambda: program.widget("fileNameEdit"))
    program.type_into(name, chosen)
    program.key("Return")
    program.click(wait_for("the confirmation", lambda: program.widget("buttonCloseDialog")))
    wait_for("the folder to be kept",
             lambda: sqlite3.connect(program.database).execute("SELECT path_videos FROM configurations")
             .fetchone()[0] == chosen)
    check(all(not f.startswith(chosen) for f in moving), "the files moved")

    program.second_start(moving[0])
    wait_for("the player page", lambda: program.current_page() == "ZMVPagePlayer", timeout=20)
    check(program.widget("UIErrorPlayVideoDialog") is None, "a play error came")
    video_moves_in_main_window(program, program.widget("stackedWidget", window="ZMVMainWindow"))


def case_sizelimit(program):
    """Started under a file size limit smaller than the database it must
    create: the program stays up, says that the disk is full, and signing in
    says it again without reaching the service."""
    def told():
        label = program.widget("labelError", window="ZMVAuthentificationDialog") or {}
        return label.get("text") == "Espace disque insuffisant."

    wait_for("the full-disk message", told)
    sign_in(program)
    time.sleep(1.0)
    check(program.process.poll() is None, "the program ended (status %s)" % program.process.poll())
    check(told(), "the full-disk message went")
    check(program.window("ZMVMainWindow") is None, "signed in without a database")
    check(not program.store.requests("playerAuthenticate"), "the service was asked without a database")


case_sizelimit.file_size_limit = 16 * 1024


def library_synchronised(program):
    """The main window's first synchronisation has brought the account's
    library: the database holds every course the store lists for it."""
    owned = set(int(course) for course in program.store.control("account", user=LOGIN)["purchases"])

    def stored():
        rows = sqlite3.connect(program.database).execute("SELECT id FROM purchases").fetchall()
        return owned <= {row[0] for row in rows}

    wait_for("the library's first synchronisation", stored, timeout=30)


def file_addresses_asked(program):
    """File ids whose address the program asked the store for."""
    asked = set()
    for request in program.store.requests("playerFileUrl"):
        query = request.get("query") or {}
        if isinstance(query, dict) and str(query.get("file", "")).isdigit():
            asked.add(int(query["file"]))
    return asked


def link_starts_the_download(program, course):
    """A "mivo:download:<course>" link from a later start: the download of the
    course starts on the downloads page, with no error popup."""
    program.second_start("mivo:download:%d" % course)
    catalogue = json.load(open(os.path.join(BIN, "localstore-seed", "catalogue.json")))
    files = {video["fileId"] for c in catalogue["courses"] if c["id"] == course for video in c["videos"]}
    check(files, "course %d has no video" % course)

    def asked():
        check(program.widget("UIErrorPlayVideoDialog") is None, "the download error popup came")
        return file_addresses_asked(program) & files

    wait_for("the address of a video of course %d asked for" % course, asked, timeout=20)
    wait_for("the downloads page", lambda: program.current_page() == "ZMVPageDownloads", timeout=10)
    check(program.widget("UIErrorPlayVideoDialog") is None, "an error popup came")


def case_link(program):
    """A download link for a course of the library waiting for its files,
    while the downloads page was never shown."""
    signed_in(program)
    library_synchronised(program)
    check(program.current_page() != "ZMVPageDownloads", "the downloads page was shown")
    link_starts_the_download(program, 104)


def case_boughtlink(program):
    """A course bought on the store's site a moment ago: its link comes before
    the program's next synchronisation."""
    signed_in(program)
    library_synchronised(program)
    info = program.store.control("info")
    address = "%s/0.1/playerBuy/?%s" % (program.store.base, urllib.parse.urlencode(
        {"apikey": info["apiKey"], "output": "json",
         "mivo_id": 108, "locale": "fr_FR"}))
    request = urllib.request.Request(address)
    request.add_header("Authorization", "Basic %s" % base64.b64encode(
        ("%s:%s" % (LOGIN, PASSWORD)).encode()).decode())
    with urllib.request.urlopen(request, timeout=10) as reply:
        bought = json.loads(reply.read().decode("utf-8"))
    check(bought.get("status") == "OK", "the purchase was refused: %s" % bought)
    link_starts_the_download(program, 108)


CASES = {name[5:]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: playermivo_e2e.py {%s}" % ",".join(CASES))
    started = time.monotonic()
    program = Program(getattr(CASES[sys.argv[1]], "file_size_limit", None))
    try:
        CASES[sys.argv[1]](program)
    except Failure as failure:
        print("FAIL %s: %s" % (sys.argv[1], failure))
        print("---- program output (end)\n" + program.log())
        return 1
    finally:
        program.stop()
    print("PASS %s (%.1f s)" % (sys.argv[1], time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
