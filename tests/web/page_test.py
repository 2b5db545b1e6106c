#!/usr/bin/python3
"""The configurator page in headless Chromium against pistra-server on a free local port.

Every wait has a time limit; the server and the browser are ended by the test itself.
Usage: page_test.py --server BIN --cli BIN --tables BIN --catalog DIR --screenshot PNG
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import base64
import decimal
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
WAIT = 30  # seconds for anything the page does (the sanitizer build is slow)



def mm_text(sixteenths):
    """Millimetres as the server and the page write them: two decimals, a half rounded away
    from zero, from the exact length (94 sixteenths are 149.225 mm: "149.23")."""
    exact = decimal.Decimal(int(sixteenths)) * decimal.Decimal("25.4") / 16
    return str(exact.quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP))

class Server:
    """pistra-server on a free port of 127.0.0.1, ended by stop()."""

    def __init__(self, port=0):
        # The request log goes to a file: a pipe nobody reads would stop the server once full.
        self.log = tempfile.NamedTemporaryFile(prefix="pistra-server-", suffix=".log")
        self.process = subprocess.Popen(
            [ARGS.server, "--data", ARGS.catalog, "--listen", f"127.0.0.1:{port}", "--threads",
             "2"],
            stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.monotonic() + WAIT
        self.address = None
        while time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log.name, "rb") as f:
                match = re.search(rb"serving .* on (http://127\.0\.0\.1:\d+)", f.read())
            if match:
                self.address = match.group(1).decode()
                break
            time.sleep(0.05)
        if not self.address:
            self.stop()
            with open(self.log.name, "rb") as f:
                raise RuntimeError("pistra-server did not start: " + f.read().decode(errors="replace"))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def cli(*args):
    return subprocess.run([ARGS.cli, "--data", ARGS.catalog, *args], capture_output=True,
                          timeout=120)


def title_in_dxf(pn, units):
    """Where the DXF of `pn` puts its title text, and the text's height."""
    import ezdxf  # Debian's python3-ezdxf, as the DXF tests use
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "d.dxf")
        made = cli("draw", pn, "--dxf", path, "--units", units)
        if made.returncode != 0:
            raise RuntimeError(made.stderr.decode(errors="replace"))
        for text in ezdxf.readfile(path).modelspace().query("TEXT"):
            if text.dxf.text == pn:
                at = text.dxf.align_point if text.dxf.halign or text.dxf.valign else text.dxf.insert
                return at[0], at[1], text.dxf.height
    raise RuntimeError(f"no title {pn} in the DXF")


def fetch(address, path, headers=None):
    """Status and bytes of a GET the test makes itself (and its headers, when a dict is given
    to fill)."""
    try:
        with urllib.request.urlopen(address + path, timeout=WAIT) as answer:
            if headers is not None:
                headers.update(answer.headers.items())
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def pdf_pages(data):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(data)
        f.flush()
        info = subprocess.run(["pdfinfo", f.name], capture_output=True, check=True, timeout=60)
    return int(re.search(rb"Pages:\s+(\d+)", info.stdout).group(1))


def box_glb():
    """A GLB of two boxes, "body" and "rod": the least a model viewer must show."""
    import struct
    corners = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    faces = [(0, 1, 3), (0, 3, 2), (4, 6, 7), (4, 7, 5), (0, 4, 5), (0, 5, 1),
             (2, 3, 7), (2, 7, 6), (0, 2, 6), (0, 6, 4), (1, 5, 7), (1, 7, 3)]
    points = b"".join(struct.pack("<3f", *c) for c in corners)
    indices = b"".join(struct.pack("<3H", *f) for f in faces)
    binary = points + indices
    gltf = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
        "nodes": [{"name": "body", "mesh": 0, "scale": [2, 1, 1]},
                  {"name": "rod", "mesh": 0, "translation": [3, 0, 0], "scale": [1, 0.3, 0.3]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1,
                                    "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.1, 0.3, 0.8, 1]}}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(points)},
                        {"buffer": 0, "byteOffset": len(points), "byteLength": len(indices)}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3",
                       "min": [-1, -1, -1], "max": [1, 1, 1]},
                      {"bufferView": 1, "componentType": 5123, "count": 36, "type": "SCALAR"}],
    }
    text = json.dumps(gltf).encode()
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    chunks = (struct.pack("<I4s", len(text), b"JSON") + text +
              struct.pack("<I4s", len(binary), b"BIN\0") + binary)
    return struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks


# Pixels of the 3-D view's canvas that are not its background, and all of its pixels.
MODEL_PIXELS = """
    const c = document.querySelector('#model canvas');
    const probe = document.createElement('canvas');
    probe.width = c.width;
    probe.height = c.height;
    const g = probe.getContext('2d');
    g.drawImage(c, 0, 0);
    const data = g.getImageData(0, 0, c.width, c.height).data;
    let drawn = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - 0xf4) + Math.abs(data[i + 1] - 0xf6) + Math.abs(data[i + 2] - 0xf8) > 30) ++drawn;
    }
    return [drawn, c.width * c.height];"""

# Where the 3-D view's drawn pixels lie: their bounding box as fractions of the canvas, and
# how many drawn pixels touch its outermost two rows and columns (a part cut by the view's
# edge draws there).
MODEL_FRAME = """
    const c = document.querySelector('#model canvas');
    const probe = document.createElement('canvas');
    probe.width = c.width;
    probe.height = c.height;
    const g = probe.getContext('2d');
    g.drawImage(c, 0, 0);
    const data = g.getImageData(0, 0, c.width, c.height).data;
    let left = c.width, right = -1, top = c.height, bottom = -1, edge = 0;
    for (let y = 0; y < c.height; ++y) {
      for (let x = 0; x < c.width; ++x) {
        const i = 4 * (y * c.width + x);
        if (Math.abs(data[i] - 0xf4) + Math.abs(data[i + 1] - 0xf6) + Math.abs(data[i + 2] - 0xf8) <= 30) continue;
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
        if (x < 2 || y < 2 || x >= c.width - 2 || y >= c.height - 2) ++edge;
      }
    }
    if (right < 0) return null;
    return {across: (right - left + 1) / c.width, up: (bottom - top + 1) / c.height, edge};"""

# The world-space centre of the model's node named as its rod ("<part number> rod", blanks
# made underscores by the loader), and the model's largest extent.
ROD_CENTRE = """
    const view = document.getElementById('model').modelView;
    const THREE = view.three.THREE;
    let rod = null;
    view.model.traverse((node) => { if (!rod && /(^|[\\s_])rod($|[\\s_])/i.test(node.name)) rod = node; });
    if (!rod) return null;
    const c = new THREE.Box3().setFromObject(rod).getCenter(new THREE.Vector3());
    const size = new THREE.Box3().setFromObject(view.model).getSize(new THREE.Vector3());
    return [[c.x, c.y, c.z], Math.max(size.x, size.y, size.z)];"""

AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vendor", "axe-core", "axe.min.js")


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="pistra-chromium-")
    for flag in ("--headless", "--no-sandbox", "--use-angle=swiftshader",
                 "--enable-unsafe-swiftshader", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                 "--window-size=1280,900", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver, profile


class PageTest(unittest.TestCase):
    server = None
    driver = None

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="pistra-downloads-")
        cls.server = Server()
        try:
            cls.driver, cls.profile = start_browser(cls.downloads)
        except Exception:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
            shutil.rmtree(cls.profile, ignore_errors=True)
        if cls.server:
            cls.server.stop()
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.driver.get_log("browser")  # start each test with an empty console

    def tearDown(self):
        # The page learns what the server makes from /api/version: no request it sends is
        # refused, so the console shows no failed load at all.
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "the browser console shows errors")

    # --- helpers ---

    def open(self, query=""):
        self.driver.get(self.server.address + "/" + query)
        self.wait_for(lambda d: d.execute_script(
            "return document.querySelectorAll('#bore option').length") > 0, "builder filled")

    def wait_for(self, condition, what):
        try:
            return WebDriverWait(self.driver, WAIT, poll_frequency=0.1).until(condition)
        except TimeoutException:
            self.fail(f"timed out waiting for: {what}")

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def drawing_text(self):
        return self.driver.execute_script(
            "const s = document.querySelector('#view svg'); return s ? s.textContent : '';")

    def wait_for_drawing_of(self, pn):
        self.wait_for(lambda d: pn in self.drawing_text(), f"a drawing titled {pn}")
        self.wait_for(lambda d: d.execute_script(
            "return !document.getElementById('view').hasAttribute('aria-busy')"), "drawn")

    def model_loaded(self, url_part):
        """A condition: the 3-D view shows the model whose address holds url_part."""
        return lambda d: d.execute_script(
            "const v = document.getElementById('model').modelView;"
            "return Boolean(v && v.model && v.url && v.url.includes(arguments[0]) &&"
            " !document.getElementById('model').hasAttribute('aria-busy'));", url_part)

    def model_pixels(self):
        """How many pixels of the 3-D view differ from its background, and how many it has."""
        return self.driver.execute_script(MODEL_PIXELS)

    def type_part_number(self, pn):
        field = self.element("#pn")
        field.clear()
        field.send_keys(pn)

    def status(self):
        return self.element("#pn-status").text

    def view_box(self):
        box = self.driver.execute_script(
            "return document.querySelector('#view svg').getAttribute('viewBox')")
        return [float(v) for v in box.split()]

    def downloads_live(self):
        """The downloads that can be pressed now, by id, with their addresses."""
        return self.driver.execute_script("""
            return Object.fromEntries([...document.querySelectorAll('.downloads a.download')]
                .filter((a) => !a.hidden && a.getAttribute('aria-disabled') !== 'true' &&
                               a.getAttribute('href'))
                .map((a) => [a.id, a.getAttribute('href')]));""")

    def downloads_shown(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('.downloads a.download')]"
            ".filter((a) => !a.hidden).map((a) => a.id)")

    def axe_violations(self):
        with open(AXE, encoding="utf-8") as f:
            self.driver.execute_script(f.read())
        found = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document).then((r) => done(r.violations.map((v) =>"
            " v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),"
            " (e) => done(['axe failed: ' + e]));")
        return found

    def empty_downloads(self):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))

    def downloaded(self, ext):
        """The one finished download ending in `ext`."""
        def done(_):
            names = os.listdir(self.downloads)
            finished = [n for n in names if n.endswith(ext)]
            if len(finished) == 1 and not any(n.endswith(".crdownload") for n in names):
                path = os.path.join(self.downloads, finished[0])
                return path if os.path.getsize(path) > 0 else None
            return None
        return self.wait_for(done, f"the {ext} download")

    def query(self):
        return dict(re.findall(r"([a-z]+)=([^&]*)", self.driver.execute_script(
            "return location.search")))

    # --- the part number ---

    def test_typed_part_number_is_drawn_with_its_title(self):
        self.open()
        self.type_part_number("1500d01-01a")  # typed in lower case, upper-cased as typed
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        self.assertIn("1500D01-01A", self.drawing_text())
        self.assertEqual(self.query().get("pn"), "1500D01-01A")
        self.assertIn("1 1/2", self.element("#pn-explained").text)
        # The builder follows the typed number.
        self.assertEqual(Select(self.element("#bore")).first_selected_option.text[:4], "1500")
        self.assertEqual(Select(self.element("#mount")).first_selected_option.text[:3], "D01")
        self.assertEqual(self.element("#built-pn").text, "1500D01-01A")

    def test_refused_part_number_shows_its_error_text(self):
        self.open()
        # A blank is refused before the server is asked.
        self.type_part_number("1500D01 01A")
        self.wait_for(lambda d: "no blanks" in self.status(), "the blank refused")
        self.assertFalse(self.element("#pn-detail").is_displayed())
        for pn in ("9999D01-01A", "1500D13-01A", "1500X01-01A", "1500D01-99A", "1500D01-01A-7Z",
                   "1500D01-01A-77"):
            with self.subTest(pn=pn):
                checked = cli("check", pn)
                self.assertEqual(checked.returncode, 1, checked.stdout)
                said = (checked.stdout + checked.stderr).decode("utf-8", "replace")
                expected = re.search(r"error \d+: (.*)", said)
                self.assertTrue(expected, said)
                text = expected.group(1).strip()
                # Under the catalogue's text, the line that says which characters are wrong.
                at = re.search(r"\n  at: (.*)", said)
                self.assertTrue(at, said)
                detail = at.group(1).strip()
                self.type_part_number(pn)
                self.wait_for(lambda d: self.status() == text, f"the error text of {pn}")
                self.assertEqual(self.element("#pn-status").get_attribute("data-kind"), "error")
                self.wait_for(lambda d: self.element("#pn-detail").text == detail,
                              f"which characters of {pn} are wrong")
                if pn == "1500X01-01A":
                    # The catalogue's text speaks of the bore; the line under it says more.
                    self.assertEqual(detail, "X01 (characters 5 to 7) is not a mount code of "
                                             "this catalogue")
        self.assertIn("77 is not an option code", self.element("#pn-detail").text)
        # An accepted part number shows no such line.
        self.type_part_number("1500D01-01A")
        self.wait_for(lambda d: not self.element("#pn-detail").is_displayed(), "the detail gone")

    # --- the builder ---

    def test_builder_disables_what_the_desktop_tables_disable(self):
        self.open()
        tables = json.loads(subprocess.run([ARGS.tables], capture_output=True, check=True,
                                           timeout=60).stdout)
        bore, mount = Select(self.element("#bore")), Select(self.element("#mount"))

        def disabled(select):
            return [i for i, o in enumerate(select.options) if not o.is_enabled()]

        # Rows the dialog is known by, whatever the tables say.
        known = {"0313": ("D04", "D01"), "1750": ("All Mounts", "R01"), "2500": ("D03", "D02")}
        for i, row in enumerate(tables["bores"]):
            with self.subTest(bore=i):
                bore.select_by_index(i)
                self.assertEqual(disabled(mount), row)
                code = bore.options[i].text[:4]
                if code in known:
                    off, on = known[code]
                    by_text = {o.text.split(" - ")[0]: o for o in mount.options}
                    self.assertFalse(by_text[off].is_enabled(), f"{code} offers {off}")
                    self.assertTrue(by_text[on].is_enabled(), f"{code} refuses {on}")
                bore.select_by_index(0)
        for j, row in enumerate(tables["mounts"]):
            with self.subTest(mount=j):
                mount.select_by_index(j)
                self.assertEqual(disabled(bore), row)
                mount.select_by_index(0)

    def set_range(self, css, value):
        self.driver.execute_script(
            "const r = document.querySelector(arguments[0]); r.value = arguments[1];"
            "r.dispatchEvent(new Event('input')); r.dispatchEvent(new Event('change'));",
            css, str(value))

    def test_builder_builds_and_draws_part_numbers(self):
        self.open()
        bore, mount = Select(self.element("#bore")), Select(self.element("#mount"))
        bore.select_by_visible_text('1500 - 1 1/2" Bore')
        self.assertEqual(self.element("#builder-next").text, "Choose a mount")
        mount.select_by_visible_text("D01 - Double Acting Nose Mount")
        self.assertFalse(self.element("#builder-next").is_displayed())
        # The first build is a one-inch stroke, not none at all.
        self.assertEqual(self.element("#built-pn").text, "1500D01-01A")
        self.set_range("#stroke-bar", 40)
        self.assertEqual(self.element("#stroke-readout").text, "02I = 2.500 in (63.50 mm)")
        self.assertEqual(self.element("#built-pn").text, "1500D01-02I")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D01-02I")
        self.wait_for_drawing_of("1500D01-02I")
        # Extensions: rod 1 inch and thread 1/2 inch.
        self.element("#rod-ext").click()
        self.set_range("#rod-ext-len", 16)
        self.element("#thread-ext").click()
        self.set_range("#thread-ext-len", 8)
        self.assertEqual(self.element("#built-pn").text, "1500D01-02I-1201A00I")
        self.wait_for_drawing_of("1500D01-02I-1201A00I")
        # The multiposition mount shows its mid position.
        mount.select_by_visible_text("D1 - Multiposition Nose Mount")
        self.assertTrue(self.element("#mid-bar").is_displayed())
        self.set_range("#stroke-bar", 64)
        self.set_range("#mid-bar", 32)
        self.assertEqual(self.element("#stroke-readout").text,
                         "04A = 4.000 in (101.60 mm) - Mid Pos: 02A = 2.000 in (50.80 mm)")
        self.assertEqual(self.element("#built-pn").text, "1500D1-04A-02A-1201A00I")
        self.wait_for_drawing_of("1500D1-04A-02A-1201A00I")
        # The mid position can be typed too, in the units shown.
        box = self.element("#mid-len")
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys("1.5", Keys.TAB)
        self.assertEqual(self.element("#built-pn").text, "1500D1-04A-01I-1201A00I")
        self.assertIn("01I = 1.500 in (38.10 mm)", self.element("#stroke-note").text)
        self.wait_for_drawing_of("1500D1-04A-01I-1201A00I")
        self.assertTrue(self.element("#stroke-mid").is_enabled())
        # A through rod takes no extension.
        mount.select_by_visible_text("D03 - Double Acting Through Rod")
        self.assertFalse(self.element("#rod-ext").is_enabled())
        self.assertFalse(self.element("#rod-ext").is_selected())
        self.assertNotIn("-1", self.element("#built-pn").text[8:])
        # Options that exclude each other: with Viton chosen, Bumpers cannot be.
        mount.select_by_visible_text("D01 - Double Acting Nose Mount")
        viton = self.element("#option-boxes input[value='2']")
        bumpers = self.element("#option-boxes input[value='1']")
        viton.click()
        self.assertFalse(bumpers.is_enabled())
        self.assertRegex(self.element("#built-pn").text, r"^1500D01-\d\d[A-P]-02$")

    def test_greyed_out_choices_say_why_and_offer_the_change(self):
        self.open()
        bore, mount = Select(self.element("#bore")), Select(self.element("#mount"))
        bore.select_by_visible_text('1500 - 1 1/2" Bore')
        why = self.element("#builder-why")
        self.assertIn('1 1/2" Bore', why.text)
        mount.select_by_visible_text("D01 - Double Acting Nose Mount")
        # Viton excludes Bumpers: the greyed box says so, and the offer takes Viton back out.
        self.element("#option-boxes input[value='2']").click()
        # The builder's check follows and sets the lists anew: look once it is drawn.
        self.wait_for_drawing_of("1500D01-01A-02")
        bumpers = self.element("#option-boxes input[value='1']")
        self.assertFalse(bumpers.is_enabled())
        label = bumpers.find_element(By.XPATH, "..")
        self.assertIn("not with 02", label.text)
        offer = self.element("#builder-why button[data-uncheck='2']")
        self.assertIn("02", offer.text)
        self.assertEqual(self.axe_violations(), [])
        offer.click()
        self.assertEqual(self.element("#built-pn").text, "1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        self.wait_for(lambda d: self.query().get("pn") == "1500D01-01A", "checked")
        bumpers = self.element("#option-boxes input[value='1']")
        self.assertTrue(bumpers.is_enabled())
        self.assertFalse(self.element("#option-boxes input[value='2']").is_selected())
        self.assertNotIn("not with", bumpers.find_element(By.XPATH, "..").text)
        # The bore greys out mounts: the offer clears the bore and every mount is there again.
        self.assertTrue(any(not o.is_enabled() for o in mount.options))
        self.element("#builder-why button[data-clear='bore']").click()
        self.assertTrue(all(o.is_enabled() for o in mount.options))
        self.assertEqual(bore.first_selected_option.get_attribute("value"), "0")

    def test_notes_that_no_longer_apply_go_away_and_words_are_one(self):
        self.open("?units=mm")
        bore, mount = Select(self.element("#bore")), Select(self.element("#mount"))
        bore.select_by_visible_text('1500 - 1 1/2" Bore')
        mount.select_by_visible_text("D1 - Multiposition Nose Mount")
        self.wait_for_drawing_of("1500D1-01A-00A")
        box = self.element("#mid-len")
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys("200", Keys.TAB)
        self.assertIn("mid position", self.element("#stroke-note").text)
        # Another mount has no mid position: the note about it goes.
        mount.select_by_visible_text("D01 - Double Acting Nose Mount")
        self.assertEqual(self.element("#stroke-note").text, "")
        self.wait_for_drawing_of("1500D01-")
        self.wait_for(lambda d: self.query().get("pn", "").startswith("1500D01-"), "checked")
        box = self.element("#stroke-len")
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys("two", Keys.TAB)
        self.assertIn("in mm", self.element("#stroke-note").text)
        # Other units: the note that names the old ones goes, the labels follow.
        self.element("input[name='units'][value='in']").click()
        # The page follows the address's new state on its own time: wait for it, then look.
        self.wait_for(lambda d: self.element("label[for='stroke-len']").text == "Stroke (in)",
                      "the stroke's label in inches")
        self.assertEqual(self.element("#stroke-note").text, "")
        self.element("input[name='units'][value='mm']").click()
        # Extension lengths read in the page's units.
        self.element("#rod-ext").click()
        self.wait_for(lambda d: self.element("#rod-ext-readout").text.endswith(" mm"),
                      "the rod extension in mm")
        # One vocabulary: the same words for the mount in the list and in the part's words,
        # the rod's position as the title block says it.
        self.wait_for(lambda d: "Double Acting Nose Mount" in self.element("#pn-explained").text,
                      "the mount in words")
        self.assertNotIn("D/A", self.element("#pn-explained").text)
        self.assertEqual(self.element("label:has(input[name='stroke'][value='0'])").text,
                         "Retracted")
        self.assertNotIn("Mounts", self.element("label[for='mount']").text)

    def test_stroke_typed_in_the_chosen_units(self):
        self.open("?units=mm")
        options = json.loads(fetch(self.server.address, "/api/options")[1])
        longest = next(c["maxStroke"] for c in options["cylinders"]
                       if c["bore"] == "1500" and c["mount"] == "D01")
        mount_texts = [o.text for o in Select(self.element("#mount")).options]
        for short in ("D/A", "S/A", "R/A"):
            self.assertFalse([t for t in mount_texts if short in t], f"{short} not in words")
        Select(self.element("#bore")).select_by_visible_text('1500 - 1 1/2" Bore')
        Select(self.element("#mount")).select_by_visible_text("D01 - Double Acting Nose Mount")
        self.wait_for_drawing_of("1500D01-01A")
        self.assertEqual(self.element("label[for='stroke-len']").text, "Stroke (mm)")
        self.assertIn(f"{longest:02d}A = {longest:.3f} in ({mm_text(longest * 16)} mm)",
                      self.element("#stroke-max").text)

        def code_of(inches):
            # The catalogue's rule: whole inches, then a letter for the nearest sixteenth.
            whole = int(inches)
            return f"{whole:02d}" + chr(ord("A") + round((inches - whole) * 16))

        # Inch users type fractions, as inches whatever the page's units.
        for typed, inches, exact in (("150", 150 / 25.4, False), ("50.8", 2.0, True),
                                     ("2 7/16", 2 + 7 / 16, True), ("2-7/16", 2 + 7 / 16, True),
                                     ("2 1/5", 2 + 1 / 5, False), ("two", None, None),
                                     ("3 in", 3.0, True)):
            with self.subTest(typed=typed):
                box = self.element("#stroke-len")
                box.send_keys(Keys.CONTROL, "a")
                box.send_keys(typed, Keys.TAB)
                note = self.element("#stroke-note").text
                if inches is None:
                    self.assertIn("Type the stroke in mm", note)
                    continue
                code = code_of(inches)
                sixteenths = (int(code[:2]) * 16 + ord(code[2]) - ord("A"))
                both = f"{sixteenths / 16:.3f} in ({mm_text(sixteenths)} mm)"
                self.assertEqual(self.element("#built-pn").text, "1500D01-" + code)
                self.assertIn(f"{code} = {both}", note)
                self.assertIn("is length code" if exact else "not a length code", note)
                self.assertIn(f"{code} = {both}", self.element("#stroke-readout").text)
                self.wait_for_drawing_of("1500D01-" + code)
        self.assertEqual(code_of(150 / 25.4), "05O")
        # More than the cylinder takes is its longest stroke, and said so.
        box = self.element("#stroke-len")
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys("99999", Keys.TAB)
        self.assertEqual(self.element("#built-pn").text, f"1500D01-{longest:02d}A")
        self.assertIn("the longest is", self.element("#stroke-note").text)

    def test_refusal_says_which_characters_are_wrong(self):
        self.open()
        pn = "1500D01-0XA"
        status, body = fetch(self.server.address, "/api/check?pn=" + pn)
        answer = json.loads(body)
        detail = answer.get("error", {}).get("detail", answer.get("detail"))
        self.type_part_number(pn)
        self.wait_for(lambda d: self.element("#pn-status").get_attribute("data-kind") == "error",
                      "the refusal")
        self.assertIsNotNone(detail, body)
        shown = self.element("#pn-detail")
        self.assertTrue(shown.is_displayed())
        text = detail if isinstance(detail, str) else detail.get("text", "")
        self.assertEqual(shown.get_attribute("textContent"), text)
        # The next keystroke clears it.
        self.element("#pn").send_keys(Keys.BACKSPACE)
        self.assertFalse(self.element("#pn-detail").is_displayed())

    # --- the drawing ---

    def test_zoom_pan_whole_drawing_and_coordinates(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        whole = self.view_box()
        view = self.element("#view")
        ActionChains(self.driver).scroll_from_origin(
            ScrollOrigin.from_element(view, 60, 20), 0, -400).perform()
        self.wait_for(lambda d: self.view_box()[2] < whole[2] * 0.9, "zoomed in")
        zoomed = self.view_box()
        # Zoomed at the pointer: the point under it stays where it was.
        self.assertAlmostEqual(zoomed[2] / whole[2], zoomed[3] / whole[3], places=6)
        # Dragging moves the view without zooming.
        ActionChains(self.driver).move_to_element(view).click_and_hold().move_by_offset(
            80, 30).release().perform()
        moved = self.view_box()
        self.assertAlmostEqual(moved[2], zoomed[2], places=6)
        self.assertLess(moved[0], zoomed[0])
        self.element("#whole").click()
        self.assertEqual(self.view_box(), whole)
        # The keyboard does the same from the focused drawing.
        view.send_keys("+")
        self.assertLess(self.view_box()[2], whole[2])
        view.send_keys("0")
        self.assertEqual(self.view_box(), whole)
        # The read-out shows the drawing's coordinates: over the title it reads where the
        # DXF of the same drawing puts the title, in inches with three decimals and in
        # millimetres with two.
        for units, pattern in (("in", r"^\(\s*-?\d+\.\d{3},\s*-?\d+\.\d{3}\)$"),
                               ("mm", r"^\(\s*-?\d+\.\d{2},\s*-?\d+\.\d{2}\)$")):
            with self.subTest(units=units):
                self.element(f"input[name='units'][value='{units}']").click()
                self.wait_for(lambda d: f"units={units}" in d.execute_script(
                    "return document.querySelector('#view svg desc').textContent"),
                    f"drawn in {units}")
                title = self.driver.execute_script(
                    "return [...document.querySelectorAll('#view svg text')]"
                    ".find(t => t.textContent.trim() === '1500D01-01A')")
                ActionChains(self.driver).move_to_element(title).perform()
                shown = self.element("#coords").text
                self.assertRegex(shown, pattern)
                x, y = (float(v) for v in shown.strip("()").split(","))
                anchor_x, anchor_y, height = title_in_dxf("1500D01-01A", units)
                self.assertAlmostEqual(x, anchor_x, delta=1.5 * height)
                self.assertAlmostEqual(y, anchor_y, delta=1.5 * height)

    def test_stroke_choices_are_enabled_as_on_the_desktop(self):
        self.open()
        for pn, enabled, mid, checked in (("1500D01-01A", True, False, "0"),
                                          ("1500R01-01A", True, False, "full"),
                                          ("1500D1-04A-02A", True, True, "0"),
                                          ("1500V01-01A", False, False, "0"),
                                          ("M127006", False, False, None)):
            with self.subTest(pn=pn):
                checked_pn = cli("check", pn)
                if checked_pn.returncode != 0:
                    self.skipTest(f"{pn} is not in the shipped catalogue")
                self.type_part_number(pn)
                self.wait_for(lambda d: self.query().get("pn") == pn, f"{pn} accepted")
                self.wait_for(lambda d: d.execute_script(
                    "return !document.getElementById('view').hasAttribute('aria-busy')"), "drawn")
                fieldset = self.element("#stroke-choice")
                self.assertEqual(fieldset.get_attribute("disabled") is None, enabled)
                self.assertEqual(self.element("#stroke-mid").get_attribute("disabled") is None,
                                 enabled and mid)
                if checked is not None:
                    radio = self.element(f"input[name='stroke'][value='{checked}']")
                    self.assertTrue(radio.is_selected())

    def test_downloads_are_what_is_shown(self):
        self.open("?pn=1500D01-01A&stroke=full&units=mm")
        self.wait_for_drawing_of("1500D01-01A")
        self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "downloads on")
        # Both kinds of DXF are the bytes draw writes for the same choices, saved under names
        # of their own that say the units and the stroke.
        for link, dxf_format, saved in (("#dl-dxf", "cad", "1500D01-01A_mm_full.cad.dxf"),
                                        ("#dl-dxf-r12", "minimal", "1500D01-01A_mm_full.dxf")):
            with self.subTest(dxf=dxf_format):
                self.empty_downloads()
                self.element(link).click()
                target = self.downloaded(".dxf")
                self.assertEqual(os.path.basename(target), saved)
                with tempfile.TemporaryDirectory() as folder:
                    expected = os.path.join(folder, "expected.dxf")
                    made = cli("draw", "1500D01-01A", "--dxf", expected, "--stroke", "full",
                               "--units", "mm", "--dxf-format", dxf_format)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    with open(expected, "rb") as a, open(target, "rb") as b:
                        self.assertEqual(b.read(), a.read(),
                                         f"the downloaded {dxf_format} DXF differs from draw's")
        # Every other download is the API's answer for the state shown, in its own format.
        magic = {"dxf": b"", "step": b"ISO-10303", "stl": b"", "glb": b"glTF", "pdf": b"%PDF",
                 "png": b"\x89PNG", "svg": b"<", "zip": b"PK\x03\x04"}
        live = self.downloads_live()
        self.assertEqual(sorted(live), sorted(self.downloads_shown()))
        for expected_id in ("dl-step", "dl-stl", "dl-dxf", "dl-dxf-r12", "dl-pdf", "dl-png",
                            "dl-svg"):
            self.assertIn(expected_id, live)
        for link, href in live.items():
            with self.subTest(link=link):
                url = urllib.parse.urlsplit(href)
                params = dict(urllib.parse.parse_qsl(url.query))
                self.assertEqual(params.get("pn"), "1500D01-01A")
                if url.path.startswith("/api/drawing.") or url.path.startswith("/api/model."):
                    self.assertEqual(params.get("stroke"), "full")
                    self.assertEqual(params.get("units"), "mm")
                if url.path.startswith("/api/drawing.") and url.path != "/api/drawing.dxf":
                    self.assertNotIn("dims", params)  # the catalogue's own choice, as shown
                headers = {}
                status, body = fetch(self.server.address, href, headers)
                self.assertEqual(status, 200, body[:200])
                ext = url.path.rsplit(".", 1)[1]
                self.assertTrue(body.startswith(magic[ext]), body[:40])
                # The page's name for the file is the server's, by the one rule of names.
                name = self.element("#" + link).get_attribute("download")
                self.assertTrue(name.startswith("1500D01-01A_mm_full") and name.endswith("." + ext),
                                name)
                self.assertEqual(re.search(r'filename="([^"]+)"',
                                           headers.get("Content-Disposition", "")).group(1), name)

    def test_download_all_is_one_zip_of_what_is_shown(self):
        self.open("?pn=1500D01-01A&stroke=full&units=mm")
        self.wait_for_drawing_of("1500D01-01A")
        self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "downloads on")
        said = json.loads(fetch(self.server.address, "/api/version")[1]).get("can", {})
        self.assertTrue(said.get("zip"), "the server makes the zip")
        link = self.element("#dl-zip")
        self.assertTrue(link.is_displayed())
        self.assertEqual(link.text, "Download all")
        url = urllib.parse.urlsplit(link.get_attribute("href"))
        self.assertEqual(url.path, "/api/model.zip")
        params = dict(urllib.parse.parse_qsl(url.query))
        self.assertEqual((params.get("pn"), params.get("stroke"), params.get("units")),
                         ("1500D01-01A", "full", "mm"))
        self.assertEqual(link.get_attribute("download"), "1500D01-01A_mm_full.zip")
        # The server names it so too, and each file in it as its own download is named.
        headers = {}
        status, body = fetch(self.server.address, url.path + "?" + url.query, headers)
        self.assertEqual(status, 200, body[:200])
        self.assertIn('filename="1500D01-01A_mm_full.zip"', headers.get("Content-Disposition", ""))
        import io
        import zipfile
        names = zipfile.ZipFile(io.BytesIO(body)).namelist()
        self.assertIn("1500D01-01A_mm_full.cad.dxf", names)
        self.assertIn("1500D01-01A_mm_full.pdf", names)
        self.assertIn("1500D01-01A_mm_full.step", names)

    def test_nothing_of_another_part_number_can_be_downloaded(self):
        self.open("?pn=1500D01-03A")
        self.wait_for_drawing_of("1500D01-03A")
        self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "downloads on")
        self.assertFalse(self.element("#stale-note").is_displayed())
        # A refused part number: the old drawing is dimmed, named, and nothing downloads;
        # the builder shows the typed bore and mount but builds nothing from the old stroke.
        self.type_part_number("2000D02-01X")
        self.wait_for(lambda d: self.element("#pn-status").get_attribute("data-kind") == "error",
                      "the refusal")
        self.assertIn("view", self.element("#view").get_attribute("class"))
        self.assertIn("stale", self.element("#view").get_attribute("class").split())
        note = self.element("#stale-note")
        self.assertTrue(note.is_displayed())
        self.assertIn("1500D01-03A", note.text)
        self.assertEqual(self.downloads_live(), {})
        self.assertFalse(self.element("#print").is_enabled())
        self.assertEqual(Select(self.element("#bore")).first_selected_option.text[:4], "2000")
        self.assertNotIn("03A", self.element("#built-pn").text)
        # Pressing a download now goes nowhere.
        self.empty_downloads()
        self.element("#dl-dxf").click()
        time.sleep(1)
        self.assertEqual(os.listdir(self.downloads), [])
        # An edit that is not yet checked is just as much not the drawing.
        self.type_part_number("1500D01-03A")
        self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "the drawn number again")
        self.element("#pn").send_keys(Keys.BACKSPACE)
        self.assertEqual(self.downloads_live(), {})
        # The next good check draws and gives the downloads back, for that part number.
        self.type_part_number("2000D02-02A")
        self.wait_for_drawing_of("2000D02-02A")
        self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "downloads on again")
        self.assertFalse(self.element("#stale-note").is_displayed())
        self.assertNotIn("stale", self.element("#view").get_attribute("class").split())
        for href in self.downloads_live().values():
            self.assertIn("pn=2000D02-02A", href)
        self.assertEqual(self.element("#built-pn").text, "2000D02-02A")

    def test_model_view_draws_with_the_vendored_three(self):
        # The view itself, whatever the server makes: a model of two boxes, shown and fitted.
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        self.driver.execute_script("document.getElementById('model-box').hidden = false")
        # three.js loads and compiles its shaders in software here: slow on a busy machine.
        self.driver.set_script_timeout(4 * WAIT)
        self.addCleanup(self.driver.set_script_timeout, WAIT)
        answer = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const view = document.getElementById('model').modelView;
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const pixels = () => {""" + MODEL_PIXELS + """};
            (async () => {
              await view.init();
              const gltf = await view.three.loader.parseAsync(bytes.buffer, '');
              view.present(gltf, 'boxes', false);
              done([...pixels(), view.model.children.map((n) => n.name)]);
            })().catch((e) => done(String(e)));""", base64.b64encode(box_glb()).decode())
        self.assertIsInstance(answer, list, answer)
        drawn, total, names = answer
        self.assertEqual(names, ["body", "rod"])
        self.assertGreater(drawn, total * 0.02, "the 3-D view is blank")
        self.assertLess(drawn, total, "the 3-D view has no background")

    def test_model_follows_the_stroke(self):
        status, _ = fetch(self.server.address, "/api/model.glb?pn=1500D01-04A")
        if status == 404:
            self.skipTest("this server makes no GLB models")
        self.open("?pn=1500D01-04A&stroke=0")
        self.wait_for_drawing_of("1500D01-04A")
        self.wait_for(self.model_loaded("stroke=0"), "the model at 0 stroke")
        drawn, total = self.model_pixels()
        self.assertGreater(drawn, total * 0.02, "the 3-D view is blank")
        retracted = self.driver.execute_script(ROD_CENTRE)
        self.assertIsNotNone(retracted, "no rod node in the model")
        self.element("input[name='stroke'][value='full']").click()
        self.wait_for(self.model_loaded("stroke=full"), "the model at full stroke")
        extended = self.driver.execute_script(ROD_CENTRE)
        moved = max(abs(a - b) for a, b in zip(retracted[0], extended[0]))
        # A 4-inch stroke moves the rod by a good part of the whole cylinder's length.
        self.assertGreater(moved, 0.2 * retracted[1], "the rod did not move with the stroke")
        # Fit brings the whole model back into view after a turn.
        self.element("#model-fit").click()
        drawn, total = self.model_pixels()
        self.assertGreater(drawn, total * 0.02)

    def assert_framed(self, what):
        """The whole part is inside the 3-D view and spans at least 60 % of it one way."""
        frame = self.driver.execute_script(MODEL_FRAME)
        self.assertIsNotNone(frame, f"{what}: the 3-D view is blank")
        self.assertEqual(frame["edge"], 0, f"{what}: the part runs out of the view ({frame})")
        self.assertGreaterEqual(max(frame["across"], frame["up"]), 0.6,
                                f"{what}: the part is small in the view ({frame})")

    def camera(self):
        return self.driver.execute_script(
            "const c = document.getElementById('model').modelView.three.camera;"
            "return [c.position.x, c.position.y, c.position.z];")

    def test_model_frames_the_whole_part_after_every_change(self):
        status, _ = fetch(self.server.address, "/api/model.glb?pn=1500D1-04A-02A")
        if status == 404:
            self.skipTest("this server makes no GLB models")
        self.driver.set_script_timeout(4 * WAIT)
        self.addCleanup(self.driver.set_script_timeout, WAIT)
        self.open("?pn=1500D1-16A-02A&stroke=0")
        self.wait_for_drawing_of("1500D1-16A-02A")
        slow = WebDriverWait(self.driver, 4 * WAIT, poll_frequency=0.2)
        slow.until(self.model_loaded("stroke=0"))
        self.assert_framed("retracted")
        # Every stroke position frames the part anew: the rod out at full stroke stays in view.
        for stroke in ("full", "mid", "0", "full"):
            with self.subTest(stroke=stroke):
                self.element(f"input[name='stroke'][value='{stroke}']").click()
                slow.until(self.model_loaded(f"stroke={stroke}"))
                self.assert_framed(stroke)
        # The standard views, each of the whole part.
        for button, looking in (("#model-front", (0, 0, 1)), ("#model-top", (0, 1, 0)),
                                ("#model-side", (1, 0, 0)), ("#model-iso", None)):
            with self.subTest(view=button):
                self.element(button).click()
                self.assert_framed(button)
                if looking:
                    direction = self.driver.execute_script(
                        "const v = document.getElementById('model').modelView.three;"
                        "const d = v.camera.position.clone().sub(v.controls.target).normalize();"
                        "return [d.x, d.y, d.z];")
                    for got, wanted in zip(direction, looking):
                        self.assertAlmostEqual(got, wanted, delta=0.02)
        # A camera the user moved stays where the user put it through a stroke change ...
        model = self.element("#model")
        ActionChains(self.driver).move_to_element(model).click_and_hold().move_by_offset(
            60, 20).release().perform()
        ActionChains(self.driver).scroll_from_origin(
            ScrollOrigin.from_element(model, 0, 0), 0, -600).perform()
        moved = self.camera()
        self.element("input[name='stroke'][value='0']").click()
        slow.until(self.model_loaded("stroke=0"))
        self.assertEqual(self.camera(), moved)
        # ... until the focused view is fitted by its key.
        model.send_keys("0")
        self.assertNotEqual(self.camera(), moved)
        self.assert_framed("fitted by the key 0")

    def test_first_screen_holds_the_part_drawing_model_and_downloads(self):
        status, _ = fetch(self.server.address, "/api/model.glb?pn=1500D1-04A-02A")
        with_model = status == 200
        in_view = """
            const [ids, width, height] = arguments;
            const out = [];
            for (const css of ids) {
              for (const e of document.querySelectorAll(css)) {
                if (!e.getClientRects().length) continue;
                const r = e.getBoundingClientRect();
                if (r.top < 0 || r.left < 0 || r.bottom > height || r.right > width)
                  out.push(css + (e.id ? '#' + e.id : '') + ' ' + [r.left, r.top, r.right, r.bottom].map(Math.round));
              }
            }
            return out;"""
        wanted = ["#pn", "#pn-explained", "#view", ".downloads a.download", "#print"]
        if with_model:
            wanted += ["#model", ".model-tools button"]
        self.driver.set_window_size(1280, 900)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.open("?pn=1500D1-04A-02A&stroke=mid")
            self.wait_for_drawing_of("1500D1-04A-02A")
            self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "downloads on")
            self.assertTrue(self.element("#pn-explained").is_displayed())
            self.assertEqual(self.driver.execute_script(in_view, wanted + [".find a"], 1280, 800),
                             [])
            self.assertGreaterEqual(self.element("#view").rect["height"], 400)
            # The panels beside them: the lettered dimension table begins on this screen,
            # under the downloads, and the link to "Find a cylinder" is in view.
            self.wait_for(lambda d: d.execute_script(
                "return document.querySelectorAll('#dim-table tbody tr').length") > 0, "a table")
            self.assertLess(self.driver.execute_script(
                "return document.getElementById('dim-table').getBoundingClientRect().top"), 800)
            self.assertGreater(self.driver.execute_script(
                "return document.getElementById('sizing').getBoundingClientRect().top"),
                self.driver.execute_script(
                    "return document.querySelector('.downloads').getBoundingClientRect().bottom"))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        # On a phone the drawing and its downloads come next, in one screen once scrolled to.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open()
            self.type_part_number("1500D1-04A-02A")
            self.element("#pn").send_keys(Keys.ENTER)
            self.wait_for_drawing_of("1500D1-04A-02A")
            self.wait_for(lambda d: "dl-dxf" in self.downloads_live(), "downloads on")
            self.driver.execute_script(
                "document.getElementById('drawing-panel').scrollIntoView({block: 'start'})")
            self.assertEqual(self.driver.execute_script(
                in_view, ["#view", ".downloads a.download"], 390, 844), [])
            self.assertEqual(self.axe_violations(), [], "axe on a phone")
            order = self.driver.execute_script(
                "return ['#pn', '#view', '.downloads', '#builder']"
                ".map((css) => document.querySelector(css).getBoundingClientRect().top)")
            self.assertEqual(order, sorted(order), "part number, drawing, downloads, builder")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_title_and_header_name_the_maker(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        with open(os.path.join(ARGS.catalog, "order.dat"), "rb") as f:
            maker, catalogue = [line.decode("cp1252").strip() for line in f.read().splitlines()[:2]]
        self.wait_for(lambda d: self.element("header h1").text == maker, "the maker in the header")
        self.assertIn(catalogue, self.element("header").text)
        self.assertEqual(self.driver.title, f"1500D01-01A – {maker}")
        self.assertNotIn("Pistra", self.element("header").text)
        version = json.loads(fetch(self.server.address, "/api/version")[1])
        self.wait_for(lambda d: version["catalogue"] in self.element("footer").text, "the footer")
        self.assertIn("Pistra", self.element("footer").text)
        self.assertIn(version["version"], self.element("footer").text)

    def messages(self, lang):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web",
                               "messages", f"{lang}.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_each_language_labels_the_page(self):
        english = self.messages("en")
        for lang in ("en", "de", "fr", "es"):
            with self.subTest(lang=lang):
                words = self.messages(lang)
                self.open(f"?pn=1500D01-04A&lang={lang}")
                self.wait_for_drawing_of("1500D01-04A")
                self.wait_for(lambda d: self.element("#pn-status").text
                              == words["pn.cylinder"].replace("{pn}", "1500D01-04A"),
                              f"the status in {lang}")
                self.assertEqual(self.driver.execute_script("return document.documentElement.lang"),
                                 lang)
                self.assertEqual(Select(self.element("#lang")).first_selected_option
                                 .get_attribute("value"), lang)
                for css, name in (("#pn-heading", "pn.heading"), ("#build-heading", "build.heading"),
                                  ("#whole", "drawing.whole"), ("#acc-heading", "acc.heading"),
                                  ("#dl-dxf", "downloads.cadDxf"), ("#print", "downloads.print"),
                                  ("label[for='stroke-len']", "build.strokeTyped")):
                    self.assertEqual(self.element(css).text,
                                     words[name].replace("{units}", "in"), css)
                self.assertEqual(self.element("#zoom-in").get_attribute("aria-label"),
                                 words["drawing.zoomIn"])
                self.assertEqual(self.element("#pn-explained dt").text, words["words.bore"])
                # The drawing's title block says its fixed words in the page's language.
                units_line = {"en": "DIMENSIONS IN INCHES", "de": "MASSE IN ZOLL",
                              "fr": "COTES EN POUCES", "es": "COTAS EN PULGADAS"}[lang]
                self.assertIn(units_line, self.drawing_text())
                pdf = self.element("#dl-pdf").get_attribute("href")
                self.assertEqual(dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(pdf).query))
                                 .get("lang"), None if lang == "en" else lang)
                if lang != "en":
                    self.assertNotEqual(words["build.heading"], english["build.heading"])
                self.assertEqual(self.axe_violations(), [], f"axe in {lang}")
        # Switched on the page: the address keeps it, and back goes back to the language before.
        self.open("?pn=1500D01-04A&lang=de")
        self.wait_for_drawing_of("1500D01-04A")
        Select(self.element("#lang")).select_by_value("es")
        self.wait_for(lambda d: self.element("#build-heading").text
                      == self.messages("es")["build.heading"], "the page in Spanish")
        self.assertEqual(self.query().get("lang"), "es")
        self.assertEqual(self.query().get("pn"), "1500D01-04A")
        self.driver.back()
        self.wait_for(lambda d: self.element("#build-heading").text
                      == self.messages("de")["build.heading"], "back in German")

    def test_browser_language_chooses_the_page_language(self):
        downloads = tempfile.mkdtemp(prefix="pistra-downloads-")
        options = webdriver.ChromeOptions()
        driver = None
        try:
            profile = tempfile.mkdtemp(prefix="pistra-chromium-")
            options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
            for flag in ("--headless", "--no-sandbox", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--disable-dev-shm-usage", "--lang=fr-CA",
                         f"--user-data-dir={profile}"):
                options.add_argument(flag)
            options.add_experimental_option("prefs", {"intl.accept_languages": "fr-CA,fr,en"})
            driver = webdriver.Chrome(
                service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                options=options)
            driver.get(self.server.address + "/")
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script(
                "return document.documentElement.lang") == "fr")
            self.assertEqual(driver.find_element(By.ID, "build-heading").text,
                             self.messages("fr")["build.heading"])
            # The address's language wins over the browser's.
            driver.get(self.server.address + "/?lang=de")
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script(
                "return document.documentElement.lang") == "de")
        finally:
            if driver:
                driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
            shutil.rmtree(downloads, ignore_errors=True)

    def test_share_address_and_its_qr_code_reproduce_the_view(self):
        self.open("?pn=1500D01-02A")
        self.wait_for_drawing_of("1500D01-02A")
        view = "?pn=1500D1-04A-02A&stroke=mid&units=mm&dims=off&lang=fr"
        self.open(view)
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertFalse(self.element("#share-panel").is_displayed())
        self.element("#share-button").click()
        self.wait_for(lambda d: self.element("#share-status").text, "the share said")
        address = self.element("#share-address").get_attribute("value")
        self.assertEqual(urllib.parse.urlsplit(address)._replace(query="").geturl(),
                         self.server.address + "/")
        self.assertEqual(dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(address).query)),
                         {"pn": "1500D1-04A-02A", "stroke": "mid", "units": "mm", "dims": "off",
                          "lang": "fr"})
        # The QR code holds the same address, as a phone's camera reads it.
        with tempfile.TemporaryDirectory() as folder:
            picture = os.path.join(folder, "qr.png")
            self.element("#share-qr").screenshot(picture)
            read = subprocess.run(["zbarimg", "--quiet", "--raw", picture], capture_output=True,
                                  timeout=60)
            self.assertEqual(read.returncode, 0, read.stderr)
            self.assertEqual(read.stdout.decode().strip(), address)
        self.assertEqual(self.axe_violations(), [])
        # Opened afresh, the address shows the same part and view.
        self.driver.get(address)
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D1-04A-02A")
        self.assertTrue(self.element("#stroke-mid").is_selected())
        self.assertTrue(self.element("input[name='units'][value='mm']").is_selected())
        self.assertFalse(self.element("#dims").is_selected())
        self.assertEqual(self.driver.execute_script("return document.documentElement.lang"), "fr")
        self.assertIn("units=mm dims=off", self.driver.execute_script(
            "return document.querySelector('#view svg desc').textContent"))
        # The parts drawn lately, newest first, each a click from being drawn again.
        recent = [a.text for a in self.driver.find_elements(By.CSS_SELECTOR, "#recent-list a")]
        self.assertEqual(recent[:2], ["1500D1-04A-02A", "1500D01-02A"])
        self.driver.find_elements(By.CSS_SELECTOR, "#recent-list a")[1].click()
        self.wait_for_drawing_of("1500D01-02A")
        self.assertEqual(self.query().get("pn"), "1500D01-02A")

    # --- the address bar ---

    def test_address_bar_carries_the_state_back_and_forward(self):
        self.open("?pn=1500D1-04A-02A&stroke=mid&units=mm&dims=off")
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D1-04A-02A")
        self.assertTrue(self.element("#stroke-mid").is_selected())
        self.assertTrue(self.element("input[name='units'][value='mm']").is_selected())
        self.assertFalse(self.element("#dims").is_selected())
        desc = self.driver.execute_script(
            "return document.querySelector('#view svg desc').textContent")
        self.assertIn("units=mm dims=off", desc)
        self.assertEqual(self.query(),
                         {"pn": "1500D1-04A-02A", "stroke": "mid", "units": "mm", "dims": "off"})
        # A new choice is a new history entry; back and forward walk through them.
        self.element("input[name='stroke'][value='full']").click()
        self.wait_for(lambda d: self.query().get("stroke") == "full", "full stroke")
        self.type_part_number("1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        self.driver.back()
        self.wait_for(lambda d: self.element("#pn").get_attribute("value") == "1500D1-04A-02A",
                      "back to the multiposition cylinder")
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertTrue(self.element("input[name='stroke'][value='full']").is_selected())
        self.driver.back()
        self.wait_for(lambda d: self.query().get("stroke") == "mid", "back to mid stroke")
        self.wait_for(lambda d: self.element("#stroke-mid").is_selected(), "mid shown")
        self.driver.forward()
        self.driver.forward()
        self.wait_for(lambda d: self.element("#pn").get_attribute("value") == "1500D01-01A",
                      "forward to 1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        # Reloading the address shows the same.
        self.driver.refresh()
        self.wait_for_drawing_of("1500D01-01A")
        self.assertEqual(self.element("#pn").get_attribute("value"), "1500D01-01A")

    # --- accessories and ordering information ---

    def test_accessories_lists_and_choosing_one_draws_it(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        listed = cli("accessories", "1500D01-01A").stdout.decode("utf-8", "replace")
        expected = [line.split()[0] for line in listed.splitlines() if line.strip()]
        self.wait_for(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry"))
                      == len(expected), "the accessories that fit")
        shown = [b.get_attribute("data-pn")
                 for b in self.driver.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry")]
        self.assertEqual(shown, expected)
        self.assertTrue(expected)
        # The desktop's "reload" command is no accessory, here or in the list for people.
        self.assertNotIn("Reload Cylinder", listed)
        everything = cli("accessories").stdout.decode("utf-8", "replace").splitlines()
        descriptions = dict(line.split(" ", 1) for line in everything if " " in line)
        self.element("#tab-all").click()
        all_entries = self.driver.find_elements(By.CSS_SELECTOR, "#acc-all .acc-entry")
        self.assertEqual(len(all_entries), len([line for line in everything if line.strip()]))
        self.element("#tab-this").click()
        self.assertNotIn("Reload Cylinder", self.element("body").text)
        # The builder holds the cylinder's choices until an accessory is chosen.
        self.element("#option-boxes input[value='2']").click()
        self.wait_for_drawing_of("1500D01-01A-02")
        first = self.driver.find_elements(By.CSS_SELECTOR, "#acc-this .acc-entry")[0]
        accessory = first.get_attribute("data-pn")
        first.click()
        self.wait_for(lambda d: self.query().get("pn") == accessory, "the accessory chosen")
        self.wait_for(lambda d: self.element("#stroke-choice").get_attribute("disabled")
                      is not None, "stroke off for an accessory")
        # Its spelt-out lines say what it is, not only its number.
        self.wait_for(lambda d: descriptions[accessory] in self.element("#pn-explained").text,
                      "the accessory's description")
        # Nothing of the cylinder before stays in the builder, greyed out.
        left = self.driver.execute_script(
            "return [...document.querySelectorAll('#builder input[type=checkbox]')]"
            ".filter((b) => b.checked).map((b) => b.id || b.value)")
        self.assertEqual(left, [])
        self.assertEqual(self.element("#built-pn").text, "")
        self.assertEqual(self.element("#builder-next").text, "Choose a bore")
        # The order text's address writes to the sales office about the part shown.
        link = self.element("#order-lines a")
        self.assertEqual(link.get_attribute("href"),
                         f"mailto:{link.text}?subject=Order%20{accessory}")

    def test_ordering_information_is_the_catalogues(self):
        self.open()
        with open(os.path.join(ARGS.catalog, "order.dat"), "rb") as f:
            lines = [line.decode("cp1252").strip() for line in f.read().splitlines()]
        self.wait_for(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#order-lines p"))
                      == len(lines), "the ordering lines")
        shown = [p.get_attribute("textContent").strip()
                 for p in self.driver.find_elements(By.CSS_SELECTOR, "#order-lines p")]
        self.assertEqual(shown, lines)

    # --- keyboard and screen readers ---

    def test_controls_have_names_and_keyboard_focus_shows(self):
        self.open("?pn=1500D01-01A")
        self.wait_for_drawing_of("1500D01-01A")
        unnamed = self.driver.execute_script("""
            const named = (e) => e.labels?.length || e.getAttribute('aria-label') ||
                                 e.getAttribute('aria-labelledby') || e.textContent.trim();
            return [...document.querySelectorAll('input, select, button, a, [tabindex="0"]')]
                .filter((e) => e.getClientRects().length && !named(e))
                .map((e) => e.outerHTML.slice(0, 80));""")
        self.assertEqual(unnamed, [])
        # From the part-number field the keyboard reaches the Draw button, and the focused
        # control is outlined.
        self.element("#pn").click()
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        focused = self.driver.switch_to.active_element
        self.assertEqual(focused.text, "Draw")
        outline = self.driver.execute_script(
            "const s = getComputedStyle(document.activeElement);"
            "return [s.outlineStyle, parseFloat(s.outlineWidth)];")
        self.assertNotEqual(outline[0], "none")
        self.assertGreaterEqual(outline[1], 2)
        # The drawing panel is reached by the keyboard and names what it shows.
        self.assertEqual(self.element("#view").get_attribute("tabindex"), "0")
        self.assertEqual(self.element("#view").get_attribute("aria-label"), "Drawing of 1500D01-01A")

    def test_axe_finds_no_violations(self):
        self.open("?pn=1500D1-04A-02A&stroke=mid")
        self.wait_for_drawing_of("1500D1-04A-02A")
        self.assertEqual(self.axe_violations(), [])
        # A refusal and its dimmed drawing are as readable.
        self.type_part_number("1500D1-04A-02X")
        self.wait_for(lambda d: self.element("#stale-note").is_displayed(), "dimmed")
        self.assertEqual(self.axe_violations(), [])

    def test_print_is_the_drawing_on_one_page(self):
        self.open("?pn=1500D01-01A&units=mm")
        self.wait_for_drawing_of("1500D01-01A")
        self.assertTrue(self.element("#print").is_enabled())
        pdf = base64.b64decode(self.driver.print_page())
        self.assertEqual(pdf_pages(pdf), 1)
        # The page's own header and words stay off paper: the drawing's title block is the
        # one title, printed once.
        with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
            f.write(pdf)
            f.flush()
            printed = subprocess.run(["pdftotext", f.name, "-"], capture_output=True,
                                     check=True, timeout=60).stdout.decode()
        self.assertEqual(printed.count("DIMENSIONS IN MILLIMETRES"), 1, printed)
        self.assertNotIn(self.messages("en")["pn.heading"], printed)
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        try:
            seen = self.driver.execute_script("""
                const shows = (css) => [...document.querySelectorAll(css)]
                    .some((e) => e.getClientRects().length > 0);
                const svg = document.querySelector('#view svg');
                const white = getComputedStyle(svg.querySelector('rect')).fill;
                const line = svg.querySelector('[stroke="#ffffff"]');
                return {form: shows('#pn-form, #builder, .downloads, .toolbar, header, footer'),
                        paper: white, ink: line ? getComputedStyle(line).stroke : null};""")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        self.assertFalse(seen["form"])
        self.assertEqual(seen["paper"], "rgb(255, 255, 255)")
        self.assertEqual(seen["ink"], "rgb(0, 0, 0)")
        # Print gives the server's sheet of the drawing, to scale, with its title block.
        before = set(self.driver.window_handles)
        self.element("#print").click()
        self.wait_for(lambda d: len(set(d.window_handles) - before) == 1, "the sheet opened")
        opened = (set(self.driver.window_handles) - before).pop()
        main = self.driver.current_window_handle
        self.driver.switch_to.window(opened)
        try:
            self.wait_for(lambda d: "/api/drawing.pdf" in d.current_url, "the PDF's address")
            sheet = d_url = self.driver.current_url
        finally:
            self.driver.close()
            self.driver.switch_to.window(main)
        # The browser's own viewer of the PDF asks for a /favicon.ico the server does not have.
        left = [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"
                and "/favicon.ico " not in e["message"]]
        self.assertEqual(left, [])
        url = urllib.parse.urlsplit(d_url)
        params = dict(urllib.parse.parse_qsl(url.query))
        self.assertEqual((params.get("pn"), params.get("units")), ("1500D01-01A", "mm"))
        self.assertNotIn("size", params)
        status, body = fetch(self.server.address, url.path + "?" + url.query)
        self.assertEqual(status, 200)
        self.assertEqual(pdf_pages(body), 1)
        with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
            f.write(body)
            f.flush()
            text = subprocess.run(["pdftotext", f.name, "-"], capture_output=True, check=True,
                                  timeout=60).stdout.decode()
            info = subprocess.run(["pdfinfo", f.name], capture_output=True, check=True,
                                  timeout=60).stdout.decode()
        self.assertRegex(text, r"SCALE \d+:\d+", sheet)
        self.assertRegex(info, r"pts \((A4|A3|letter|tabloid)\)")

    def test_phone_scrolls_to_the_drawing_and_swipes_past_it(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 2})
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            self.open()
            self.assertEqual(self.driver.execute_script("return scrollY"), 0)
            self.type_part_number("1500D01-02A")
            self.element("#pn").send_keys(Keys.ENTER)
            self.wait_for_drawing_of("1500D01-02A")
            self.wait_for(lambda d: abs(d.execute_script(
                "return document.getElementById('drawing-panel').getBoundingClientRect().top"))
                < 2, "the drawing scrolled into view")
            # A finger's swipe that starts on the drawing scrolls the page, not the drawing.
            box = self.view_box()
            rect = self.driver.execute_script(
                "const r = document.getElementById('view').getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];")
            before = self.driver.execute_script("return scrollY")
            x, y = rect
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
            for step in range(1, 11):
                self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                    "type": "touchMove", "touchPoints": [{"x": x, "y": y - 25 * step}]})
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchEnd", "touchPoints": []})
            self.wait_for(lambda d: d.execute_script("return scrollY") > before + 100,
                          "the page scrolled")
            self.assertEqual(self.view_box(), box)
            # Every control a finger presses is at least 44 px high.
            small = self.driver.execute_script("""
                const target = (e) => (e.type === 'checkbox' || e.type === 'radio') && e.labels?.length
                    ? e.labels[0] : e;
                return [...document.querySelectorAll(
                        'button, select, a[href], a.download, input, summary')]
                    .filter((e) => e.getClientRects().length)
                    .map((e) => [e.id || e.outerHTML.slice(0, 60),
                                 target(e).getBoundingClientRect().height])
                    .filter(([, h]) => h < 43.5);""")
            self.assertEqual(small, [])
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # --- sizes and screenshot ---

    def test_dimension_table_letters_the_drawing(self):
        # On a phone: the table beside the drawing, each letter in inches and millimetres
        # from the server, and the same letters on the drawing; text big enough to read.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        try:
            self.open("?pn=1500D01-01A&units=mm")
            self.wait_for_drawing_of("1500D01-01A")
            self.wait_for(lambda d: d.execute_script(
                "return document.querySelectorAll('#dim-table tbody tr').length") > 0, "a table")
            rows = self.driver.execute_script(
                "return [...document.querySelectorAll('#dim-table tbody tr')].map("
                "r => [...r.children].map(c => c.textContent));")
            with urllib.request.urlopen(self.server.address +
                                        "/api/dimensions?pn=1500D01-01A&units=mm") as answer:
                served = json.load(answer)["dimensions"]
            self.assertEqual([r[0] for r in rows], [d["letter"] for d in served])
            sign = {"diameter": "\u00d8", "radius": "R", "length": ""}[served[0]["kind"]]
            self.assertIn(served[0]["in"], rows[0][1])
            self.assertIn(sign, rows[0][1])
            self.assertTrue(any(r[1] == "4.750" and r[2] == "120.65" for r in rows), rows)
            letters = self.driver.execute_script(
                "return [...document.querySelectorAll('#view svg g.dim-letter text')]"
                ".map(t => t.textContent);")
            self.assertEqual(letters, [r[0] for r in rows])
            size = self.driver.execute_script(
                "return parseFloat(getComputedStyle("
                "document.querySelector('#dim-table td')).fontSize);")
            self.assertGreaterEqual(size, 14)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_phone_width_has_no_horizontal_scroll(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open("?pn=1500D1-04A-02A-1201A00I")
            self.wait_for_drawing_of("1500D1-04A-02A-1201A00I")
            widths = self.driver.execute_script(
                "const e = document.documentElement;"
                "return [e.scrollWidth, e.clientWidth, document.body.scrollWidth];")
            self.assertEqual(widths[1], 360)
            self.assertLessEqual(widths[0], widths[1], "the page scrolls sideways")
            self.assertLessEqual(widths[2], widths[1], "the page scrolls sideways")
            # The drawing still has room to show.
            rect = self.element("#view").rect
            self.assertGreater(rect["width"], 300)
            self.assertGreater(rect["height"], 200)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_screenshot_of_a_drawing(self):
        # The pictures of the README: the drawing and, when the server makes models, its 3-D
        # view beside it (below it on a phone), each drawn before the picture is taken.
        status, _ = fetch(self.server.address, "/api/model.glb?pn=1500D1-04A-02A")
        with_model = status == 200
        # Software WebGL on a busy machine compiles its shaders slowly.
        model_wait = WebDriverWait(self.driver, 4 * WAIT, poll_frequency=0.2)

        def wait_for_model(url_part):
            if not with_model:
                return
            try:
                model_wait.until(self.model_loaded(url_part))
                model_wait.until(lambda d: (lambda drawn, total: drawn > 0.02 * total)(
                    *self.model_pixels()))
            except TimeoutException:
                self.fail("the 3-D view did not draw the model")

        self.driver.set_window_size(1280, 900)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.open("?pn=1500D1-04A-02A&stroke=mid")
            self.wait_for_drawing_of("1500D1-04A-02A")
            wait_for_model("pn=1500D1-04A-02A")
            self.driver.execute_script("window.scrollTo(0, 0)")
            time.sleep(0.3)
            self.assertTrue(self.driver.save_screenshot(ARGS.screenshot))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        with open(ARGS.screenshot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # And on a phone, scrolled to the drawing as the page does after a check.
        phone = re.sub(r"(\.png)?$", "-phone.png", ARGS.screenshot, count=1)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.open()
            self.type_part_number("1500D1-04A-02A")
            self.element("#pn").send_keys(Keys.ENTER)
            self.wait_for_drawing_of("1500D1-04A-02A")
            wait_for_model("pn=1500D1-04A-02A")
            time.sleep(1)  # the page's own smooth scroll to the drawing ends first
            self.driver.execute_script(
                "document.getElementById('drawing-panel').scrollIntoView({block: 'start'})")
            time.sleep(0.3)
            self.assertTrue(self.driver.save_screenshot(phone))
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        with open(phone, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class UnreachableServerTest(unittest.TestCase):
    """A page whose server went away says so, and recovers when it is back."""

    def test_lost_server_is_reported(self):
        downloads = tempfile.mkdtemp(prefix="pistra-downloads-")
        server = Server()
        driver, profile = start_browser(downloads)
        try:
            driver.get(server.address + "/")
            WebDriverWait(driver, WAIT).until(lambda d: d.execute_script(
                "return document.querySelectorAll('#bore option').length") > 0)
            server.stop()
            field = driver.find_element(By.ID, "pn")
            field.send_keys("1500D01-01A")
            field.send_keys(Keys.ENTER)
            WebDriverWait(driver, WAIT).until(
                lambda d: d.find_element(By.ID, "server-message").is_displayed())
            self.assertIn("cannot be reached", driver.find_element(By.ID, "server-message").text)
            self.assertIn("1500D01-01A", driver.find_element(By.ID, "pn-status").text)
            # Back on the same address: the check that waited is sent again and drawn.
            port = int(server.address.rsplit(":", 1)[1])
            server = Server(port)
            WebDriverWait(driver, WAIT).until(lambda d: "1500D01-01A" in d.execute_script(
                "const s = document.querySelector('#view svg'); return s ? s.textContent : ''"))
            self.assertEqual(driver.find_element(By.ID, "pn-status").text,
                             "1500D01-01A: cylinder")
            self.assertFalse(driver.find_element(By.ID, "server-message").is_displayed())
        finally:
            driver.quit()
            server.stop()
            shutil.rmtree(profile, ignore_errors=True)
            shutil.rmtree(downloads, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--server", "--cli", "--tables", "--catalog", "--screenshot"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
